#include "compare.h"
#include "expected.h"
#include "run.h"
#include "stress.h"
#include "terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace testsupport;
namespace chr = std::chrono;

namespace {

enum Weekday { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// The name of a weekday, as daycalc prints it.
const std::string &name(int weekday) {
    return dialogue("daycalc").list("weekdays").at(static_cast<std::size_t>(weekday));
}

// The line of an accepted date: the date, then its weekday's name.
std::string date_line(int year, int month, int day, int weekday) {
    return fill(dialogue("daycalc").text("date"), year, month, day) + name(weekday) + "\n";
}

// The five trace lines of an accepted date, then its line.
std::string accepted(int length, int year, int month, int day, Weekday weekday) {
    return fill(dialogue("daycalc").text("trace"), length, length, day, month, year) +
           date_line(year, month, day, weekday);
}

RunResult daycalc(const std::vector<std::string> &args) {
    return run("daycalc", args);
}

std::string last_line(const std::string &out) {
    const std::size_t end = out.size() - (out.ends_with('\n') ? 1 : 0);
    const std::size_t start = out.rfind('\n', end - 1);
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

struct AcceptedCase {
    std::vector<std::string> args;
    std::string output;
};

TEST(Daycalc, AcceptedDatesPrintTraceAndWeekday) {
    const AcceptedCase cases[] = {
        {{"2024-02-29"}, accepted(29, 2024, 2, 29, Thu)},
        {{"2023-03-01"}, accepted(31, 2023, 3, 1, Wed)},
        {{"2000-01-01"}, accepted(31, 2000, 1, 1, Sat)},
        {{"2000-02-29"}, accepted(29, 2000, 2, 29, Tue)},
        {{"2024-2-5"}, accepted(29, 2024, 2, 5, Mon)},
        {{"9999-12-31"}, accepted(31, 9999, 12, 31, Fri)},
        {{"1582-10-04"}, accepted(31, 1582, 10, 4, Mon)},
        // Before March of year 0 the truncating divisions leave the calendar.
        {{"0-1-1"}, accepted(31, 0, 1, 1, Sun)},
        {{"-1-3-1"}, accepted(31, -1, 3, 1, Tue)},
        {{"-4-02-29"}, accepted(29, -4, 2, 29, Fri)},
        // The scan: blanks before each number, signs, trailing text, extra arguments.
        {{" 2024- 2-\t29"}, accepted(29, 2024, 2, 29, Thu)},
        {{"+2024-+02-+29"}, accepted(29, 2024, 2, 29, Thu)},
        {{"2024-02-29x"}, accepted(29, 2024, 2, 29, Thu)},
        {{"2024-02-29 12:00"}, accepted(29, 2024, 2, 29, Thu)},
        {{"2024-02-29", "1999-01-01"}, accepted(29, 2024, 2, 29, Thu)},
        {{"0002024-0002-0029"}, accepted(29, 2024, 2, 29, Thu)},
        // The ends of the int range: year - 1 wraps around for January and
        // February of the smallest year, and must do so without overflow.
        {{"2147483647-12-31"}, accepted(31, 2147483647, 12, 31, Tue)},
        {{"-2147483648-01-01"}, accepted(31, INT32_MIN, 1, 1, Wed)},
        {{"-2147483648-02-29"}, accepted(29, INT32_MIN, 2, 29, Sat)},
        {{"-2147483648-03-01"}, accepted(31, INT32_MIN, 3, 1, Sat)},
    };
    CaseReport report;
    for (const AcceptedCase &c : cases)
        report.check(ran_as(daycalc(c.args), c.output), in_quotes(c.args[0]));
}

TEST(Daycalc, RejectedDatesPrintOnlyFehler) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"abc"},
        {"2024/02/29"},
        {"2024.02.29"},
        {"2024 -02-29"},
        {"2024-02"},
        {"2024-02-"},
        {"-"},
        {"2024-+-2-5"},
        // Past the month's end.
        {"2023-02-29"},
        {"1900-02-29"},
        {"-100-02-29"},
        {"2024-04-31"},
        {"2024-01-32"},
        // Below the first day, and months that have no days.
        {"2024-01-00"},
        {"2024-01--1"},
        {"2024-00-00"},
        {"2024-0-1"},
        {"2024-13-01"},
        {"2024-13-00"},
        {"2024--1-0"},
        // Numbers that an int cannot hold are refused, not cut down: 4294967298
        // would otherwise arrive as 2, and 4294967297 as 1.
        {"2024-4294967298-1"},
        {"2024-02-4294967297"},
        {"4294969320-02-29"},
        {"2147483648-01-01"},
        {"-2147483649-03-01"},
        {"99999999999999999999999-01-01"},
        // Past 64 bits too: a C library may saturate, wrap round or negate
        // such a number, and the program must not depend on which.
        {"99999999999999999999-1-1"},
        {"2024-2--18446744073709551615"},
        {"2024-18446744073709551617-1"},
    };
    const std::string rejected = dialogue("daycalc").text("rejected");
    CaseReport report;
    for (const auto &args : cases)
        report.check(ran_as(daycalc(args), rejected, 1),
                     args.empty() ? "(no argument)" : in_quotes(args[0]));
}

// Every date of the Gregorian calendar in years 1 to 9999 gets its weekday
// from an independent calendar; a broad sample checks that.
TEST(Daycalc, WeekdayAgreesWithGregorianCalendar) {
    std::vector<chr::year_month_day> dates;
    for (int y : {1, 4, 99, 100, 101, 399, 400, 1582, 1600, 1700, 1899, 1900, 2000, 2024, 9999})
        for (unsigned m = 1; m <= 12; ++m) {
            dates.push_back(chr::year(y) / chr::month(m) / 1);
            dates.push_back(chr::year_month_day(chr::year(y) / chr::month(m) / chr::last));
        }
    std::mt19937 random(20240229);
    const chr::sys_days first = chr::year(1) / 1 / 1, last = chr::year(9999) / 12 / 31;
    std::uniform_int_distribution<std::int64_t> day(first.time_since_epoch().count(),
                                                    last.time_since_epoch().count());
    for (int i = 0; i < 800; ++i)
        dates.emplace_back(chr::sys_days(chr::days(day(random))));

    CaseReport report;
    for (const chr::year_month_day &ymd : dates) {
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), d = int(unsigned(ymd.day()));
        const std::string arg =
            std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
        const RunResult r = daycalc({arg});
        const int weekday = int(chr::weekday(ymd).c_encoding());
        report.check(r.status == 0 ? same_output(date_line(y, m, d, weekday), last_line(r.out))
                                   : ran_as(r, "(a weekday)"),
                     arg);
    }
}

// The name table's range check must survive release builds.
TEST(Daycalc, KeepsRangeCheckInTheBuild) {
    const std::string bytes = read_file(program("daycalc"));
    EXPECT_NE(bytes.find("!\"day is out-of-range\""), std::string::npos);
}

// What monthlen prints after its two questions, for the values it took.
std::string monthlen_results(int month, int year, int days) {
    const Dialogue &d = dialogue("monthlen");
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return fill(d.text("values"), month, year) +
           fill(d.text("verdict"), year, (leap ? d.text("leap") : d.text("common")).c_str()) +
           fill(d.text("days"), month, year, days);
}

// Its whole output through a pipe: both questions, then the results.
std::string monthlen_output(int month, int year, int days) {
    const Dialogue &d = dialogue("monthlen");
    return d.text("ask_month") + d.text("ask_year") + monthlen_results(month, year, days);
}

struct MonthlenCase {
    std::string input;
    int month, year, days;
};

TEST(Monthlen, AnswersBoundsAndBadInput) {
    const MonthlenCase cases[] = {
        {"2\n2024\n", 2, 2024, 29},
        {"2\n2023\n", 2, 2023, 28},
        {"2\n1900\n", 2, 1900, 28},
        {"2\n1600\n", 2, 1600, 29},
        {"4\n2023\n", 4, 2023, 30},
        // The bounds are inclusive.
        {"1\n1600\n", 1, 1600, 31},
        {"12\n9999\n", 12, 9999, 31},
        {"0\n1599\n", 0, 0, 0},
        {"13\n10000\n", 0, 0, 0},
        {"13\n2024\n", 0, 2024, 0},
        {"2\n1500\n", 2, 0, 29},
        {"-2\n-2024\n", 0, 0, 0},
        // Layout of the answers: one line, blanks, signs, empty lines.
        {"2 2024\n", 2, 2024, 29},
        {"\n\n  +2\n\t2024", 2, 2024, 29},
        {"12abc\n", 12, 0, 31},
        {"abc\n2\n2024\n", 0, 0, 0},
        {"2\nx2024\n", 2, 0, 29},
        {"-\n2024\n", 0, 2024, 0},
        {"", 0, 0, 0},
        {"6", 6, 0, 30},
        // Too large for an int: out of bounds, never cut down to a small value
        // (4294967298 would arrive as 2, 4294969320 as 2024).
        {"4294967298\n2024\n", 0, 2024, 0},
        {"-4294967294\n2024\n", 0, 2024, 0},
        {"2\n4294969320\n", 2, 0, 29},
        {"99999999999999999999999 2024\n", 0, 2024, 0},
        {"-18446744073709551615\n2024\n", 0, 2024, 0},
        {"2\n18446744073709553640\n", 2, 0, 29},
    };
    CaseReport report;
    for (const MonthlenCase &c : cases)
        report.check(
            ran_as(run_with_input("monthlen", c.input), monthlen_output(c.month, c.year, c.days)),
            in_quotes(c.input));
}

// Both programs against the independent calendar, and so against each other:
// month lengths and the leap-year verdict around every century rule.
TEST(Calendar, ProgramsAgreeOnMonthLengths) {
    CaseReport report;
    for (int y : {1600, 1700, 1800, 1900, 2000, 2001, 2004, 2023, 2024, 2100, 2400, 9996, 9999}) {
        for (unsigned m = 1; m <= 12; ++m) {
            const int days = int(
                unsigned(chr::year_month_day_last(chr::year(y) / chr::month(m) / chr::last).day()));
            const int month = int(m);
            const std::string ys = std::to_string(y), ms = std::to_string(m);
            report.check(ran_as(run_with_input("monthlen", ms + "\n" + ys + "\n"),
                                monthlen_output(month, y, days)),
                         "monthlen " + ms + " " + ys);
            const std::string trace =
                fill(dialogue("daycalc").text("trace"), days, days, 1, month, y);
            const RunResult first = daycalc({ys + "-" + ms + "-1"});
            report.check(same_output(trace, first.out.substr(0, trace.size())),
                         "daycalc " + ys + "-" + ms + "-1");
            report.check(ran_as(daycalc({ys + "-" + ms + "-" + std::to_string(days + 1)}),
                                dialogue("daycalc").text("rejected"), 1),
                         "daycalc " + ys + "-" + ms + "-" + std::to_string(days + 1));
        }
    }
}

TEST(Monthlen, LettersAtTheTerminalFailBothReads) {
    const Dialogue &d = dialogue("monthlen");
    Terminal term("monthlen");
    ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
    term.type("abc\n");
    EXPECT_EQ(term.finish(), 0);
    EXPECT_TRUE(
        same_output(d.text("ask_month") + "abc\n" + d.text("ask_year") + monthlen_results(0, 0, 0),
                    without_cr(term.screen())));
}

// Ctrl-D at a terminal: at the start of a line it ends the input, so both
// answers are 0; in mid-line it hands over what was typed, and the program
// waits for more of the number until a second Ctrl-D ends the input.
TEST(Monthlen, CtrlDAtTheTerminalEndsTheInput) {
    const Dialogue &d = dialogue("monthlen");
    const std::string month = d.text("ask_month"), year = d.text("ask_year");
    const struct {
        std::vector<std::string> typed; // each once the program waits
        std::string screen;
    } cases[] = {
        {{"\x04"}, month + year + monthlen_results(0, 0, 0)},
        {{"2\x04", "\x04"}, month + "2" + year + monthlen_results(2, 0, 29)},
        {{"1\x04", "2\n", "2024\n"},
         month + "12\n" + year + "2024\n" + monthlen_results(12, 2024, 31)},
    };
    CaseReport report;
    for (const auto &c : cases) {
        Terminal term("monthlen");
        for (const std::string &keys : c.typed) {
            ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
            term.type(keys);
        }
        const int status = term.finish();
        report.check(status == 0 ? same_output(c.screen, without_cr(term.screen()))
                                 : ::testing::AssertionFailure() << "ended with " << status,
                     in_quotes(c.typed[0]));
    }
}

TEST(Monthlen, StaysSoundOnHostileInput) {
    const Dialogue &d = dialogue("monthlen");
    const std::string values = d.text("values");
    const std::string start =
        d.text("ask_month") + d.text("ask_year") + values.substr(0, values.find('%'));
    stress(1600, 400, [&](Random &random) {
        const std::string input = hostile_input(random, {"2", "12", "1600", "2024", "9999"});
        RunResult r = run_with_input("monthlen", input);
        expect_clean_end(r, 0, input);
        EXPECT_TRUE(r.out.starts_with(start)) << in_quotes(r.out);
    });
}

TEST(Daycalc, StaysSoundOnHostileArguments) {
    const std::vector<std::string> &names = dialogue("daycalc").list("weekdays");
    stress(2024, 400, [&](Random &random) {
        std::string arg = hostile_piece(random, {"2024", "-", "02", "29"});
        while (random() % 4 != 0)
            arg += hostile_piece(random, {"-", "-", "1", "12", "31"});
        if (const std::size_t nul = arg.find('\0'); nul != std::string::npos)
            arg.resize(nul);                                   // an argument ends at its first NUL
        arg.resize(std::min<std::size_t>(arg.size(), 100000)); // the kernel's limit is 128 KiB
        RunResult r = daycalc({arg});
        expect_clean_end(r, r.status == 1 ? 1 : 0, arg);
        if (r.status == 1)
            EXPECT_EQ(r.out, dialogue("daycalc").text("rejected")) << in_quotes(arg);
        else
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string &n) {
                return r.out.ends_with(" " + n + "\n");
            })) << in_quotes(r.out);
    });
}

} // namespace
