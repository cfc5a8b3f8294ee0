// Expected runs, read from every file that shows one: the programs'
// dialogues (NAME.dialogue beside each source), the labs' cases, and the
// examples of the README, the guide, the labs' pages and the manual pages.
// Everywhere a run is written as a person sees it on a terminal: "$ " and the
// command, then the screen's lines, each typed answer where it was typed, and
// "[N]" where the command ends with a status N other than 0. What a person
// cannot see is recorded beside the run: which answers were typed, and what
// colours a character was written in. CONTRIBUTING.md describes the form.
//
// A dialogue file also names the program's fixed texts (prompts, formats,
// names, colours) once, for the tests that compute their cases.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One thing typed at a run: an answer and Enter, or the end of input (`^D`:
// Ctrl-D on a terminal; through a pipe, the pipe closed).
struct Answer {
    std::string text;
    bool end_of_input = false;
};

// A character that the screen shows as `shown` and the program writes as
// `bytes`, such as an asterisk in red: "*" written "\e[31m*\e[0m".
struct Written {
    std::string shown;
    std::string bytes;
};

// How a file writes a run's lines: a dialogue file and Markdown indent them,
// a manual page escapes them for roff.
enum class Form { dialogue, markdown, roff };

// One command of a run and what the screen shows until the next one.
struct Command {
    std::string command;
    std::size_t line = 0;                  // of "$ " and the command, counted from 1
    std::vector<std::string> screen = {};  // as a person sees it
    std::vector<std::size_t> numbers = {}; // the screen lines' lines in the file
    int status = 0;                        // as "[N]" gives it, 0 where there is none
    std::size_t status_line = 0;           // the line of "[N]", 0 where there is none
};

struct Transcript {
    std::string file;
    std::size_t line = 0; // of the run's title, or where the run begins
    std::string title;    // a dialogue's runs have one
    std::vector<Answer> typed = {};
    std::vector<Written> written = {};
    std::vector<Command> commands = {};
    Form form = Form::dialogue;
    std::string indent = "    "; // what stands before each line, but in a page
    std::string section = {};    // the title of the document's section that holds it

    // "file:line", and the title where there is one.
    std::string name() const;
};

// A block of a document that shows something literally (Markdown's indented
// code block, a page's example), or the transcript of a dialogue's run: its
// lines as a reader sees them, each with its number in the file, and the
// notes written beside it.
struct Block {
    std::string file;
    Form form = Form::markdown;
    std::vector<std::size_t> numbers;
    std::vector<std::string> lines;
    std::string section = {};
    std::string indent = {};
    std::vector<std::pair<std::size_t, std::string>> notes = {}; // line, text
};

// The run that a block shows, where it begins with "$ " and a command; false
// for a block that shows something else. A note or a line that breaks the
// form throws, naming the file and the line.
bool run_of(const Block &block, Transcript &r);

// Markdown's indented code blocks, each with the notes beside it: the
// comments <!-- ... --> on the lines just above it.
std::vector<Block> markdown_blocks(const std::string &path);

// The example blocks (.EX to .EE) of a manual page's EXAMPLES and NOTES
// sections, their lines as a reader of the formatted page sees them, each
// with the notes beside it: the comments .\" ... just above it. Inside a
// block, a comment .\" [N] stands for the status line "[N]", which would
// puzzle a reader of the page. A line that the page's formatters may show
// otherwise than a program prints it throws.
std::vector<Block> manual_blocks(const std::string &path);

// The runs of a document, Markdown or manual page by its name.
std::vector<Transcript> document_runs(const std::string &path);

// A line as a reader of the formatted page sees it, and the way back: false,
// with the reason in `problem`, for what cannot be read or written with
// certainty. A page cannot show blanks at a line's end.
bool roff_text(std::string_view line, std::string &text, std::string &problem);
bool roff_line(std::string_view text, std::string &line, std::string &problem);

// A program's dialogue file, or a lab's cases: texts, lists and runs.
struct Dialogue {
    std::string path;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<Transcript> runs;

    // The text or the list of that name; a name that the file does not
    // define throws, naming the file.
    const std::string &text(const std::string &name) const;
    const std::vector<std::string> &list(const std::string &name) const;
};

// Reads a dialogue file and the files that it includes. What does not follow
// the form throws, naming the file, the line and what is wrong with it.
Dialogue read_dialogue(const std::string &path);

// The dialogue of one of the suite's programs, read once.
const Dialogue &dialogue(std::string_view program);

// The words of a command that is one program and its plain arguments, as
// "daycalc 2024-02-29"; false for one that needs a shell (a pipe, a quote,
// a variable).
bool simple_command(const std::string &command, std::vector<std::string> &words);

// `format` with its conversions (%d, %s, ...) filled as printf fills them:
// for the texts of a dialogue that are a program's printf formats.
template <typename... Values> std::string fill(const std::string &format, Values... values) {
    const int size = std::snprintf(nullptr, 0, format.c_str(), values...);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format.c_str(), values...);
    return text;
}

} // namespace testsupport
