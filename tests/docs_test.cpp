// The README, the guide and the manual pages are held to the programs' own
// standard: every example they show is run, on a terminal as a reader runs
// it, and the screen must show what the document shows, byte for byte.
//
// Run with DEMOS_UPDATE_DOCUMENTS set (the build's target update-documents
// does so), the tests of the examples write the output lines that changed
// back into the documents instead of failing, and leave the commands, the
// typed answers, the prose and the lines that `...` leaves out as they are.
#include "compare.h"
#include "dialogue.h"
#include "pacing.h"
#include "run.h"
#include "terminal.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

const std::string readme = DEMOS_SOURCE_DIR "/README.md";
const std::string guide = DEMOS_SOURCE_DIR "/CONTRIBUTING.md";

// Whether the examples' changed output is to be written back.
bool updating() {
    return std::getenv("DEMOS_UPDATE_DOCUMENTS") != nullptr;
}

// A block of a document that shows something literally: its lines as a
// reader sees them, each with its number in the file.
struct Block {
    std::string file;
    std::vector<std::size_t> numbers; // counted from 1
    std::vector<std::string> lines;
    std::string section = {};            // the title of the section that holds it
    std::vector<std::string> typed = {}; // what the reader types at its commands
    std::string indent = {};             // what stands before each line in Markdown
};

bool is_page(const std::string &file) {
    return !file.ends_with(".md");
}

// What the reader types at a block's commands is recorded on the line before
// it, which a reader of the formatted document does not see: in Markdown
// <!-- typed: "2" "2024" -->, in a page .\" typed: "2" "2024". Each string is
// one answer, typed once the command waits for it, and Enter after it.
std::vector<std::string> typed_answers(const std::string &line, std::string_view start,
                                       std::string_view end, const std::string &where) {
    if (!line.starts_with(start) || !line.ends_with(end))
        return {};
    try {
        return quoted_strings(line.substr(start.size(), line.size() - start.size() - end.size()));
    } catch (const std::exception &e) {
        ADD_FAILURE() << where << ": the typed answers: " << e.what();
        return {};
    }
}

// The section of the README, and of the guide, whose examples build a
// program against the module.
const std::string module_section = "The rectang module";

// Markdown's indented code blocks: lines indented by four blanks, and the
// blank lines between them.
std::vector<Block> markdown_blocks(const std::string &path) {
    const std::vector<std::string> lines = split(read_file(path), '\n');
    const auto indented = [&](std::size_t i) { return lines[i].starts_with("    "); };
    const auto blank = [&](std::size_t i) {
        return lines[i].find_first_not_of(' ') == std::string::npos;
    };
    std::vector<Block> blocks;
    std::string section;
    for (std::size_t i = 0; i < lines.size();) {
        if (!indented(i)) {
            if (lines[i].starts_with("## "))
                section = lines[i].substr(3);
            ++i;
            continue;
        }
        std::size_t end = i + 1; // past its last indented line
        for (std::size_t j = i + 1; j < lines.size() && (indented(j) || blank(j)); ++j)
            if (indented(j))
                end = j + 1;
        // A block inside a list item is indented further, as far as the item.
        std::size_t indent = std::string::npos;
        for (std::size_t j = i; j < end; ++j)
            if (indented(j))
                indent = std::min(indent, lines[j].find_first_not_of(' '));
        Block block{path, {}, {}, section, {}, std::string(indent, ' ')};
        std::size_t before = i;
        while (before > 0 && blank(before - 1))
            --before;
        if (before > 0)
            block.typed = typed_answers(lines[before - 1], "<!-- typed:", "-->",
                                        path + ":" + std::to_string(before));
        for (std::size_t j = i; j < end; ++j) {
            block.numbers.push_back(j + 1);
            block.lines.push_back(indented(j) ? lines[j].substr(indent) : "");
        }
        blocks.push_back(block);
        i = end;
    }
    return blocks;
}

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

// One line of an example as a reader of the formatted page sees it; false,
// with the reason in `problem`, for what the test cannot read with certainty.
bool roff_text(std::string_view line, std::string &text, std::string &problem) {
    if (line.starts_with(".") || line.starts_with("'")) {
        problem = "a request inside an example";
        return false;
    }
    while (!line.empty()) {
        if (line[0] == '-' || line[0] == '\'' || line[0] == '`') {
            problem = std::string("a plain ") + line[0] + ": write \\-, \\(aq or \\(ga";
            return false;
        }
        if (line[0] != '\\') {
            text += line[0];
            line.remove_prefix(1);
            continue;
        }
        bool known = false;
        for (const auto &[escape, shown] : roff_escapes) {
            if (line.starts_with(escape)) {
                text += shown;
                line.remove_prefix(escape.size());
                known = true;
                break;
            }
        }
        if (!known) {
            problem = "the escape " + std::string(line.substr(0, 4));
            return false;
        }
    }
    return true;
}

// A line of text as an example of a page writes it, the way back of
// roff_text; false, with the reason in `problem`, for a character that the
// escapes above cannot write. A page cannot show blanks at a line's end.
bool roff_line(std::string_view text, std::string &line, std::string &problem) {
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    if (text.empty()) {
        line = "\\&";
        return true;
    }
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

// The example blocks (.EX to .EE) of a manual page's EXAMPLES section, and
// of its NOTES, whose worked examples are examples too.
std::vector<Block> manual_examples(const std::string &path) {
    const std::vector<std::string> lines = split(read_file(path), '\n');
    std::vector<Block> blocks;
    std::string section;
    bool in_examples = false, in_block = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.starts_with(".SH")) {
            section = line.substr(line.find_first_of(' ') + 1);
            in_examples = section == "EXAMPLES" || section == "NOTES";
        } else if (!in_examples || line.starts_with(".\\\"")) {
            continue; // elsewhere, or a comment
        } else if (line == ".EX") {
            blocks.push_back({path, {}, {}, section});
            if (i > 0)
                blocks.back().typed =
                    typed_answers(lines[i - 1], ".\\\" typed:", "", path + ":" + std::to_string(i));
            in_block = true;
        } else if (line == ".EE") {
            in_block = false;
        } else if (in_block) {
            std::string text, problem;
            if (!roff_text(line, text, problem))
                ADD_FAILURE() << path << ":" << i + 1 << ": " << problem;
            blocks.back().numbers.push_back(i + 1);
            blocks.back().lines.push_back(text);
        }
    }
    return blocks;
}

// One command of an example and what the screen then shows: what the program
// prints, with the answers that the user types, each up to its Enter.
struct Example {
    std::string file;
    std::size_t line; // the command's
    std::string command;
    std::vector<std::string> screen;
    std::vector<std::size_t> numbers = {}; // of the screen's lines in the file
    std::string indent = "    ";           // before each line, in Markdown

    std::string where() const { return file + ":" + std::to_string(line); }
};

// The commands of a block that starts with one: "$ " and the command line,
// then what the screen shows up to the next command.
std::vector<Example> examples_in(const Block &block) {
    std::vector<Example> examples;
    if (block.lines.empty() || !block.lines[0].starts_with("$ "))
        return examples;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const std::string &line = block.lines[i];
        if (line.starts_with("$ ")) {
            examples.push_back(
                {block.file, block.numbers[i], line.substr(2), {}, {}, block.indent});
        } else {
            examples.back().screen.push_back(line);
            examples.back().numbers.push_back(block.numbers[i]);
        }
    }
    return examples;
}

// What a manual page cannot show, which the comparison allows for: blanks
// at the end of a line. A line "..." of any document leaves out one or more
// lines.
struct Allowance {
    bool trailing_blanks = false;
};

bool same_line(const std::string &shown, const std::string &screen, Allowance allowance) {
    if (shown == screen)
        return true;
    return allowance.trailing_blanks && screen.starts_with(shown) &&
           screen.find_first_not_of(' ', shown.size()) == std::string::npos;
}

// How the lines that a document shows line up with the lines of the screen:
// a line kept, one that stands for others ("..."), one that reads
// otherwise, one too many, one missing.
struct Step {
    enum Kind { keep, leave_out, change, drop, add } kind;
    std::size_t shown; // the document's line (keep, leave_out, change, drop)
    std::size_t first; // the screen's first line (keep, leave_out, change, add)
    std::size_t count; // the screen's lines that it covers
};

// The line-up with the fewest lines that read otherwise, are too many or are
// missing; it is exact where it has none.
std::vector<Step> line_up(const std::vector<std::string> &shown,
                          const std::vector<std::string> &screen, Allowance allowance) {
    const std::size_t n = shown.size(), m = screen.size();
    constexpr std::size_t never = std::numeric_limits<std::size_t>::max() / 4;
    // cost[i][j]: the least for shown[i..] against screen[j..]; more[i][j]: the
    // same where shown[i] is "..." that has left out one line already.
    std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1, never));
    std::vector<std::vector<std::size_t>> more = cost;
    for (std::size_t i = n + 1; i-- > 0;) {
        for (std::size_t j = m + 1; j-- > 0;) {
            if (i == n) {
                cost[i][j] = m - j;
                continue;
            }
            if (shown[i] == "...") {
                more[i][j] = std::min(cost[i + 1][j], j < m ? more[i][j + 1] : never);
                cost[i][j] = std::min(j < m ? more[i][j + 1] : never, 1 + cost[i + 1][j]);
                continue;
            }
            std::size_t best = 1 + cost[i + 1][j];
            if (j < m) {
                best = std::min(best, (same_line(shown[i], screen[j], allowance) ? 0 : 1) +
                                          cost[i + 1][j + 1]);
                best = std::min(best, 1 + cost[i][j + 1]);
            }
            cost[i][j] = best;
        }
    }
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i == n) {
            steps.push_back({Step::add, i, j++, 1});
        } else if (shown[i] == "...") {
            // Where leaving out lines costs as much, the "..." is what is wrong.
            if (cost[i][j] == 1 + cost[i + 1][j]) {
                steps.push_back({Step::drop, i++, j, 0});
            } else {
                const std::size_t first = j++;
                while (cost[i + 1][j] != more[i][j])
                    ++j;
                steps.push_back({Step::leave_out, i++, first, j - first});
            }
        } else if (j < m && same_line(shown[i], screen[j], allowance) &&
                   cost[i][j] == cost[i + 1][j + 1]) {
            steps.push_back({Step::keep, i++, j++, 1});
        } else if (j < m && cost[i][j] == 1 + cost[i + 1][j + 1]) {
            steps.push_back({Step::change, i++, j++, 1});
        } else if (cost[i][j] == 1 + cost[i + 1][j]) {
            steps.push_back({Step::drop, i++, j, 0});
        } else {
            steps.push_back({Step::add, i, j++, 1});
        }
    }
    return steps;
}

// The screen's lines; false where its last line has no line end, which no
// document can show.
bool screen_lines(const std::string &screen, std::vector<std::string> &lines) {
    lines = split(screen, '\n');
    return screen.empty() || screen.back() == '\n';
}

// "" where the screen shows the example's lines, else where they part first:
// a few lines, however long the example.
std::string difference(const Example &example, const std::string &screen, Allowance allowance) {
    std::vector<std::string> lines;
    if (!screen_lines(screen, lines))
        return "the screen's last line has no line end: " + in_quotes(lines.back());
    for (const Step &step : line_up(example.screen, lines, allowance)) {
        const std::string at = "line " + std::to_string(step.shown + 1) + " of the example";
        const std::string counts = "\n  the document shows " +
                                   std::to_string(example.screen.size()) + " lines, the screen " +
                                   std::to_string(lines.size());
        if (step.kind == Step::change)
            return at + " differs\n  document: " + in_quotes(example.screen[step.shown], 80) +
                   "\n  screen:   " + in_quotes(lines[step.first], 80) + counts;
        if (step.kind == Step::drop)
            return at + ", " + in_quotes(example.screen[step.shown], 80) +
                   ", is not on the screen" + counts;
        if (step.kind == Step::add)
            return "the screen shows " + in_quotes(lines[step.first], 80) + " where the document " +
                   (step.shown < example.screen.size()
                        ? "goes on with " + in_quotes(example.screen[step.shown], 80)
                        : "ends") +
                   counts;
    }
    return "";
}

// A rewrite of a document: `count` lines from line `first` on (counted from
// 1) replaced by `lines`.
struct Edit {
    std::size_t first;
    std::size_t count;
    std::vector<std::string> lines;
};

// The rewrites that the update gathers, by file, applied once all examples
// have run.
using Edits = std::map<std::string, std::map<std::size_t, Edit>>;

// The example's lines made to show the screen's: the lines that read
// otherwise written anew, the others left as they are. "" where they can be,
// else why not.
std::string rewrite(const Example &example, const std::string &screen, Allowance allowance,
                    Edits &edits) {
    std::vector<std::string> lines;
    if (!screen_lines(screen, lines))
        return "the screen's last line has no line end";
    for (std::size_t k = 0; k < example.numbers.size(); ++k)
        if (example.numbers[k] != example.line + 1 + k)
            return "a line of the document inside the example that it does not show";
    const std::vector<std::string> source = split(read_file(example.file), '\n');
    Edit edit{example.line + 1, example.numbers.size(), {}};
    for (const Step &step : line_up(example.screen, lines, allowance)) {
        if (step.kind == Step::keep || step.kind == Step::leave_out) {
            edit.lines.push_back(source[example.numbers[step.shown] - 1]);
        } else if (step.kind == Step::change || step.kind == Step::add) {
            const std::string &text = lines[step.first];
            std::string line, problem;
            if (!is_page(example.file))
                line = text.empty() ? "" : example.indent + text;
            else if (!roff_line(text, line, problem))
                return problem;
            edit.lines.push_back(line);
        }
    }
    edits[example.file][edit.first] = edit;
    return "";
}

// Writes the rewrites into their files, the last lines first, so that each
// rewrite finds its lines where they were.
void apply(const Edits &edits) {
    for (const auto &[file, rewrites] : edits) {
        std::vector<std::string> lines = split(read_file(file), '\n');
        std::size_t changed = 0;
        for (auto it = rewrites.rbegin(); it != rewrites.rend(); ++it) {
            const Edit &edit = it->second;
            const auto at = lines.begin() + static_cast<std::ptrdiff_t>(edit.first - 1);
            lines.erase(at, at + static_cast<std::ptrdiff_t>(edit.count));
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(edit.first - 1),
                         edit.lines.begin(), edit.lines.end());
            ++changed;
        }
        std::ofstream(file, std::ios::binary) << joined(lines);
        std::printf("%s: %zu %s brought up to date\n", file.c_str(), changed,
                    changed == 1 ? "example" : "examples");
    }
}

// The screen as a document can show it: line ends without their carriage
// returns, and no colours, which a terminal shows and a page cannot.
std::string as_shown(const std::string &screen) {
    static const std::regex colour("\x1b\\[[0-9;]*m");
    return std::regex_replace(without_cr(screen), colour, "");
}

// Where an example's command runs: a shell that finds the suite's programs
// by name, with what else the document takes for granted.
struct Shell {
    std::string path;             // put before the PATH of the test
    std::vector<std::string> env; // NAME=value
    std::string dir;              // the working folder; empty for this one
    std::string setup = {};       // a command of the document's, run first
};

std::vector<std::string> shell_words(const Shell &shell, const std::string &command) {
    const char *path = std::getenv("PATH");
    std::string search = path ? path : "/usr/bin:/bin";
    if (!shell.path.empty())
        search = shell.path + ":" + search;
    std::vector<std::string> words = {"PATH=" + search};
    words.insert(words.end(), shell.env.begin(), shell.env.end());
    std::string script = command;
    if (!shell.setup.empty())
        script = shell.setup + " && " + script;
    if (!shell.dir.empty())
        script = "cd '" + shell.dir + "' && " + script;
    words.insert(words.end(), {"/bin/sh", "-c", script});
    return words;
}

// An example that shows a file with cat brings the file along: it is
// written from the page into the example's folder, unless it is there.
void bring_file(const Example &example, const Shell &shell) {
    if (shell.dir.empty() || !example.command.starts_with("cat "))
        return;
    const fs::path file = fs::path(shell.dir) / example.command.substr(4);
    if (!fs::exists(file))
        std::ofstream(file) << joined(example.screen);
}

// Runs the example's command on a terminal and gives the screen as a
// document shows it, or "" with the problem in `problem`. The reader types
// the next of `answers` each time the command waits for one, and only then:
// typed anywhere else, the answer's echo would land wherever the machine's
// timing put it among the lines that the command prints meanwhile, and a
// document might pass by luck.
std::string run_example(const Example &example, const Shell &shell, const TerminalOptions &pace,
                        std::deque<std::string> &answers, std::string &problem) {
    bring_file(example, shell);
    Terminal term("/usr/bin/env", shell_words(shell, example.command), pace);
    while (term.wait_until_reading()) {
        if (answers.empty()) {
            problem = "the command waits for an answer that the document does not record, "
                      "after " +
                      in_quotes(as_shown(term.screen()), 200);
            return "";
        }
        term.type(answers.front() + "\n");
        answers.pop_front();
    }
    term.finish();
    if (term.timed_out()) {
        problem = "the command did not end";
        return "";
    }
    return as_shown(term.screen());
}

// How the examples' programs run: as built, and paced, stopped for a while
// after every line end they print, which gives a screen that is read too
// early, or an answer typed before the program waits, the unluckiest timing
// in every run. The cross builds' emulator cannot trace a program, so that
// they run the programs as built alone, and so does an update.
std::vector<std::pair<std::string, TerminalOptions>> paces(bool update) {
    std::vector<std::pair<std::string, TerminalOptions>> ways = {{"as built", {}}};
    if (pacing_available() && !update)
        ways.push_back({"paced", {.pause_at_line_ends = 30ms}});
    return ways;
}

// Runs one example and gives "" where its screen is what the document
// shows, else the problem; in an update, a screen that differs goes into
// `edits` instead.
std::string check_example(const Example &example, const Shell &shell, Allowance allowance,
                          const TerminalOptions &pace, std::deque<std::string> &answers,
                          Edits &edits, bool update) {
    std::string problem;
    const std::string screen = run_example(example, shell, pace, answers, problem);
    if (problem.empty())
        problem = difference(example, screen, allowance);
    if (!problem.empty() && update && !screen.empty())
        problem = rewrite(example, screen, allowance, edits);
    return problem;
}

// Runs every example of the blocks in `shell`, each way of paces(), and
// records in `report` those whose screen is not what the document shows;
// in an update, their changed lines go into `edits` instead. Gives the
// examples.
std::vector<Example> check_blocks(const std::vector<Block> &blocks, const Shell &shell,
                                  Allowance allowance, CaseReport &report, Edits &edits,
                                  bool update = updating()) {
    std::vector<Example> all;
    for (const Block &block : blocks) {
        const std::vector<Example> examples = examples_in(block);
        all.insert(all.end(), examples.begin(), examples.end());
        for (const auto &[way, pace] : paces(update)) {
            std::deque<std::string> answers(block.typed.begin(), block.typed.end());
            for (const Example &example : examples) {
                const std::string problem =
                    check_example(example, shell, allowance, pace, answers, edits, update);
                report.check(::testing::AssertionResult(problem.empty()) << problem,
                             example.where() + ", " + way + ": $ " + example.command);
            }
            if (!examples.empty())
                report.check(::testing::AssertionResult(answers.empty())
                                 << "the document records answers that no command read: "
                                 << in_quotes(answers.empty() ? "" : answers.front()),
                             examples.back().where() + ", " + way);
        }
    }
    return all;
}

Shell programs_shell(const Scratch &scratch) {
    return {
        program_folder(split(DEMOS_PROGRAMS), (fs::path(scratch.path) / "bin").string()), {}, ""};
}

bool is_module_page(const std::string &page) {
    return page.ends_with(".3");
}

// The README's code blocks that show no program's output, and what tries them.
constexpr std::pair<std::string_view, std::string_view> readme_other_blocks[] = {
    {"apt-get update && apt-get install ", "Documents.PrerequisitesAreInstalledPackages"},
    {"cmake --workflow --preset ", ".ci/run, which runs the set-up and test commands"},
    {"cmake --install build/default --prefix ", "Suite.InstallsProgramsAndAModuleThatCallersFind"},
    {"#include <rectang.h>", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"cc -Imodularize/include ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    // The install under a prefix of one's own, and what it tells the shell.
    {"cmake --install build/default --prefix ~/", "Documents.OwnPrefixServesProgramsAndPages"},
    {"export PATH=", "Documents.ReadmeExamplesComeOutAsShown, which runs it before each example"},
};

// Whether a command line runs the program: first, or after a pipe.
bool runs(const std::string &command, const std::string &program) {
    return std::regex_search(command, std::regex("(^|\\| )" + program + "( |$)"));
}

// The guide's code blocks that show no program's output, and what tries them.
constexpr std::pair<std::string_view, std::string_view> guide_other_blocks[] = {
    {"ctest --test-dir build/test ", "Documents.GuideSelectsTestsThatThereAre"},
    {"cmake --build build/test", "none: it builds the tree that runs this test"},
    {"cmake --workflow --preset ", ".ci/run, which runs each preset's workflow"},
    {"bash .ci/run", "none: CI, which installs packages and makes a Debian root"},
    {"text ask_month ", "Documents.GuideExamplesComeOutAsShown, in calendar/monthlen.dialogue"},
    {"cmake --build build/test --target ", "none: targets of the build that runs this test"},
    {"git grep ", "none: it searches the reader's own change"},
    {"cc -Imodularize/include ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"find_package(rectang ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"export PKG_CONFIG_PATH=PREFIX/", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"bench/run", "none: a benchmark, whose times no test can repeat"},
    {"Machine: ", "none: what bench/run printed on one machine, which no test can repeat"},
};

// Runs every example of a Markdown document in `shell`, and brings the
// document up to date in an update; each of its other blocks must be one
// that `others` names a test for, or one that no test can run. Gives the
// commands of the examples.
std::vector<std::string>
examples_come_out_as_shown(const std::string &document, const Shell &shell,
                           std::span<const std::pair<std::string_view, std::string_view>> others) {
    std::vector<Block> blocks;
    for (const Block &block : markdown_blocks(document)) {
        const bool shows_commands = !examples_in(block).empty();
        // The module's examples build a program: see ModuleExamplesBuildAndAnswerAsShown.
        if (block.section == module_section && shows_commands)
            continue;
        if (shows_commands) {
            blocks.push_back(block);
            continue;
        }
        bool tried = false;
        for (const auto &[start, by] : others)
            tried = tried || block.lines[0].starts_with(start);
        EXPECT_TRUE(tried) << document << ":" << block.numbers[0]
                           << " shows what no test tries: " << block.lines[0];
    }
    Edits edits;
    std::vector<std::string> commands;
    {
        CaseReport report;
        for (const Example &example : check_blocks(blocks, shell, {}, report, edits))
            commands.push_back(example.command);
    }
    apply(edits);
    return commands;
}

TEST(Documents, ManualPageExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    const Shell shell = programs_shell(scratch);
    Edits edits;
    {
        CaseReport report;
        for (const std::string &page : split(DEMOS_MANPAGES)) {
            if (is_module_page(page))
                continue;
            const std::string name = fs::path(page).stem().string();
            const std::vector<Block> blocks = manual_examples(page);
            bool works_an_example = false;
            for (const Block &block : blocks) {
                // A block that shows no command would pass unseen.
                EXPECT_FALSE(examples_in(block).empty())
                    << page << ":" << block.numbers.at(0) - 1
                    << ": an example that begins with no command";
                works_an_example = works_an_example || block.section == "NOTES";
            }
            bool shows_its_program = false;
            for (const Example &example :
                 check_blocks(blocks, shell, {.trailing_blanks = true}, report, edits))
                shows_its_program = shows_its_program || example.command.starts_with(name);
            EXPECT_TRUE(shows_its_program) << page << " has no example of " << name;
            EXPECT_TRUE(works_an_example)
                << page << " has no NOTES that work an example of how " << name << " works";
        }
    }
    apply(edits);
}

// A fixture that asks as the programs ask, for the test of the test: two
// questions, then what it makes of the answers, the first line with a blank
// at its end, which a page cannot show.
const std::string asker = "#!/bin/sh\n"
                          "printf 'Enter first :'; read a\n"
                          "printf 'Enter second :'; read b\n"
                          "echo \"Sum: $((a + b)) \"\n"
                          "echo \"Prod-uct: $((a * b))\"\n"
                          "echo \"Gr\xc3\xb6\xc3\x9f"
                          "e: $a\"\n";

// The folder of a test's fixtures, with the asker in it.
fs::path fixtures(const Scratch &scratch) {
    const fs::path dir = fs::path(scratch.path) / "fixtures";
    fs::create_directories(dir);
    std::ofstream(dir / "asker") << asker;
    fs::permissions(dir / "asker", fs::perms::owner_all);
    return dir;
}

// The problem of one example as a block of its own, or "" where it comes out
// as shown.
std::string problem_of(const Example &example, const std::vector<std::string> &typed,
                       const Shell &shell, Allowance allowance, const TerminalOptions &pace) {
    std::deque<std::string> answers(typed.begin(), typed.end());
    Edits none;
    std::string problem = check_example(example, shell, allowance, pace, answers, none, false);
    if (problem.empty() && !answers.empty())
        problem = "the document records answers that no command read";
    return problem;
}

// The comparison is exact where the document can show a byte: the test of
// the documents must fail at a changed output line, answer or result, at an
// answer typed where the program does not wait for one, and at answers that
// the document does not record as the program reads them, however the
// machine schedules the program and the test.
TEST(Documents, AChangedByteFailsTheComparison) {
    const Scratch scratch("docs");
    const Shell shell{"", {}, fixtures(scratch).string()};
    const std::vector<std::string> lines = {"Enter first :2", "Enter second :3", "Sum: 5",
                                            "Prod-uct: 6",
                                            "Gr\xc3\xb6\xc3\x9f"
                                            "e: 2"};
    const std::vector<std::string> typed = {"2", "3"};
    const Allowance page{.trailing_blanks = true};
    const auto changed = [&](std::size_t line, const std::string &text) {
        std::vector<std::string> screen = lines;
        screen[line] = text;
        return screen;
    };
    // The page line after "..." is one that the fixture prints just before.
    std::vector<std::string> nothing_left_out = lines;
    nothing_left_out.insert(nothing_left_out.begin() + 3, "...");
    // The second answer shown before the fixture asks for it.
    const std::vector<std::string> typed_early = {"Enter first :2",
                                                  "3",
                                                  "Enter second :",
                                                  "Sum: 5",
                                                  "Prod-uct: 6",
                                                  "Gr\xc3\xb6\xc3\x9f"
                                                  "e: 2"};
    const struct {
        std::vector<std::string> screen;
        std::vector<std::string> typed;
        Allowance allowance;
        std::string problem; // how the report begins
    } changes[] = {
        {changed(0, "Enter first :4"), typed, page, "line 1 of the example differs"},
        {lines, {"4", "3"}, page, "line 1 of the example differs"},
        {changed(1, "Enter second: 3"), typed, page, "line 2 of the example differs"},
        {changed(3, "Prod-uct: 7"), typed, page, "line 4 of the example differs"},
        // The allowance takes blanks only, and only where a page hides them.
        {changed(2, "Sum: "), typed, page, "line 3 of the example differs"},
        {lines, typed, {}, "line 3 of the example differs"},
        {nothing_left_out, typed, page, "line 4 of the example, \"...\", is not on the screen"},
        {typed_early, typed, page, "line 2 of the example differs"},
        {lines, {"2"}, page, "the command waits for an answer that the document does not record"},
        {lines, {"2", "3", "4"}, page, "the document records answers that no command read"},
    };
    for (const auto &[way, pace] : paces(false)) {
        EXPECT_EQ(problem_of({"fixture", 1, "./asker", lines}, typed, shell, page, pace), "")
            << way;
        for (const auto &change : changes) {
            const std::string problem = problem_of({"fixture", 1, "./asker", change.screen},
                                                   change.typed, shell, change.allowance, pace);
            EXPECT_TRUE(problem.starts_with(change.problem))
                << way << ", " << in_quotes(joined(change.screen), 200) << ": " << problem;
        }
        // A command that reads nothing is reported by what it printed.
        const std::string problem = problem_of(
            {"fixture", 1, "echo '42 is the answer'", {"42 is an answer"}}, {}, shell, page, pace);
        EXPECT_TRUE(problem.starts_with("line 1 of the example differs\n"
                                        "  document: \"42 is an answer\"\n"
                                        "  screen:   \"42 is the answer\""))
            << way << ": " << problem;
    }
}

// The update rewrites the output lines that changed and nothing else: not
// the commands, the typed answers, the prose, the lines that "..." leaves
// out, nor the escapes of a page's lines that stay; the documents then pass.
TEST(Documents, AnUpdateRewritesOnlyTheChangedOutput) {
    const Scratch scratch("docs");
    const Shell shell{"", {}, fixtures(scratch).string()};
    const fs::path markdown = fs::path(scratch.path) / "fixture.md",
                   page = fs::path(scratch.path) / "fixture.1";
    const std::string prose = "# A fixture\n\nIts sum was 4, and a line more: see below.\n\n";
    std::ofstream(markdown) << prose
                            << "<!-- typed: \"2\" \"3\" -->\n\n"
                               "    $ ./asker\n"
                               "    Enter first :2\n"
                               "    Enter second :3\n"
                               "    Sum: 4 \n"
                               "    ...\n\n"
                               "The end.\n";
    const std::string page_head = ".TH FIXTURE 1\n.SH EXAMPLES\nIts sum was 4.\n.PP\n";
    std::ofstream(page) << page_head
                        << ".\\\" typed: \"2\" \"3\"\n"
                           ".EX\n"
                           "$ ./asker\n"
                           "Enter first :2\n"
                           "Enter second :3\n"
                           "Sum: 4\n"
                           "Prod\\-uct: 5\n"
                           "Gr\\[:o]\\[ss]e: 2\n"
                           ".EE\n";
    for (const bool update : {true, false}) {
        Edits edits;
        {
            CaseReport report;
            check_blocks(markdown_blocks(markdown), shell, {}, report, edits, update);
            check_blocks(manual_examples(page), shell, {.trailing_blanks = true}, report, edits,
                         update);
        }
        apply(edits);
    }
    EXPECT_EQ(read_file(markdown), prose + "<!-- typed: \"2\" \"3\" -->\n\n"
                                           "    $ ./asker\n"
                                           "    Enter first :2\n"
                                           "    Enter second :3\n"
                                           "    Sum: 5 \n"
                                           "    ...\n\n"
                                           "The end.\n");
    EXPECT_EQ(read_file(page), page_head + ".\\\" typed: \"2\" \"3\"\n"
                                           ".EX\n"
                                           "$ ./asker\n"
                                           "Enter first :2\n"
                                           "Enter second :3\n"
                                           "Sum: 5\n"
                                           "Prod\\-uct: 6\n"
                                           "Gr\\[:o]\\[ss]e: 2\n"
                                           ".EE\n");
}

// The packages that the README has a new user install are this system's
// own, by their names, and are all there where the suite builds and runs. The
// line is read as CI reads it, lines continued after a backslash included.
TEST(Documents, PrerequisitesAreInstalledPackages) {
    if (!fs::exists("/usr/bin/dpkg-query"))
        GTEST_SKIP() << "no Debian package system here";
    const std::string install = "apt-get update && apt-get install ";
    const RunResult line =
        run("/bin/sh", {DEMOS_SOURCE_DIR "/tests/readme-command", readme, install});
    ASSERT_EQ(line.status, 0) << describe(line);
    ASSERT_TRUE(line.out.starts_with(install)) << line.out;
    std::stringstream packages(line.out.substr(install.size()));
    for (std::string package; packages >> package;) {
        const RunResult r =
            run("/usr/bin/dpkg-query", {"--show", "--showformat=${Status}", package});
        EXPECT_EQ(r.out, "install ok installed") << package << ": " << r.err;
    }
    std::size_t lines = 0;
    for (const Block &block : markdown_blocks(readme))
        lines += block.lines[0].starts_with(install);
    EXPECT_EQ(lines, 1u) << readme << " should install the prerequisites in one line";
}

// Run from a fresh folder of its own, as a reader's shell would be.
fs::path fresh_folder(const Scratch &scratch, const std::string &name) {
    const fs::path dir = fs::path(scratch.path) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

RunResult in_shell(const fs::path &dir, const std::string &script) {
    RunOptions options;
    options.timeout = 120s;
    return run("/bin/sh", {"-c", "cd '" + dir.string() + "' && " + script}, options);
}

// The top of the source tree as the documents' commands find it, with this
// test's build standing for the builds that they name. Behind an emulator,
// the programs that `build/default/bin` holds start the build's own through
// it.
fs::path source_top(const Scratch &scratch) {
    const fs::path top = fresh_folder(scratch, "source");
    for (const fs::directory_entry &entry : fs::directory_iterator(DEMOS_SOURCE_DIR))
        if (entry.path().filename() != "build")
            fs::create_symlink(entry.path(), top / entry.path().filename());
    fs::create_directory(top / "build");
    fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/test");
    if (!emulated()) {
        fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/default");
        return top;
    }
    const fs::path build = top / "build/default";
    fs::create_directory(build);
    for (const fs::directory_entry &entry : fs::directory_iterator(DEMOS_BUILD_DIR))
        if (entry.path().filename() != "bin")
            fs::create_symlink(entry.path(), build / entry.path().filename());
    fs::create_directory_symlink(
        program_folder(split(DEMOS_PROGRAMS), (fs::path(scratch.path) / "bin").string()),
        build / "bin");
    return top;
}

// The README's first runs, as a reader runs them after the build: in the top
// folder, once the README's own line has told the shell where the programs
// are.
TEST(Documents, ReadmeExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    const RunResult setup =
        run("/bin/sh", {DEMOS_SOURCE_DIR "/tests/readme-command", readme, "export PATH="});
    ASSERT_EQ(setup.status, 0) << describe(setup);
    const Shell shell{
        "", {}, source_top(scratch).string(), setup.out.substr(0, setup.out.find('\n'))};
    std::vector<std::string> not_run = split(DEMOS_PROGRAMS); // the README shows a run of each
    for (const std::string &command :
         examples_come_out_as_shown(readme, shell, readme_other_blocks))
        std::erase_if(not_run, [&](const std::string &program) { return runs(command, program); });
    for (const std::string &program : not_run)
        ADD_FAILURE() << readme << " shows no run of " << program;
}

// The guide's examples run in the top folder, where they build a program
// by hand.
TEST(Documents, GuideExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    // Each part of the guide's excerpt of a dialogue, up to a blank line,
    // stands in the file as the guide shows it.
    const std::string dialogue = read_file(DEMOS_SOURCE_DIR "/calendar/monthlen.dialogue");
    for (const Block &block : markdown_blocks(guide)) {
        if (!block.lines[0].starts_with("text ask_month "))
            continue;
        std::vector<std::string> part;
        for (std::size_t i = 0; i <= block.lines.size(); ++i) {
            if (i < block.lines.size() && !block.lines[i].empty()) {
                part.push_back(block.lines[i]);
                continue;
            }
            EXPECT_NE(dialogue.find(joined(part)), std::string::npos)
                << guide << ":" << block.numbers[0] << ": " << in_quotes(joined(part))
                << " is not in calendar/monthlen.dialogue";
            part.clear();
        }
    }
    examples_come_out_as_shown(guide, {"", {}, source_top(scratch).string()}, guide_other_blocks);
}

// Each way that the guide gives to run some of the tests selects tests that
// there are: a pattern that no longer names one would run nothing, and pass.
TEST(Documents, GuideSelectsTestsThatThereAre) {
    const Scratch scratch("docs");
    const fs::path top = source_top(scratch);
    const std::string start = "ctest --test-dir build/test ";
    std::size_t selections = 0;
    for (const Block &block : markdown_blocks(guide)) {
        for (const std::string &line : block.lines) {
            if (!line.starts_with(start))
                continue;
            ++selections;
            // Listed, not run: this test is among them.
            const RunResult r = in_shell(top, line + " -N");
            EXPECT_EQ(r.status, 0) << line << ": " << describe(r);
            EXPECT_TRUE(std::regex_search(r.out, std::regex("\nTotal Tests: [1-9]")))
                << line << " selects no test:\n"
                << r.out;
        }
    }
    EXPECT_GT(selections, 0u) << guide << " shows no way to run some of the tests";
}

// A prefix of one's own, installed into and told to the shell as the README
// shows: the programs are then found by name, and their pages by man.
TEST(Documents, OwnPrefixServesProgramsAndPages) {
    if (!fs::exists("/usr/bin/man"))
        GTEST_SKIP() << "man is not installed";
    const Scratch scratch("docs");
    const fs::path top = source_top(scratch), home = fresh_folder(scratch, "home");
    std::string install;
    for (const Block &block : markdown_blocks(readme))
        if (block.lines[0].starts_with("cmake --install build/default --prefix ~/"))
            install = joined(block.lines);
    ASSERT_NE(install, "") << readme << " shows no install under a prefix of one's own";
    RunOptions options;
    options.timeout = 120s;
    const RunResult r = run("/usr/bin/env",
                            {"HOME=" + home.string(), "/bin/sh", "-c",
                             "set -e; cd '" + top.string() + "'; {\n" + install +
                                 "} >/dev/null; command -v daycalc; man -w daycalc Rectangular"},
                            options);
    EXPECT_EQ(r.status, 0) << describe(r);
    const std::string prefix = (home / "demos").string();
    EXPECT_EQ(r.out, prefix + "/bin/daycalc\n" + prefix + "/share/man/man1/daycalc.1\n" + prefix +
                         "/share/man/man3/Rectangular.3\n")
        << install;
}

// The blocks of the sections on the module, in the README and in the guide.
std::vector<Block> module_blocks() {
    std::vector<Block> blocks;
    for (const std::string &document : {readme, guide})
        for (const Block &block : markdown_blocks(document))
            if (block.section == module_section)
                blocks.push_back(block);
    return blocks;
}

// The module's examples, as far as the build machine runs them: the page's
// program built with pkg-config, and the README's program built in each of
// the ways that the README and the guide show.
TEST(Documents, ModuleExamplesBuildAndAnswerAsShown) {
#ifdef DEMOS_CROSS
    GTEST_SKIP() << "the module of a cross build does not link into the build machine's programs";
#endif
    const fs::path lib = CMAKE_INSTALL_LIBDIR;
    if (lib.is_absolute() || fs::path(CMAKE_INSTALL_INCLUDEDIR).is_absolute())
        GTEST_SKIP() << "the module's folders are absolute paths in this build, where no test "
                        "installs it";
    // Installed into a staging folder (DESTDIR), so that no folder given as an
    // absolute path is the machine's own, then moved into place.
    const Scratch scratch("docs");
    const fs::path prefix = fresh_folder(scratch, "prefix"), stage = fresh_folder(scratch, "stage");
    const RunResult install =
        run("/usr/bin/env", {"DESTDIR=" + stage.string(), CMAKE_COMMAND, "--install",
                             DEMOS_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << describe(install);
    std::error_code placing;
    fs::rename(stage / prefix.relative_path(), prefix, placing);
    ASSERT_FALSE(placing) << "nothing was installed under " << prefix << ": " << placing.message();
    const std::string pkg_config_path = "PKG_CONFIG_PATH=" + (prefix / lib / "pkgconfig").string();

    Edits edits;
    CaseReport report;
    for (const std::string &page : split(DEMOS_MANPAGES)) {
        if (!is_module_page(page))
            continue;
        const Shell shell{"", {pkg_config_path}, fresh_folder(scratch, "page").string()};
        check_blocks(manual_examples(page), shell, {.trailing_blanks = true}, report, edits);
    }
    // The README's program runs once built, and reads nothing.
    const auto check = [&](const Example &example, const fs::path &dir, const std::string &what) {
        std::deque<std::string> none;
        const std::string problem =
            check_example(example, {"", {}, dir.string()}, {}, {}, none, edits, updating());
        report.check(::testing::AssertionResult(problem.empty()) << problem,
                     what + example.where() + ": $ " + example.command);
    };

    // The README's program, shown by cat, is written into the folder that
    // stands for the top of the source tree, where its commands name the
    // folders of a build of the default preset.
    const fs::path top = fresh_folder(scratch, "top");
    fs::create_directories(top / "build");
    fs::create_directory_symlink(DEMOS_SOURCE_DIR "/modularize", top / "modularize");
    fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/default");
    std::vector<Block> blocks;
    std::vector<Example> answers; // what the program shows, however it was built
    for (const Block &block : module_blocks()) {
        blocks.push_back(block);
        for (const Example &example : examples_in(block)) {
            if (example.command.starts_with("cat "))
                check(example, top, "");
            else
                answers.push_back(example);
        }
    }
    const fs::path source = top / "triangle.c";
    ASSERT_TRUE(fs::exists(source)) << readme << " shows no triangle.c";
    ASSERT_FALSE(answers.empty()) << readme << " shows no run of the program";

    // Builds the program with `script` in `dir` and runs it as the README does.
    const auto expect_built = [&](const fs::path &dir, const std::string &script,
                                  const std::string &what) {
        if (dir != top)
            fs::copy_file(source, dir / "triangle.c");
        const RunResult built = in_shell(dir, script);
        ASSERT_EQ(built.status, 0) << what << ": " << describe(built) << built.out;
        for (const Example &example : answers)
            check(example, dir, what + ", then ");
    };

    // The bare object and the static library need what instruments them.
#ifdef DEMOS_SANITIZE
    const std::string sanitizers = " -fsanitize=address,undefined";
#else
    const std::string sanitizers;
#endif
    for (const Block &block : blocks) {
        const std::string &first = block.lines[0];
        const std::string where = block.file + ":" + std::to_string(block.numbers[0]);
        if (first.starts_with("#include <rectang.h>")) {
            const fs::path dir = fresh_folder(scratch, "prototype");
            std::ofstream(dir / "prototype.c")
                << joined(block.lines) << "int main(void) { return Rectangular(3, 4, 5) != 1; }\n";
            const std::string include = " -I" DEMOS_SOURCE_DIR "/modularize/include";
            for (const char *compiler : {"cc -std=c99", "c++ -x c++"}) {
                const RunResult r =
                    in_shell(dir, std::string(compiler) + " -fsyntax-only -Wall -Wextra -Werror" +
                                      include + " prototype.c");
                EXPECT_EQ(r.status, 0) << where << ", " << compiler << ": " << r.err;
            }
        } else if (first.starts_with("cc -Imodularize/include ")) {
            for (const std::string &command : block.lines) {
                fs::remove(top / "triangle");
                expect_built(top, command + sanitizers, where + ": " + command);
            }
        } else if (first.starts_with("find_package(rectang ")) {
            const fs::path dir = fresh_folder(scratch, "find_package");
            std::ofstream(dir / "CMakeLists.txt")
                << "cmake_minimum_required(VERSION 3.25)\nproject(triangle LANGUAGES C)\n"
                   "add_executable(triangle triangle.c)\n"
                << joined(block.lines);
            // The package's folder named where CMake may not look, as the guide says.
            const std::string package_dir =
                lib == "lib" || lib.string().starts_with("lib/")
                    ? ""
                    : " -Drectang_DIR='" + (prefix / lib / "cmake/rectang").string() + "'";
            expect_built(dir,
                         "'" CMAKE_COMMAND "' -S . -B build -DCMAKE_PREFIX_PATH='" +
                             prefix.string() + "'" + package_dir +
                             " >/dev/null && '" CMAKE_COMMAND
                             "' --build build >/dev/null && cp build/triangle .",
                         where);
        } else if (first.starts_with("export PKG_CONFIG_PATH=PREFIX/")) {
            const std::string script = std::regex_replace(
                std::regex_replace(joined(block.lines), std::regex("LIBDIR"), lib.string()),
                std::regex("PREFIX"), prefix.string());
            expect_built(fresh_folder(scratch, "pkg-config"), script, where);
        }
    }
    apply(edits);
}

} // namespace
