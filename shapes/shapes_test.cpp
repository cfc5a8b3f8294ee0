#include "common/streams.h"
#include "compare.h"
#include "expected.h"
#include "procfs.h"
#include "run.h"
#include "stress.h"
#include "terminal.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

const std::string &text(const std::string &name) {
    return dialogue("shapes").text(name);
}

std::string ask_shape() {
    return text("ask_shape");
}
std::string ask_size() {
    return text("ask_size");
}
std::string ask_color() {
    return text("ask_color");
}
std::string question() {
    return text("question");
}
std::string goodbye() {
    return text("goodbye");
}

// The colour sequences by their codes, and the empty colour that a first pass
// without a colour of its own draws in.
const std::vector<std::string> &colors() {
    return dialogue("shapes").list("colors");
}
std::string red() {
    return colors().at(0);
}
std::string green() {
    return colors().at(1);
}
std::string yellow() {
    return colors().at(2);
}
const std::string none;

// The colour that a colour answer chooses, where it names one; else the
// colour of the pass before, here none.
std::string chosen(int answer) {
    const auto code = static_cast<std::size_t>(answer);
    return answer >= 0 && code < colors().size() ? colors()[code] : none;
}

// One pass as it arrives through a pipe: the three prompts, the figure, the
// question.
std::string pass(const std::string &figure) {
    return ask_shape() + ask_size() + ask_color() + figure + question();
}

std::string star(const std::string &color) {
    return color + "*" + text("reset");
}

// Rows drawn as '*' and ' ', in the given colour.
std::string rows(const std::vector<std::string> &pattern, const std::string &color) {
    std::string out;
    for (const std::string &row : pattern) {
        for (char cell : row)
            out += cell == '*' ? star(color) : " ";
        out += '\n';
    }
    return out;
}

// A cell's distance from the centre of a figure of half size r, with the
// ring test's own arithmetic.
double distance(long long row, long long col, double r) {
    const double dc = static_cast<double>(col) - r, dr = static_cast<double>(row) - r;
    return std::sqrt(dc * dc + dr * dr);
}

// The ring's rule for a cell at distance d, in its two comparisons: a cell
// of the ring lies beyond the inner edge and within the outer one.
bool beyond_inner_edge(double d, double r) {
    return d > r - 0.5;
}
bool within_outer_edge(double d, double r) {
    return d < r + 0.5;
}

// The straightforward painter, cell by cell, with the ring test's own
// arithmetic: the figure's cells, '*', ' ' and '\n', in the order in which
// the program must print them, however it gets there.
std::string cells(int shape, int size) {
    std::string out;
    const double r = size / 2.0;
    for (int row = 0; row <= r + r; ++row) {
        // Other shapes draw rows without cells.
        for (int col = 0; (shape == 0 || shape == 1) && col <= r + r; ++col) {
            if (shape == 0) {
                const double d = distance(row, col, r);
                out += beyond_inner_edge(d, r) && within_outer_edge(d, r) ? '*' : ' ';
            } else if (shape == 1) {
                out += '*';
            }
        }
        out += '\n';
    }
    return out;
}

// The cells as printed: every asterisk in the colour.
std::string render(const std::string &figure, const std::string &color) {
    std::string out;
    const std::string cell = star(color);
    for (char c : figure) {
        if (c == '*')
            out += cell;
        else
            out += c;
    }
    return out;
}

// What the program must print for a figure.
std::string reference(int shape, int size, const std::string &color) {
    return render(cells(shape, size), color);
}

std::string answers(int shape, int size, int color) {
    return std::to_string(shape) + " " + std::to_string(size) + " " + std::to_string(color) + "\n";
}

TEST(Shapes, WorkedRingsByteForByte) {
    RunResult r = run_with_input("shapes", "0\n4\n0\nn\n0\n5\n1\nq\n");
    const std::string size4 = rows({" *** ", "*   *", "*   *", "*   *", " *** "}, red());
    const std::string size5 =
        rows({" **** ", "**  **", "*    *", "*    *", "**  **", " **** "}, green());
    EXPECT_TRUE(ran_as(r, pass(size4) + pass(size5) + goodbye()));
}

TEST(Shapes, SmallFiguresAndOddAnswers) {
    const struct {
        std::string input;
        std::string out;
    } cases[] = {
        {"0 0 0\n", pass(star(red()) + "\n") + goodbye()},
        {"1 0 2\n", pass(star(yellow()) + "\n") + goodbye()},
        {"0 1 0\n", pass(rows({"**", "**"}, red())) + goodbye()},
        {"0 2 1\n", pass(rows({"***", "* *", "***"}, green())) + goodbye()},
        {"0 3 2\n", pass(rows({" ** ", "*  *", "*  *", " ** "}, yellow())) + goodbye()},
        {"1 3 1\n", pass(rows({"****", "****", "****", "****"}, green())) + goodbye()},
        {"+1\n\n +2\n-0\n", pass(rows({"***", "***", "***"}, red())) + goodbye()},
        // Shape codes other than 0 and 1 draw empty lines; negative sizes nothing.
        {"7 3 0\n", pass("\n\n\n\n") + goodbye()},
        {"-1 0 0\n", pass("\n") + goodbye()},
        {"1 -3 0\n", pass("") + goodbye()},
        {"1 -1 0\n", pass("") + goodbye()},
        {"1 -2147483648 0\n", pass("") + goodbye()},
        {"1 2147483648 0\n", pass("") + goodbye()},
        {"1 4294967295 0\n", pass("") + goodbye()},
        {"1 4294967294 0\n", pass("") + goodbye()},
        // No colour chosen yet: the asterisk carries only the reset.
        {"1 1 9\n", pass(rows({"**", "**"}, none)) + goodbye()},
        {"1 1 -1\n", pass(rows({"**", "**"}, none)) + goodbye()},
        // Scans that fail keep the last answer; the first pass has -1.
        {"", pass("") + goodbye()},
        {"x\n", pass("") + goodbye()},
        // The size answer stands for the colour answer too.
        {"0 3", pass(rows({" ** ", "*  *", "*  *", " ** "}, chosen(3))) + goodbye()},
        {"1 x 0\n", pass(rows({"**", "**"}, green())) + goodbye()},
        {"1 3 1\nn\n0 9\n", pass(rows({"****", "****", "****", "****"}, green())) +
                                pass(reference(0, 9, green())) + goodbye()},
        // A sign without digits fails its scan but is used up by it.
        {"1\n+\n2\n", pass(rows({"**", "**"}, yellow())) + goodbye()},
        {"-\n3\n0\n", pass("\n\n\n\n") + goodbye()},
        // Numbers that their conversion cannot hold arrive as -1, never
        // wrapped round to an ordinary answer.
        {"4294967297 2 0\n", pass("\n\n\n") + goodbye()},
        {"-4294967295 2 0\n", pass("\n\n\n") + goodbye()},
        {"1 -2147483649 0\n", pass("") + goodbye()},
        {"1 4294967296 0\n", pass("") + goodbye()},
        {"1 -4294967295 0\n", pass("") + goodbye()},
        {"1 99999999999999999999999 0\n", pass("") + goodbye()},
        {"1 -18446744073709551615 0\n", pass("") + goodbye()},
        {"18446744073709551617 2 0\n", pass("\n\n\n") + goodbye()},
        {"1 1 4294967296\n", pass(rows({"**", "**"}, none)) + goodbye()},
        {"1 1 4294967298\n", pass(rows({"**", "**"}, none)) + goodbye()},
        {"1 1 -4294967295\n", pass(rows({"**", "**"}, none)) + goodbye()},
        // The colour stays in force until an answer of 0, 1 or 2 changes it.
        {"1 1 1\nn\n1 0 9\nn\n0 0 2\nq\n", pass(rows({"**", "**"}, green())) +
                                               pass(rows({"*"}, green())) +
                                               pass(rows({"*"}, yellow())) + goodbye()},
        // Letters after the n: every scan of the next pass fails on them, so
        // shape, size and colour all take the previous colour answer.
        {"1 2 0\nnext\n",
         pass(rows({"***", "***", "***"}, red())) + pass(star(red()) + "\n") + goodbye()},
        {"1 1 2\nnx\nq\n", pass(rows({"**", "**"}, yellow())) + pass("\n\n\n") + goodbye()},
        {"1 1 2\nn 0 1 0\nq\n",
         pass(rows({"**", "**"}, yellow())) + pass(rows({"**", "**"}, red())) + goodbye()},
        // The rest of the figure's line is dropped before the question.
        {"1 0 0 9 9\nn\n1 1 1\nq\n",
         pass(star(red()) + "\n") + pass(rows({"**", "**"}, green())) + goodbye()},
        // Anything but n ends the program.
        {"1 0 0\nN\n1 0 0\n", pass(star(red()) + "\n") + goodbye()},
        {"1 0 0\n\nn\n", pass(star(red()) + "\n") + goodbye()},
    };
    CaseReport report;
    for (const auto &c : cases)
        report.check(ran_as(run_with_input("shapes", c.input), c.out), in_quotes(c.input));
}

// Rings and squares from size 0 to 300, in each colour and in none, and two
// large rings, of odd and even size.
TEST(Shapes, PaintsLikeThePlainPerCellRule) {
    // A colour answer of 9 keeps the empty colour of the start.
    const struct {
        int answer;
        std::string color;
    } paints[] = {{9, none}, {0, red()}, {1, green()}, {2, yellow()}};
    CaseReport report;
    for (const auto &color : paints) {
        std::string input, expected;
        for (int size = 0; size <= 300; ++size) {
            input += answers(0, size, color.answer) + "n\n";
            expected += pass(reference(0, size, color.color));
            // Squares differ only in how often the one cell is repeated.
            if (size <= 100 || size % 10 == 0) {
                input += answers(1, size, color.answer) + "n\n";
                expected += pass(reference(1, size, color.color));
            }
        }
        input[input.size() - 2] = 'q'; // the last pass's answer ends the program
        expected += goodbye();
        report.check(ran_as(run_with_input("shapes", input), expected),
                     "colour answer " + std::to_string(color.answer));
    }
    RunResult r = run_with_input("shapes", "0 1001 1\nn\n0 3000 1\nq\n");
    EXPECT_TRUE(same_output(
        pass(reference(0, 1001, green())) + pass(reference(0, 3000, green())) + goodbye(), r.out));
}

// The bytes that a figure takes.
std::size_t figure_bytes(int shape, int size, const std::string &color) {
    const auto rows = static_cast<std::size_t>(size + 1);
    if (shape == 0)
        return reference(0, size, color).size();
    return shape == 1 ? rows * (rows * star(color).size() + 1) : rows;
}

// The painter gathers a figure in a buffer as large as the output's and
// writes it when the buffer is about to fill. Figures of line ends alone,
// of plain and of coloured asterisks (5 and 10 bytes a cell), and rings: for
// each, the first size that outgrows one buffer, and two, and the two sizes
// below each of them.
TEST(Shapes, PaintsFiguresAcrossTheEndsOfItsBuffer) {
    const std::size_t buffer = output_buffer_size;
    const struct {
        int shape;
        int answer; // the colour answer; 9 chooses none
        std::string color;
    } kinds[] = {{7, 9, none}, {1, 9, none}, {1, 0, red()}, {0, 1, green()}};
    CaseReport report;
    for (const auto &kind : kinds) {
        int size = 0;
        for (std::size_t ends = 1; ends <= 2; ++ends) {
            // The first size whose figure outgrows `ends` buffers.
            while (figure_bytes(kind.shape, size, kind.color) <= ends * buffer)
                ++size;
            for (const int near : {size - 2, size - 1, size}) {
                const std::string typed = answers(kind.shape, near, kind.answer);
                report.check(ran_as(run_with_input("shapes", typed + "q\n"),
                                    pass(reference(kind.shape, near, kind.color)) + goodbye()),
                             in_quotes(typed));
            }
        }
    }
}

// The first rows of a ring too large to paint cell by cell here, by the same
// rule, as printed with `star` for an asterisk. Along a row the distance
// falls from the first column to the middle one, and the columns after the
// middle mirror those before it; so each of the rule's comparisons holds on
// one stretch of the first half, whose end a bisection finds.
std::string ring_rows(int size, int rows, const std::string &star) {
    const double r = size / 2.0;
    const long long half = size / 2; // the last column of the first half
    // The second half repeats the first half's columns up to this one, in
    // reverse order.
    const long long mirrored = size - half - 1;
    std::string out;
    const auto put = [&](long long count, const std::string &cell) {
        for (long long i = 0; i < count; ++i)
            out += cell;
    };
    for (long long row = 0; row < rows; ++row) {
        // The first column of the first half where `holds` fails.
        const auto end_of = [&](auto holds) {
            long long low = 0, high = half + 1;
            while (low < high) {
                const long long middle = low + (high - low) / 2;
                if (holds(distance(row, middle, r)))
                    low = middle + 1;
                else
                    high = middle;
            }
            return low;
        };
        const long long outer = end_of([&](double d) { return !within_outer_edge(d, r); });
        const long long inner = end_of([&](double d) { return beyond_inner_edge(d, r); });
        // Columns [0, outer) lie outside, [outer, inner) on the ring, the rest inside.
        out.append(static_cast<std::size_t>(outer), ' ');
        put(inner - outer, star);
        out.append(static_cast<std::size_t>(half + 1 - inner), ' ');
        // The second half: the first half's columns from `mirrored` down to 0.
        out.append(static_cast<std::size_t>(std::max(0LL, mirrored + 1 - inner)), ' ');
        put(std::min(inner, mirrored + 1) - outer, star);
        out.append(static_cast<std::size_t>(std::min(outer, mirrored + 1)), ' ');
        out += '\n';
    }
    return out;
}

// Some cells of a large ring lie at r - 0.5 or r + 0.5 exactly, as the
// painter computes their distance, and the rule's strict comparisons leave
// them blank. A size of 2^27 or more has such cells; of this one, each edge
// has one in the first two rows, which are checked, the output cut after
// them.
TEST(Shapes, CellsOnTheEdgesOfALargeRingStayBlank) {
    constexpr int size = 134234111;
    const double r = size / 2.0;
    // The cells that make the size: on the outer edge in row 0, the inner in row 1.
    ASSERT_EQ(distance(0, 67108863, r), r + 0.5);
    ASSERT_EQ(distance(1, 67108863, r), r - 0.5);
    const std::string expected =
        ask_shape() + ask_size() + ask_color() + ring_rows(size, 2, star(none));
    RunOptions options;
    options.input = answers(0, size, 9) + "q\n";
    options.max_output = expected.size();
    options.timeout = 300s; // a quarter of a billion cells take long behind an emulator
    RunResult result = run("shapes", {}, options);
    ASSERT_GE(result.out.size(), expected.size()) << describe(result);
    result.out.resize(expected.size());
    EXPECT_TRUE(same_output(expected, result.out));
}

// The largest size has 2^31 rows and columns: the drawing must still end
// after the last of them. An empty-line figure is the one of that size that
// can be drawn in reasonable time.
TEST(Shapes, LargestSizeEnds) {
    RunOptions options;
    options.input = "7 2147483647 0\nq\n";
    options.stdout_path = "/dev/null";
    options.timeout = 120s;
    RunResult r = run("shapes", {}, options);
    EXPECT_EQ(r.status, 0) << describe(r);

    r = run_with_input("shapes", "5 100000 0\nq\n");
    EXPECT_TRUE(same_output(pass(std::string(100001, '\n')) + goodbye(), r.out));
}

// What a terminal makes of the bytes that it was sent: the colour in force
// at their end ("" for the default), and whether an escape sequence is left
// unfinished. As in a terminal, an ESC begins a new sequence wherever it
// comes, and so ends one that was cut off.
struct TerminalState {
    std::string color;
    bool pending;
};

TerminalState parse_terminal(std::string_view bytes) {
    TerminalState state{"", false};
    std::string sequence;
    for (char c : bytes) {
        if (c == '\033')
            sequence.clear();
        else if (sequence.empty())
            continue;
        sequence += c;
        if (sequence.size() == 2 && c != '[') {
            sequence.clear(); // an escape of two bytes
        } else if (sequence.size() > 2 && c >= 0x40 && c <= 0x7e) {
            if (c == 'm')
                state.color = sequence == "\033[0m" || sequence == "\033[m" ? "" : sequence;
            sequence.clear();
        }
    }
    state.pending = !sequence.empty();
    return state;
}

// The keys that a terminal turns into signals for its foreground job.
const std::string ctrl_c = "\x03", ctrl_backslash = "\x1c", ctrl_z = "\x1a";

// A signal that ends shapes at a terminal, while it draws or while it waits
// for an answer, leaves the terminal in its default colours with no escape
// sequence unfinished, and the program dies of that signal as it would
// without the reset. A stop (Ctrl-Z, at a shell) resets too, and the program
// then stops. Ctrl-C, Ctrl-\ and Ctrl-Z are typed as a user types them: the
// terminal then discards the output that it still holds, so the figure is
// cut wherever that ends, at any byte. SIGTERM and SIGHUP, which no key
// sends, come from kill. The keys are typed after a given number of the
// figure's bytes has arrived, never after a while.
TEST(Shapes, ASignalLeavesTheTerminalInItsColours) {
    const rlimit no_core{0, 0}; // SIGQUIT's default action dumps a core
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    const struct {
        int signal;
        std::string key; // none: sent with kill
    } ways[] = {{SIGINT, ctrl_c},
                {SIGQUIT, ctrl_backslash},
                {SIGTSTP, ctrl_z},
                {SIGTERM, ""},
                {SIGHUP, ""}};
    constexpr std::size_t at_the_question = 0;
    for (const auto &way : ways) {
        for (std::size_t received : {at_the_question, std::size_t{1}, std::size_t{4097},
                                     std::size_t{70001}, std::size_t{1000003}}) {
            SCOPED_TRACE(testing::Message() << "signal " << way.signal << " after " << received);
            const bool stops = way.signal == SIGTSTP;
            if (stops && received == at_the_question)
                continue; // a stop at the question comes below
            Terminal term("shapes", {}, {.as_job = stops});
            term.type(received == at_the_question ? "1 3 0\n" : "1 100000 0\n");
            if (received == at_the_question) {
                ASSERT_TRUE(term.wait_for(question().substr(1))) << last_of(term.screen());
                ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
            } else {
                ASSERT_TRUE(term.wait_for(ask_color())) << last_of(term.screen());
                const std::size_t start = term.screen().size();
                ASSERT_TRUE(term.wait_for_screen(
                    [&](const std::string &screen) { return screen.size() >= start + received; }));
            }
            if (way.key.empty())
                term.signal_foreground(way.signal);
            else
                term.type(way.key);
            if (stops) {
                ASSERT_TRUE(term.wait_for("[status 148]")) << "not stopped"; // 128 + SIGTSTP
            } else {
                EXPECT_EQ(term.finish(), -1);
                EXPECT_EQ(term.end_signal(), way.signal);
            }
            // The shell adds no escape sequence of its own.
            const TerminalState state = parse_terminal(term.screen());
            EXPECT_EQ(state.color, "");
            EXPECT_FALSE(state.pending);
        }
    }
}

// Ctrl-Z at the question, then fg: the program still waits for the answer,
// and does not take the stop for a failed read.
TEST(Shapes, AStopAtTheQuestionKeepsItWaiting) {
    Terminal term("shapes", {}, {.as_job = true});
    term.type("1 3 0\n");
    ASSERT_TRUE(term.wait_for(question().substr(1))) << last_of(term.screen());
    ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
    term.type(ctrl_z);
    ASSERT_TRUE(term.wait_for("[status 148] $ ")) << last_of(term.screen());
    term.type("fg\n");
    ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
    term.type("q\n");
    ASSERT_TRUE(term.wait_for("[status 0] $ ")) << last_of(term.screen());
    term.type("exit\n");
    EXPECT_EQ(term.finish(), 0);
    // The reset before the shell tells of the stop; after the line with
    // which fg names the job, only the answer and the program's last words.
    const std::string screen = without_cr(term.screen());
    const std::size_t asked = screen.find(question()), stopped = screen.find("[status 148]");
    ASSERT_TRUE(asked < stopped && stopped != std::string::npos) << screen;
    EXPECT_NE(screen.substr(asked, stopped - asked).find("\033[0m"), std::string::npos) << screen;
    const std::size_t continued = screen.find('\n', screen.find("fg\n", stopped) + 3) + 1;
    EXPECT_EQ(screen.substr(continued), "q\n" + goodbye() + "[status 0] $ exit\n");
}

// How often `part` occurs in `text`.
std::size_t occurrences(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

constexpr std::uint64_t signal_bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

// Ctrl-Z, fg and Ctrl-Z again while a figure is drawn: after each stop the
// terminal is in its default colours with no sequence unfinished. Where a
// key cuts a figure is chance, and a stop without a reset leaves the right
// colours now and then; so what the handler does is also checked where
// chance plays no part. A figure of line ends holds no reset of its own, so
// each stop adds one; and /proc tells that the program, stopped in its
// handler, blocks the other four signals, and that once continued it
// catches all five again (not behind an emulator, whose own sets /proc
// shows).
TEST(Shapes, EveryStopOfAContinuedFigureResets) {
    std::uint64_t others = 0;
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        others |= signal_bit(signal);
    const std::uint64_t all = others | signal_bit(SIGTSTP);
    const struct {
        std::string answers;
        bool prints_resets; // the figure's own asterisks end in resets
    } figures[] = {{"1 100000 0\n", true}, {"7 2147483647 0\n", false}};
    for (const auto &figure : figures) {
        SCOPED_TRACE(figure.answers);
        Terminal term("shapes", {}, {.as_job = true});
        term.type(figure.answers);
        ASSERT_TRUE(term.wait_for(ask_color())) << last_of(term.screen());
        const pid_t program = term.foreground();
        for (int stop = 1;; ++stop) {
            SCOPED_TRACE(testing::Message() << "stop " << stop);
            const std::size_t start = term.screen().size();
            ASSERT_TRUE(term.wait_for_screen(
                [&](const std::string &screen) { return screen.size() > start + 4096; }));
            term.type(ctrl_z);
            ASSERT_TRUE(term.wait_for("[status 148] $ ")) << "not stopped";
            const TerminalState state = parse_terminal(term.screen());
            EXPECT_EQ(state.color, "");
            EXPECT_FALSE(state.pending);
            if (!figure.prints_resets) {
                EXPECT_EQ(occurrences(term.screen(), "\033[0m"), static_cast<std::size_t>(stop));
            }
            if (!emulated()) {
                EXPECT_EQ(signal_sets(program).blocked & others, others) << "blocked while stopped";
            }
            if (stop == 2)
                break;
            // Once the program prints again, its handler has returned.
            term.type("fg\n");
            ASSERT_TRUE(term.wait_for("fg\r\n")) << "the shell did not take fg";
            ASSERT_TRUE(term.wait_for("\r\n")) << "fg names the job that it continues";
            const std::size_t continued = term.screen().size();
            ASSERT_TRUE(term.wait_for_screen(
                [&](const std::string &screen) { return screen.size() > continued; }));
            if (!emulated()) {
                EXPECT_EQ(signal_sets(program).caught & all, all) << "caught once continued";
            }
        }
    }
}

TEST(Shapes, RunsThousandsOfPassesInOnePipe) {
    std::string input, expected, color = none;
    int answer = -1;
    for (int i = 0; i < 3000; ++i) {
        const int shape = i % 3 == 2 ? 7 : i % 3, size = i % 23 - 2;
        answer = i % 7 % 4;
        input += answers(shape, size, answer) + "n\n";
        if (static_cast<std::size_t>(answer) < colors().size())
            color = colors().at(static_cast<std::size_t>(answer));
        expected += pass(reference(shape, size, color));
    }
    // The last pass meets the end of input: all three answers are the last one.
    expected += pass(reference(answer, answer, color)) + goodbye();
    EXPECT_TRUE(ran_as(run_with_input("shapes", input), expected));
}

// Numbers that could arrive as a size from 200 up to 2^31 - 1 are cut down,
// so that no figure runs to gigabytes; negative and huge ones stay.
std::string with_small_sizes(const std::string &input) {
    std::string out;
    for (std::size_t i = 0; i < input.size();) {
        std::size_t end = i;
        while (end < input.size() && input[end] >= '0' && input[end] <= '9')
            ++end;
        if (end == i) {
            out += input[i++];
            continue;
        }
        const std::string run = input.substr(i, end - i);
        const std::size_t digits = run.size() - std::min(run.find_first_not_of('0'), run.size());
        const long long value = digits > 10 ? -1 : std::stoll(run);
        out += value >= 200 && value <= 2147483647 ? std::to_string(value % 200) : run;
        i = end;
    }
    return out;
}

TEST(Shapes, StaysSoundOnHostileInput) {
    const std::vector<std::string> words = {"0",   "1",           "2",          "3", "7",
                                            "n",   "n",           "next",       "q", "-1",
                                            "150", "-2147483649", "4294967295", "+"};
    stress(3001, 400, [&](Random &random) {
        const std::string input = with_small_sizes(hostile_input(random, words));
        RunResult r = run_with_input("shapes", input);
        expect_clean_end(r, 0, input);
        EXPECT_TRUE(r.out.starts_with(ask_shape() + ask_size() + ask_color())) << in_quotes(r.out);
        EXPECT_TRUE(r.out.ends_with(question() + goodbye())) << in_quotes(r.out);
    });
}

} // namespace
