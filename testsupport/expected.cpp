/*
 * Collects expected runs of programs from Markdown code blocks, manual-page example blocks and
 * dialogue files, and reads dialogue files with their includes. The Markdown, manual and dialogue
 * readers each cut their documents into Blocks: lines with their numbers, plus the notes found
 * above or before them. run_of turns a Block that opens with a "$ " command into a Transcript of
 * commands, each with its screen lines and any closing status, and adds typed answers and written
 * pairs from the notes. roff_text and roff_line convert between manual-page lines and plain text
 * through one shared escape table.
 */
#include "expected.h"

#include "compare.h"
#include "run.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// An error whose message names the file and the line already.
struct located_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every error built here reads file:line: what, the same form used for errors located elsewhere in
// this file.
[[noreturn]] void fail_at(const std::string &file, std::size_t line, const std::string &what) {
    throw located_error(file + ":" + std::to_string(line) + ": " + what);
}

// One item of a line: a word (a keyword, a name, a number) or a quoted
// string, its escapes taken.
struct Item {
    bool quoted;
    std::string text;
};

// The items of one line, which holds no line end.
std::vector<Item> items_of(const std::string &line) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            std::string text;
            for (++i;; ++i) {
                if (i >= line.size())
                    throw std::runtime_error("a string without its closing quote");
                if (line[i] == '"')
                    break;
                if (line[i] != '\\') {
                    text += line[i];
                    continue;
                }
                if (++i >= line.size())
                    throw std::runtime_error("a backslash at the end of the line");
                switch (line[i]) {
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'e':
                    text += '\033';
                    break;
                case '\\':
                    text += '\\';
                    break;
                case '"':
                    text += '"';
                    break;
                default:
                    throw std::runtime_error(std::string("the unknown escape \\") + line[i]);
                }
            }
            items.push_back({true, text});
            ++i;
        } else {
            const std::size_t end = line.find_first_of(" \t\"", i);
            items.push_back({false, line.substr(i, end - i)});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return items;
}

// A line's items, an error in them named by the file and the line.
std::vector<Item> items_at(const std::string &text, const std::string &file, std::size_t line) {
    // Lets items_of stay unaware of files by adding the location to its errors here.
    try {
        return items_of(text);
    } catch (const std::runtime_error &e) {
        fail_at(file, line, e.what());
    }
}

bool blank(const std::string &line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// The lines of a file, each without its line end; a carriage return before
// one is refused, since it would stand invisibly at the end of every line.
std::vector<std::string> lines_of(const std::string &path) {
    // Only a regular file is read. Each line's number for errors is its index plus one.
    if (!fs::is_regular_file(path))
        throw located_error(path + " cannot be read");
    std::vector<std::string> lines = split(read_file(path), '\n');
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].ends_with('\r'))
            fail_at(path, i + 1,
                    "the line ends in a carriage return: write the file with line ends of LF "
                    "alone, not CRLF");
    return lines;
}

// "[N]", a status line; false for any other line.
bool status_line(const std::string &line, int &status, const std::string &file,
                 std::size_t number) {
    // The digits must fill everything between the brackets: "[2]" gives status 2 and true, while
    // "[]", "[x]" and "2" give false. from_chars fails on a number too large for int, and that
    // failure is refused together with values above 255, such as "[300]".
    if (line.size() < 3 || line.front() != '[' || line.back() != ']' ||
        line.find_first_not_of("0123456789", 1) != line.size() - 1)
        return false;
    const char *first = line.data() + 1, *last = line.data() + line.size() - 1;
    const auto [end, error] = std::from_chars(first, last, status);
    if (error != std::errc() || end != last || status > 255)
        fail_at(file, number, line + ": a status is a number from 0 to 255");
    return true;
}

} // namespace

// Gives "file:12" for a run without a title, or "file:12, "title"" with one.
std::string Transcript::name() const {
    const std::string where = file + ":" + std::to_string(line);
    return title.empty() ? where : where + ", \"" + title + "\"";
}

// Returns false, leaving r untouched, unless the block's first line is a "$ " command. A line
// already set is kept, so a dialogue run goes on citing its title rather than its transcript.
bool run_of(const Block &block, Transcript &r) {
    if (block.lines.empty() || !block.lines[0].starts_with("$ "))
        return false;
    r.file = block.file;
    r.form = block.form;
    r.indent = block.indent;
    r.section = block.section;
    if (r.line == 0)
        r.line = block.numbers[0];
    for (const auto &[number, note] : block.notes) {
        const std::vector<Item> items = items_at(note, block.file, number);
        // An empty note gives an empty keyword and falls through to the error below.
        const std::string keyword = items.empty() ? "" : items[0].text;
        if (keyword == "typed" && !items[0].quoted) {
            for (std::size_t i = 1; i < items.size(); ++i) {
                // Each quoted string is one answer. ^D adds an entry with an empty text and its
                // second field set, standing for the end of input.
                if (items[i].quoted)
                    r.typed.push_back({items[i].text});
                else if (items[i].text == "^D")
                    r.typed.push_back({"", true});
                else
                    fail_at(block.file, number,
                            "the word " + items[i].text +
                                " among the typed answers: an answer is a quoted string, or "
                                "^D for the end of input");
            }
        } else if (keyword == "written" && !items[0].quoted) {
            // written needs exactly two quoted strings, and the first must not be empty.
            if (items.size() != 3 || !items[1].quoted || !items[2].quoted || items[1].text.empty())
                fail_at(block.file, number,
                        "written takes two strings: what the screen shows, and the bytes "
                        "written for it");
            r.written.push_back({items[1].text, items[2].text});
        } else {
            fail_at(block.file, number,
                    "a note beside a run is typed or written, not " + in_quotes(note));
        }
    }
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const std::string &line = block.lines[i];
        if (line.starts_with("$ ")) {
            // Refuses "$ " followed by blanks alone.
            if (blank(line.substr(2)))
                fail_at(block.file, block.numbers[i], "\"$ \" without a command");
            r.commands.push_back({line.substr(2), block.numbers[i]});
            continue;
        }
        // The first line is always a command, checked at the top, so every other line has a
        // command before it to join.
        Command &c = r.commands.back();
        c.screen.push_back(line);
        c.numbers.push_back(block.numbers[i]);
    }
    for (Command &c : r.commands) {
        int status = 0;
        // Only the last screen line of each command can be its status. For a screen of "hi" and
        // "[1]", status becomes 1, status_line records the number of the "[1]" line, and the
        // screen is left as "hi".
        if (!c.screen.empty() &&
            status_line(c.screen.back(), status, block.file, c.numbers.back())) {
            c.status = status;
            c.status_line = c.numbers.back();
            c.screen.pop_back();
            c.numbers.pop_back();
        }
    }
    return true;
}

// Markdown code blocks are runs of lines indented by four spaces, and blank lines inside a block
// stay part of it. section is the last "## " heading seen above a block.
std::vector<Block> markdown_blocks(const std::string &path) {
    const std::vector<std::string> lines = lines_of(path);
    const auto indented = [&](std::size_t i) { return lines[i].starts_with("    "); };
    std::vector<Block> blocks;
    std::string section;
    for (std::size_t i = 0; i < lines.size();) {
        if (!indented(i)) {
            if (lines[i].starts_with("## "))
                section = lines[i].substr(3);
            ++i;
            continue;
        }
        // Blank lines are crossed while looking ahead, but end moves only past indented lines, so
        // blank lines trailing a block stay outside it.
        std::size_t end = i + 1; // past its last indented line
        for (std::size_t j = i + 1; j < lines.size() && (indented(j) || blank(lines[j])); ++j)
            if (indented(j))
                end = j + 1;
        // A block inside a list item is indented further, as far as the item.
        std::size_t indent = std::string::npos;
        // The smallest indent of the block's indented lines is cut from every line. With lines at
        // 6 and 8 spaces, the indent is 6 and the second line keeps 2 spaces.
        for (std::size_t j = i; j < end; ++j)
            if (indented(j))
                indent = std::min(indent, lines[j].find_first_not_of(' '));
        Block block{path, Form::markdown, {}, {}, section, std::string(indent, ' ')};
        // The notes: the comments on the lines above it, blank lines aside.
        std::size_t above = i;
        // Blank lines between the notes and the block are allowed and skipped.
        while (above > 0 && blank(lines[above - 1]))
            --above;
        for (;
             above > 0 && lines[above - 1].starts_with("<!--") && lines[above - 1].ends_with("-->");
             --above) {
            const std::string &note = lines[above - 1];
            // Strips the 4 characters of "<!--" and the 3 of "-->". Each note is keyed by its own
            // line number and inserted at the front, so the notes stay in file order.
            block.notes.insert(block.notes.begin(), {above, note.substr(4, note.size() - 7)});
        }
        for (std::size_t j = i; j < end; ++j) {
            block.numbers.push_back(j + 1);
            // A blank line inside the block becomes an empty screen line.
            block.lines.push_back(indented(j) ? lines[j].substr(indent) : "");
        }
        blocks.push_back(block);
        i = end;
    }
    return blocks;
}

namespace {

// How a formatter shows the escapes that the examples use; anything else is
// refused rather than guessed at. A plain hyphen or quote is refused too:
// formatters may show it as a typographic dash or quote, which no program
// prints.
constexpr std::pair<std::string_view, std::string_view> roff_escapes[] = {
    {"\\-", "-"},    {"\\(aq", "'"},  {"\\(ga", "`"},  {"\\e", "\\"},   {"\\&", ""},
    {"\\ ", " "},    {"\\[:a]", "ä"}, {"\\[:o]", "ö"}, {"\\[:u]", "ü"}, {"\\[:A]", "Ä"},
    {"\\[:O]", "Ö"}, {"\\[:U]", "Ü"}, {"\\[ss]", "ß"}, {"\\fB", ""},    {"\\fI", ""},
    {"\\fR", ""},    {"\\fP", ""},
};

// The start of a roff comment line, followed by one space.
const std::string roff_comment = ".\\\" ";

} // namespace

// Decodes one example line into text. The decoded text is appended to text; on failure the reason
// goes into problem and the result is false. For example, "a\-b" gives a-b and "\fBx\fR" gives x.
bool roff_text(std::string_view line, std::string &text, std::string &problem) {
    if (line.starts_with(".") || line.starts_with("'")) {
        problem = "a request inside an example";
        return false;
    }
    while (!line.empty()) {
        // These three plain characters are refused, as the escape table's comment explains, and
        // the message names the escape to use instead.
        if (line[0] == '-' || line[0] == '\'' || line[0] == '`') {
            problem = std::string("a plain ") + line[0] + ": write \\-, \\(aq or \\(ga";
            return false;
        }
        if (line[0] != '\\') {
            text += line[0];
            line.remove_prefix(1);
            continue;
        }
        // Escapes are matched by prefix in table order. An unknown one is reported with up to four
        // characters from the backslash.
        const auto known =
            std::find_if(std::begin(roff_escapes), std::end(roff_escapes),
                         [&](const auto &escape) { return line.starts_with(escape.first); });
        if (known == std::end(roff_escapes)) {
            problem = "the escape " + std::string(line.substr(0, 4));
            return false;
        }
        text += known->second;
        line.remove_prefix(known->first.size());
    }
    return true;
}

// The inverse of roff_text: encodes text as a line that roff_text reads back to the same text.
// Trailing spaces are dropped first, and an empty result becomes "\&", which roff_text reads back
// as empty.
bool roff_line(std::string_view text, std::string &line, std::string &problem) {
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    if (text.empty()) {
        line = "\\&";
        return true;
    }
    // A leading dot gets "\&" in front, so the line no longer starts with "." and roff_text does
    // not refuse it as a request.
    line = text[0] == '.' ? "\\&" : "";
    while (!text.empty()) {
        const auto escape =
            std::find_if(std::begin(roff_escapes), std::end(roff_escapes), [&](const auto &known) {
                return !known.second.empty() && known.first != "\\ " &&
                       text.starts_with(known.second);
            });
        if (escape != std::end(roff_escapes)) {
            line += escape->first;
            text.remove_prefix(escape->second.size());
        } else if (static_cast<unsigned char>(text[0]) >= 0x80 || text[0] < 0x20) {
            problem = "a character that the page's escapes cannot write: " +
                      in_quotes(std::string(text.substr(0, 4)));
            return false;
        } else {
            line += text[0];
            text.remove_prefix(1);
        }
    }
    return true;
}

// Only sections titled EXAMPLES or NOTES are searched. A block runs from a .EX line to a .EE line.
// The roff comment lines directly above .EX, with no blank lines allowed between, become its
// notes.
std::vector<Block> manual_blocks(const std::string &path) {
    const std::vector<std::string> lines = lines_of(path);
    std::vector<Block> blocks;
    std::string section;
    bool in_examples = false, in_block = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        int status = 0;
        if (line.starts_with(".SH")) {
            // ".SH EXAMPLES" gives EXAMPLES, the text after the first space.
            section = line.substr(line.find_first_of(' ') + 1);
            in_examples = section == "EXAMPLES" || section == "NOTES";
        } else if (!in_examples) {
            continue;
        } else if (line == ".EX") {
            blocks.push_back({path, Form::roff, {}, {}, section});
            for (std::size_t above = i; above > 0 && lines[above - 1].starts_with(roff_comment);
                 --above)
                blocks.back().notes.insert(blocks.back().notes.begin(),
                                           {above, lines[above - 1].substr(roff_comment.size())});
            in_block = true;
        } else if (line == ".EE") {
            in_block = false;
        } else if (in_block && line.starts_with(roff_comment) &&
                   status_line(line.substr(roff_comment.size()), status, path, i + 1)) {
            blocks.back().numbers.push_back(i + 1);
            blocks.back().lines.push_back(line.substr(roff_comment.size()));
        } else if (in_block && !line.starts_with(".\\\"")) {
            std::string text, problem;
            // Every other line in a block must decode cleanly, or reading stops with its location.
            if (!roff_text(line, text, problem))
                fail_at(path, i + 1, problem);
            blocks.back().numbers.push_back(i + 1);
            blocks.back().lines.push_back(text);
        }
    }
    return blocks;
}

std::vector<Transcript> document_runs(const std::string &path) {
    std::vector<Transcript> runs;
    // A path ending in .md is read as Markdown; any other path is read as a manual page. Blocks
    // that do not open with a "$ " command yield no run.
    for (const Block &block : path.ends_with(".md") ? markdown_blocks(path) : manual_blocks(path)) {
        Transcript r;
        if (run_of(block, r))
            runs.push_back(r);
    }
    return runs;
}

const std::string &Dialogue::text(const std::string &name) const {
    const auto found = texts.find(name);
    if (found == texts.end())
        throw std::runtime_error(path + " has no text " + name);
    return found->second;
}

const std::vector<std::string> &Dialogue::list(const std::string &name) const {
    const auto found = lists.find(name);
    if (found == lists.end())
        throw std::runtime_error(path + " has no list " + name);
    return found->second;
}

namespace {

// One entry of a dialogue file: a line that begins with a keyword, with the
// lines after it that go on with it, and, after a run's title and notes, the
// run's transcript.
struct Entry {
    // The number of the entry's first line, cited by errors and used to collect a run's notes.
    std::size_t number;
    std::string text;
    Block transcript;
};

// The entries of a dialogue file. A line that begins with a blank goes on
// with the entry before it, but where it begins a transcript: four blanks and
// "$ ". The transcript is the lines indented by four blanks from there on,
// and the blank lines between them, as a Markdown code block is.
std::vector<Entry> entries_of(const std::string &path) {
    // Blank lines are skipped everywhere; inside a transcript they are filled back in later. A
    // non-indented line ends any transcript. A # line starts no entry but still ends a transcript.
    const std::vector<std::string> lines = lines_of(path);
    std::vector<Entry> entries;
    bool in_transcript = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::size_t number = i + 1;
        const bool indented = line.starts_with(' ') || line.starts_with('\t');
        if (blank(line)) {
            continue;
        } else if (in_transcript && indented) {
            // Inside a transcript, a tab-indented line, or one with fewer than four spaces, is
            // refused.
            if (!line.starts_with("    "))
                fail_at(path, number,
                        "a line of a run's transcript indented by less than four "
                        "blanks");
            Block &block = entries.back().transcript;
            // The blank lines since the last line belong to the screen.
            for (std::size_t gap = block.numbers.back() + 1; gap < number; ++gap) {
                block.numbers.push_back(gap);
                block.lines.push_back("");
            }
            block.numbers.push_back(number);
            block.lines.push_back(line.substr(4));
        } else if (indented && line.starts_with("    $ ")) {
            if (entries.empty())
                fail_at(path, number, "a transcript with no run's title before it");
            entries.back().transcript = {path, Form::dialogue, {number}, {line.substr(4)}};
            entries.back().transcript.indent = "    ";
            in_transcript = true;
        } else if (indented) {
            if (entries.empty())
                fail_at(path, number, "a continued line with nothing before it");
            // The continued line keeps its leading blanks, which the tokenizer skips later, and
            // joins with a space.
            entries.back().text += " " + line;
        } else {
            in_transcript = false;
            if (!line.starts_with('#'))
                entries.push_back({number, line, {}});
        }
    }
    return entries;
}

// Gives the file name without folder or extension: "demos/cat.dialogue" gives cat.
std::string program_of(const std::string &path) {
    return fs::path(path).stem().string();
}

// Reads the file into `into`, which may hold what the files that include it
// gave it; `including` are those files, each with the line that includes the
// next, and `defined` where each name was defined.
void read_into(const std::string &path, Dialogue &into,
               std::vector<std::pair<std::string, std::size_t>> &including,
               std::map<std::string, std::string> &defined) {
    const std::vector<Entry> entries = entries_of(path);
    // Every push to into.runs below is followed by resetting current, so it never points into
    // storage that a push has moved.
    Transcript *current = nullptr; // the run whose title and notes come last
    const auto define = [&](const std::string &name, std::size_t number) {
        const std::string here = path + ":" + std::to_string(number);
        // defined is shared by the whole include tree, so a name defined once in an included file
        // and once here is also refused, with both places named.
        const auto [before, added] = defined.emplace(name, here);
        if (!added)
            fail_at(path, number, name + " is defined twice: here and at " + before->second);
    };
    for (const Entry &entry : entries) {
        const std::size_t number = entry.number;
        const std::vector<Item> items = items_at(entry.text, path, number);
        if (items[0].quoted)
            fail_at(path, number, "a string where a keyword should be");
        const std::string &keyword = items[0].text;
        // The strings after the keyword, and after a name where it takes one.
        const auto strings = [&](std::size_t from) {
            std::vector<std::string> texts;
            for (std::size_t i = from; i < items.size(); ++i) {
                if (!items[i].quoted)
                    fail_at(path, number,
                            "the word " + items[i].text + " where a string should be");
                texts.push_back(items[i].text);
            }
            return texts;
        };
        const auto name = [&] {
            if (items.size() < 2 || items[1].quoted)
                fail_at(path, number, keyword + " without a name");
            return items[1].text;
        };
        const bool note = keyword == "typed" || keyword == "written";
        if (keyword == "text") {
            std::string text;
            for (const std::string &part : strings(2))
                text += part;
            define(name(), number);
            into.texts[name()] = text;
        } else if (keyword == "list") {
            define(name(), number);
            into.lists[name()] = strings(2);
        } else if (keyword == "include") {
            const std::vector<std::string> files = strings(1);
            if (files.size() != 1)
                fail_at(path, number, "include takes one file");
            const std::string file = (fs::path(path).parent_path() / files[0]).string();
            including.push_back({path, number});
            // including holds this file and each file above it. If the new file is any of them,
            // the include would loop, and it is refused with the including line. Both paths are
            // checked to exist before fs::equivalent compares them.
            for (const auto &[outer, line] : including)
                if (fs::exists(file) && fs::exists(outer) && fs::equivalent(outer, file))
                    fail_at(path, number,
                            "includes " + files[0] + ", which includes this file: " +
                                (outer == path ? "itself"
                                               : "from " + outer + ":" + std::to_string(line)));
            if (!fs::is_regular_file(file))
                fail_at(path, number, "includes " + files[0] + ", which cannot be read");
            const std::size_t first = into.runs.size();
            read_into(file, into, including, defined);
            including.pop_back();
            // Its runs run this file's program, where they ran that file's.
            for (std::size_t i = first; i < into.runs.size(); ++i)
                for (Command &c : into.runs[i].commands)
                    if (c.command == program_of(file) ||
                        c.command.starts_with(program_of(file) + " "))
                        c.command = program_of(path) + c.command.substr(program_of(file).size());
            // Notes or a transcript after an include must not attach to a run begun before it.
            current = nullptr;
        } else if (keyword == "run") {
            const std::vector<std::string> title = strings(1);
            if (title.size() != 1)
                fail_at(path, number, "run takes one title");
            into.runs.push_back({path, number, title[0]});
            current = &into.runs.back();
        } else if (note) {
            // typed and written are only placed here; run_of reads their content from the block's
            // notes.
            if (current == nullptr || !current->commands.empty())
                fail_at(path, number,
                        keyword + " belongs between a run's title and its transcript");
        } else {
            fail_at(path, number, "the unknown keyword " + keyword);
        }
        if (entry.transcript.lines.empty())
            continue;
        // A transcript attaches to the entry just before it, which must be the run's title or one
        // of its notes.
        if (current == nullptr || !(keyword == "run" || note))
            fail_at(path, entry.transcript.numbers[0],
                    "a transcript belongs after a run's title and its notes");
        // The run's notes are the entries from its title on.
        Block block = entry.transcript;
        // The notes are the entries after the title, up to this entry. A title at 10 with typed at
        // 11 and written at 12 gives the notes 11 and 12.
        for (const Entry &e : entries)
            if (e.number > current->line && e.number <= number)
                block.notes.push_back({e.number, e.text});
        run_of(block, *current);
    }
    // Only runs read from this file are checked here; runs from included files were checked when
    // those files were read.
    for (const Transcript &r : into.runs)
        if (r.file == path && r.commands.empty())
            fail_at(path, r.line,
                    "the run \"" + r.title +
                        "\" has no transcript: four blanks, \"$ \" and the "
                        "command, on the lines below its title");
}

} // namespace

Dialogue read_dialogue(const std::string &path) {
    Dialogue d;
    d.path = path;
    std::vector<std::pair<std::string, std::size_t>> including;
    std::map<std::string, std::string> defined;
    // A fresh include chain and a fresh set of defined names for each top-level read.
    read_into(path, d, including, defined);
    return d;
}

const Dialogue &dialogue(std::string_view program) {
    // std::less<> lets a string_view find a string key directly, and references into a std::map
    // survive later insertions.
    static std::map<std::string, Dialogue, std::less<>> read;
    if (const auto found = read.find(program); found != read.end())
        return found->second;
    // The program's folder is one of the source tree's top folders.
    const std::string file = std::string(program) + ".dialogue";
    for (const fs::directory_entry &folder : fs::directory_iterator(DEMOS_SOURCE_DIR))
        if (folder.is_directory() && fs::exists(folder.path() / file))
            return read.emplace(program, read_dialogue((folder.path() / file).string()))
                .first->second;
    throw std::runtime_error("no folder of " DEMOS_SOURCE_DIR " holds " + file);
}

bool simple_command(const std::string &command, std::vector<std::string> &words) {
    // Any quote, glob, redirection, variable or other special character refuses the command, so
    // splitting at spaces gives the same words a shell would. "cat -n a.txt" gives cat, -n and
    // a.txt; "echo $HOME" gives false; a command of blanks alone gives false.
    if (command.find_first_of("|&;<>()$`\\\"'*?[]#~{}=\t") != std::string::npos)
        return false;
    words.clear();
    for (const std::string &word : split(command, ' '))
        if (!word.empty())
            words.push_back(word);
    return !words.empty();
}

} // namespace testsupport
