#include "play.h"

#include "child.h"
#include "compare.h"
#include "run.h"
#include "terminal.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

Shell programs_shell(const std::string &scratch) {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(DEMOS_BIN_DIR))
        names.push_back(entry.path().filename().string());
    return {program_folder(names, scratch), {}, ""};
}

std::string way_name(Way way) {
    return way == Way::pipe       ? "through a pipe"
           : way == Way::terminal ? "on a terminal"
                                  : "on a terminal, paced";
}

namespace {

// The words that start `command` with /usr/bin/env in the shell.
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
    // Named sh, the shell begins each complaint of its own, as about a command
    // that it does not find, "sh: " and the line: "sh: 1: dayclac: not found".
    words.insert(words.end(), {"/bin/sh", "-c", script, "sh"});
    return words;
}

// The shell's first complaint on a screen, such as "sh: 1: dayclac: not
// found", or "": the command did not run as written, whatever the status of
// the pipeline, which is its last command's.
std::string shell_complaint(const std::string &screen) {
    static const std::regex complaint("(^|\n)(sh: (line )?[0-9]+: [^\n]*)");
    std::smatch m;
    return std::regex_search(screen, m, complaint) ? m[2].str() : "";
}

// Every `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const std::regex &colour_sequence() {
    static const std::regex colour("\x1b\\[[0-9;]*m");
    return colour;
}

std::string without_colours(const std::string &text) {
    return std::regex_replace(text, colour_sequence(), "");
}

// A line of the run with each character that `written` names written as the
// program writes it; a "..." stands for lines and stays.
std::string as_written(const std::string &line, const std::vector<Written> &written) {
    if (line == "...")
        return line;
    std::string bytes = line;
    for (const Written &w : written)
        bytes = replaced(bytes, w.shown, w.bytes);
    return bytes;
}

// A colour sequence by its name, as a report shows it: "<red>", "<reset>".
std::string named_colours(const std::string &text) {
    static const char *const names[] = {"black", "red",     "green", "yellow",
                                        "blue",  "magenta", "cyan",  "white"};
    std::string named;
    std::size_t from = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), colour_sequence()), end; it != end;
         ++it) {
        const std::string code = it->str().substr(2, it->str().size() - 3);
        named += text.substr(from, static_cast<std::size_t>(it->position()) - from);
        if (code == "0" || code.empty())
            named += "<reset>";
        else if (code.size() == 2 && code[0] == '3' && code[1] >= '0' && code[1] <= '7')
            named += std::string("<") + names[code[1] - '0'] + ">";
        else
            named += "<colour " + code + ">";
        from = static_cast<std::size_t>(it->position() + it->length());
    }
    return named + text.substr(from);
}

// A line quoted for a report, its colours by name.
std::string shown_line(const std::string &line) {
    return in_quotes(named_colours(line), 100);
}

// The end of a screen, its last few lines quoted, for a command that did not
// end as it should.
std::string screen_end(const std::string &screen) {
    if (screen.empty())
        return "\n  (the screen is empty)";
    std::vector<std::string> lines = split(screen, '\n');
    if (screen.back() == '\n')
        lines.push_back("");
    const std::size_t shown = std::min<std::size_t>(lines.size(), 4);
    std::string text = "\n  the screen ends (" + std::to_string(screen.size()) + " bytes):";
    for (std::size_t i = lines.size() - shown; i < lines.size(); ++i)
        text += "\n    " + shown_line(lines[i]);
    return text;
}

bool same_line(const std::string &expected, const std::string &screen, Allowance allowance) {
    if (expected == screen)
        return true;
    return allowance.trailing_blanks && screen.starts_with(expected) &&
           screen.find_first_not_of(' ', expected.size()) == std::string::npos;
}

// How the lines that a run shows line up with the lines of the screen: a
// line kept, one that stands for others ("..."), one that reads otherwise,
// one too many, one missing.
struct Step {
    enum Kind { keep, leave_out, change, drop, add } kind;
    std::size_t shown; // the run's line (keep, leave_out, change, drop)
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
// run can show.
bool screen_lines(const std::string &screen, std::vector<std::string> &lines) {
    lines = split(screen, '\n');
    return screen.empty() || screen.back() == '\n';
}

// A stretch of each of two lines that differ, from a little before the
// first byte where they part, quoted.
std::pair<std::string, std::string> around(const std::string &expected, const std::string &screen) {
    const auto parted =
        std::mismatch(expected.begin(), expected.end(), screen.begin(), screen.end());
    const auto at = static_cast<std::size_t>(parted.first - expected.begin());
    const std::size_t from = at_character(expected, at > 30 ? at - 30 : 0);
    const auto cut = [&](const std::string &line) {
        const std::string quoted = in_quotes(line.substr(std::min(from, line.size())), 80);
        return from > 0 ? ".." + quoted : quoted;
    };
    return {cut(expected), cut(screen)};
}

// Two lines that differ, as a report shows them: as a person sees them, or,
// where they differ only there, with their colours by name.
std::string two_lines(const std::string &expected, const std::string &screen) {
    const std::string plain_expected = without_colours(expected),
                      plain_screen = without_colours(screen);
    const bool plain = plain_expected != plain_screen;
    const auto [shown_expected, shown_screen] =
        plain ? around(plain_expected, plain_screen)
              : around(named_colours(expected), named_colours(screen));
    return (plain ? "" : " in its colours alone") + std::string("\n  expected: ") + shown_expected +
           "\n  screen:   " + shown_screen;
}

// "" where the screen shows the command's lines, else where they part first:
// a few lines, however long the run.
std::string difference(const std::vector<std::string> &expected, const std::string &screen,
                       Allowance allowance, bool stopped) {
    std::vector<std::string> lines;
    const bool whole = screen_lines(screen, lines);
    const std::string counts = "\n  the run shows " + std::to_string(expected.size()) +
                               " lines, the screen " + std::to_string(lines.size()) +
                               (stopped ? " when it was stopped there" : "");
    for (const Step &step : line_up(expected, lines, allowance)) {
        const std::string at = "line " + std::to_string(step.shown + 1);
        if (step.kind == Step::change)
            return at + " differs" + two_lines(expected[step.shown], lines[step.first]) + counts;
        if (step.kind == Step::drop)
            return at + ", " + shown_line(expected[step.shown]) + ", is not on the screen" + counts;
        if (step.kind == Step::add)
            return "the screen shows " + shown_line(lines[step.first]) + " where the run " +
                   (step.shown < expected.size()
                        ? "goes on with " + shown_line(expected[step.shown])
                        : "ends") +
                   counts;
    }
    if (!whole)
        return "the screen's last line has no line end: " + shown_line(lines.back());
    return "";
}

std::string signal_name(int signal) {
    const char *name = sigabbrev_np(signal);
    return "signal " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : "");
}

std::string in_seconds(std::chrono::milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

// What stands between a command's end and its screen: "" where it ended as
// the run shows, else how it did not.
std::string ending(const Played &p, int status, const Limits &limits) {
    if (p.overflowed)
        return "printed more than " + std::to_string(limits.output) +
               " bytes, where it is stopped" + screen_end(p.screen);
    if (p.hung)
        return "neither ended nor waited for input within " + in_seconds(p.took) +
               screen_end(p.screen);
    if (p.waits)
        return "waits for input after the last answer that the run types" + screen_end(p.screen);
    if (p.signal != 0 && p.status != status)
        return "was killed by " + signal_name(p.signal) + screen_end(p.screen);
    if (p.status == 127 || p.status == 126)
        return std::string("was ") + (p.status == 127 ? "not found" : "not executable") +
               " (status " + std::to_string(p.status) + ")" + screen_end(p.screen + p.errors);
    if (const std::string complaint = shell_complaint(p.screen + "\n" + p.errors);
        !complaint.empty())
        return "did not run as written: " + in_quotes(complaint, 120);
    if (!p.errors.empty())
        return "wrote on standard error: " + in_quotes(p.errors, 200);
    return "";
}

// A command of the run, played: the answers that it reads are taken from
// the front of `answers`.
Played play_command(const Command &c, std::deque<Answer> &answers, const Shell &shell, Way way,
                    const std::vector<std::string> &expected, bool exact, const Limits &limits,
                    bool to_the_end) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = std::min(limits.deadline, start + limits.command);
    const std::vector<std::string> words = shell_words(shell, c.command);
    std::unique_ptr<Session> session;
    Piped *piped = nullptr;
    if (way == Way::pipe) {
        auto pipes = std::make_unique<Piped>("/usr/bin/env", Piped::Options{words, {}});
        piped = pipes.get();
        session = std::move(pipes);
    } else {
        TerminalOptions options;
        if (way == Way::paced)
            options.pause_at_line_ends = 30ms;
        session = std::make_unique<Terminal>("/usr/bin/env", words, options);
    }
    session->limit_screen(limits.output);
    // Through a pipe, what a terminal would show: the output, and each answer
    // where the command waited for it.
    std::vector<std::pair<std::size_t, std::string>> echoes;
    const auto seen = [&] {
        if (!piped)
            return without_cr(session->screen());
        std::string text = session->screen();
        for (auto it = echoes.rbegin(); it != echoes.rend(); ++it)
            text.insert(it->first, it->second);
        return text;
    };
    std::string expected_text;
    for (const std::string &line : expected)
        expected_text += line + "\n";

    Played p;
    bool ended = false;
    for (;;) {
        const auto left = time_left(deadline);
        if (left.count() <= 0 || !session->wait_until_reading(left)) {
            ended = !session->overflowed() && time_left(deadline).count() > 0;
            p.hung = !ended && !session->overflowed();
            break;
        }
        if (answers.empty()) {
            p.waits = true;
            break;
        }
        // A screen that has parted from the run can only grow apart.
        if (exact && !to_the_end && !expected_text.starts_with(seen())) {
            p.stopped = true;
            break;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.end_of_input && piped) {
            piped->close_input();
        } else if (answer.end_of_input) {
            session->type("\x04");
        } else {
            if (piped)
                echoes.push_back({session->screen().size(), answer.text + "\n"});
            session->type(answer.text + "\n");
        }
    }
    if (!ended)
        session->drain();
    p.status = session->finish(ended ? time_left(deadline) : 0ms);
    // A shell tells of a command killed by a signal by the status 128 and
    // the signal's number, as a shell of the user's would show it.
    p.signal = session->end_signal();
    if (p.signal != 0)
        p.status = 128 + p.signal;
    else if (p.status > 128 && p.status <= 128 + SIGRTMAX)
        p.signal = p.status - 128;
    p.hung = p.hung || (ended && session->timed_out() && !session->overflowed());
    p.overflowed = session->overflowed();
    if (piped)
        p.errors = piped->errors();
    p.screen = seen();
    p.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return p;
}

} // namespace

Outcome play(const Transcript &r, const Shell &shell, Way way, Allowance allowance,
             const Limits &limits) {
    const bool to_the_end = limits.to_the_end;
    Outcome outcome;
    std::deque<Answer> answers(r.typed.begin(), r.typed.end());
    for (const Command &c : r.commands) {
        std::vector<std::string> expected;
        for (const std::string &line : c.screen)
            expected.push_back(as_written(line, r.written));
        const bool exact = !allowance.trailing_blanks && !allowance.colours &&
                           std::find(expected.begin(), expected.end(), "...") == expected.end();
        Played p = play_command(c, answers, shell, way, expected, exact, limits, to_the_end);
        if (allowance.colours && r.written.empty())
            p.screen = without_colours(p.screen);
        std::string problem = ending(p, c.status, limits);
        if (problem.empty())
            problem = difference(expected, p.screen, allowance, p.stopped);
        if (problem.empty() && p.status != c.status)
            problem = "ended with status " + std::to_string(p.status) + ", where the run shows " +
                      (c.status == 0 ? "none" : "[" + std::to_string(c.status) + "]");
        outcome.commands.push_back(p);
        if (!problem.empty() && outcome.problem.empty())
            outcome.problem = "$ " + c.command + ": " + problem;
        const bool ended_badly = p.hung || p.waits || p.overflowed;
        if (!outcome.problem.empty() && (ended_badly || !to_the_end))
            return outcome;
    }
    if (!answers.empty() && outcome.problem.empty())
        outcome.problem =
            "the run types answers that no command read, from " +
            (answers.front().end_of_input ? std::string("^D") : in_quotes(answers.front().text));
    return outcome;
}

namespace {

// A problem without the lengths of the screens, which differ between ways
// that see the same fault.
std::string without_lengths(const std::string &problem) {
    std::string text;
    for (const std::string &line : split(problem, '\n'))
        if (!line.starts_with("  the run shows "))
            text += line + "\n";
    return text;
}

} // namespace

bool same_fault(const std::string &problem, const std::string &other) {
    return without_lengths(problem) == without_lengths(other);
}

std::vector<Finding> play_each_way(const Transcript &r, const Shell &shell,
                                   const std::vector<Way> &ways, Allowance allowance,
                                   const Limits &limits) {
    std::vector<Finding> found;
    for (const Way way : ways) {
        const Outcome outcome = play(r, shell, way, allowance, limits);
        if (outcome.problem.empty())
            continue;
        const bool hung = std::any_of(outcome.commands.begin(), outcome.commands.end(),
                                      [](const Played &p) { return p.hung; });
        const auto same = std::find_if(found.begin(), found.end(), [&](const Finding &f) {
            return same_fault(f.problem, outcome.problem);
        });
        if (same != found.end())
            same->ways += " and " + way_name(way);
        else
            found.push_back({way_name(way), outcome.problem, hung});
        if (hung)
            break;
    }
    return found;
}

void report_findings(CaseReport &report, const std::string &name,
                     const std::vector<Finding> &found) {
    if (found.empty())
        report.check(::testing::AssertionSuccess(), name);
    for (const Finding &f : found)
        report.check(::testing::AssertionFailure() << f.problem, name + ", " + f.ways);
}

namespace {

// A line as the run's file writes it.
bool written_line(const Transcript &r, const std::string &text, std::string &line,
                  std::string &problem) {
    if (r.form == Form::roff)
        return roff_line(text, line, problem);
    line = text.empty() ? "" : r.indent + text;
    return true;
}

std::string status_line(const Transcript &r, int status) {
    const std::string line = "[" + std::to_string(status) + "]";
    return r.form == Form::roff ? ".\\\" " + line : r.indent + line;
}

} // namespace

std::string rewrite(const Transcript &r, const Outcome &outcome, Allowance allowance,
                    Edits &edits) {
    if (outcome.commands.size() < r.commands.size())
        return "its commands did not all run: " + outcome.problem;
    const std::vector<std::string> source = split(read_file(r.file), '\n');
    Edits mine;
    for (std::size_t k = 0; k < r.commands.size(); ++k) {
        const Command &c = r.commands[k];
        const Played &p = outcome.commands[k];
        const std::string at = "$ " + c.command + ": ";
        // No status is shown as -1: any signal is refused.
        if (const std::string why = ending(p, -1, {}); !why.empty())
            return at + why;
        std::vector<std::string> lines;
        if (!screen_lines(p.screen, lines))
            return at + "the screen's last line has no line end, which no run can show";
        for (std::string &line : lines) {
            for (const Written &w : r.written)
                line = replaced(line, w.bytes, w.shown);
            if (line.find('\x1b') != std::string::npos)
                return at + "the screen shows a colour that no note `written` names: " +
                       shown_line(line);
        }
        for (std::size_t i = 0; i < c.numbers.size(); ++i)
            if (c.numbers[i] != c.line + 1 + i)
                return at + "a line of the file inside the run's screen that the screen does "
                            "not show";
        Edit edit{c.line + 1, c.numbers.size() + (c.status_line ? 1 : 0), {}};
        for (const Step &step : line_up(c.screen, lines, allowance)) {
            if (step.kind == Step::keep || step.kind == Step::leave_out) {
                edit.lines.push_back(source[c.numbers[step.shown] - 1]);
            } else if (step.kind == Step::change || step.kind == Step::add) {
                std::string line, problem;
                if (!written_line(r, lines[step.first], line, problem))
                    return at + problem;
                edit.lines.push_back(line);
            }
        }
        if (c.status_line != 0 && p.status == c.status)
            edit.lines.push_back(source[c.status_line - 1]);
        else if (p.status != 0)
            edit.lines.push_back(status_line(r, p.status));
        const auto from = source.begin() + static_cast<std::ptrdiff_t>(edit.first - 1);
        if (!std::equal(edit.lines.begin(), edit.lines.end(), from,
                        from + static_cast<std::ptrdiff_t>(edit.count)))
            mine[r.file][edit.first] = edit;
    }
    for (const auto &[file, rewrites] : mine) {
        for (const auto &[first, edit] : rewrites) {
            const auto found = edits[file].find(first);
            if (found != edits[file].end() && found->second.lines != edit.lines)
                return "two runs of these lines show them otherwise, as two programs may that "
                       "share them";
        }
    }
    for (const auto &[file, rewrites] : mine)
        edits[file].insert(rewrites.begin(), rewrites.end());
    return "";
}

namespace {

// The file's lines with the rewrites made, the last lines first, so that each
// rewrite finds its lines where they were.
std::string rewritten(const std::string &file, const std::map<std::size_t, Edit> &rewrites) {
    std::vector<std::string> lines = split(read_file(file), '\n');
    for (auto it = rewrites.rbegin(); it != rewrites.rend(); ++it) {
        const Edit &edit = it->second;
        const auto at = lines.begin() + static_cast<std::ptrdiff_t>(edit.first - 1);
        lines.erase(at, at + static_cast<std::ptrdiff_t>(edit.count));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(edit.first - 1),
                     edit.lines.begin(), edit.lines.end());
    }
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

} // namespace

void apply(const Edits &edits) {
    for (const auto &[file, rewrites] : edits) {
        if (rewrites.empty())
            continue;
        const std::string text = rewritten(file, rewrites);
        std::ofstream(file, std::ios::binary) << text;
    }
}

bool updating() {
    const char *folder = std::getenv("DEMOS_UPDATE");
    return folder != nullptr && *folder != '\0';
}

void bring_up_to_date(const Transcript &r, const Shell &shell, Allowance allowance,
                      Update &update) {
    const std::string reason = rewrite(
        r, play(r, shell, Way::terminal, allowance, {.to_the_end = true}), allowance, update.edits);
    if (!reason.empty())
        update.refused.push_back(r.name() + ": " + reason);
}

void propose(const Update &update) {
    if (!updating())
        return;
    const fs::path folder = std::getenv("DEMOS_UPDATE");
    fs::create_directories(folder);
    if (!update.refused.empty()) {
        std::ofstream lines(folder / "refused", std::ios::app);
        for (const std::string &reason : update.refused)
            lines << reason << "\n";
    }
    // Every rewrite of this process so far, each file written whole anew.
    static Edits all;
    for (const auto &[file, rewrites] : update.edits)
        for (const auto &[first, edit] : rewrites)
            all[file][first] = edit;
    const std::string process = std::to_string(getpid());
    std::ofstream manifest(folder / (process + ".manifest"), std::ios::trunc);
    std::size_t n = 0;
    for (const auto &[file, rewrites] : all) {
        if (rewrites.empty())
            continue;
        const std::string name = process + "-" + std::to_string(++n) + ".new";
        const std::string text = rewritten(file, rewrites);
        std::ofstream(folder / name, std::ios::binary) << text;
        manifest << name << "\t" << file << "\n";
    }
}

} // namespace testsupport
