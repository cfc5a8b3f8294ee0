#include "compare.h"
#include "expected.h"
#include "run.h"
#include "stress.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

const std::string &prompt() {
    return dialogue("convtable").text("prompt");
}

// The five rows, for the BTC amounts as printed, one for each CHF amount:
// the program's row format, its %f spelled out here, so that the rounding
// is checked too.
std::string table(const std::vector<std::string> &btc) {
    std::string row = dialogue("convtable").text("row");
    row.replace(row.find("%f"), 2, "%s");
    std::string out;
    for (std::size_t i = 0; i < btc.size(); ++i)
        out += fill(row, 200 * (int(i) + 1), btc[i].c_str());
    return out;
}

std::string same_in_every_row(const std::string &btc) {
    return table({btc, btc, btc, btc, btc});
}

std::string at_30000() {
    return table({"0.006667", "0.013333", "0.020000", "0.026667", "0.033333"});
}

std::string at_1() {
    return table({"200.000000", "400.000000", "600.000000", "800.000000", "1000.000000"});
}

std::string infinite() {
    return same_in_every_row("inf");
}

std::string not_a_number() {
    return same_in_every_row("nan");
}

struct Case {
    std::string input;
    std::string rows; // the five rows, or empty where only the two programs are compared
};

// The prompt, then the rows: no newline between them when the input is piped.
// The fifth row is one character longer, as 1000 has four digits.
TEST(Convtable, BothProgramsPrintTheSameTable) {
    const Case cases[] = {
        {"30000\n", at_30000()},
        {"30000", at_30000()},
        {"42000.5\n", table({"0.004762", "0.009524", "0.014286", "0.019047", "0.023809"})},
        {"1\n", at_1()},
        {"-100\n", table({"-2.000000", "-4.000000", "-6.000000", "-8.000000", "-10.000000"})},
        // The way the number is written.
        {"3e4\n", at_30000()},
        {"3E+4\n", at_30000()},
        {"300e2", at_30000()},
        {"+30000.000\n", at_30000()},
        {"0x7530\n", at_30000()},
        {" \t\n\n  30000\n", at_30000()},
        {"30000abc\n", at_30000()},
        {"30000 12\n", at_30000()},
        {"30000,5\n", at_30000()},
        // No number: the rate stays 0.0, and every amount divided by +0.0 is inf.
        {"", infinite()},
        {"\n\n", infinite()},
        {"abc\n", infinite()},
        {"CHF 30000\n", infinite()},
        {"-\n", infinite()},
        {".\n", infinite()},
        {"0\n", infinite()},
        {"0.0\n", infinite()},
        {"1e-400\n", infinite()},
        {"-0\n", same_in_every_row("-inf")},
        {"-0.0e5\n", same_in_every_row("-inf")},
        {"inf\n", same_in_every_row("0.000000")},
        {"INFINITY\n", same_in_every_row("0.000000")},
        {"-inf\n", same_in_every_row("-0.000000")},
        {"1e400\n", same_in_every_row("0.000000")},
        {"5e-324\n", infinite()},
        {"1e-310\n", infinite()},
        {"nan\n", not_a_number()},
        {"NaN(123)\n", not_a_number()},
        {"-nan\n", same_in_every_row("-nan")},
        {"nan(x)\n", not_a_number()},
        {"-nan(0)\n", same_in_every_row("-nan")},
        // Hexadecimal digits in either case.
        {"0xA\n", table({"20.000000", "40.000000", "60.000000", "80.000000", "100.000000"})},
        {"0xF\n", table({"13.333333", "26.666667", "40.000000", "53.333333", "66.666667"})},
        // Exponents past every bound, and just past the largest double.
        {"0.01e-99999999999999999999\n", infinite()},
        {"0x1.8p1024\n", same_in_every_row("0.000000")},
        // Text that only begins a number is none: an exponent without
        // digits, hexadecimal text without a digit, a word cut short, a NaN
        // whose parentheses are not closed.
        {"1e\n", infinite()},
        {"1e-\n", infinite()},
        {"1E+\n", infinite()},
        {"1.e\n", infinite()},
        {"0x1p\n", infinite()},
        {"3e+x\n", infinite()},
        {"0x1.8p\n", infinite()},
        {".5e\n", infinite()},
        {"nan(\n", infinite()},
        {"nan(x\n", infinite()},
        {"infin\n", infinite()},
        {"infinit\n", infinite()},
        {"in\n", infinite()},
        {"0x\n", infinite()},
        {"0x.\n", infinite()},
        {"-0x.p1\n", infinite()},
        {"\xff\x80\n", infinite()},
        // A number longer than any buffer, its digits far from its point.
        {"3" + std::string(100000, '0') + "e-99996\n", at_30000()},
        {"0." + std::string(100000, '0') + "3e100005\n", at_30000()},
        // Rows too long to spell out: the two programs only have to agree.
        {"1e-300\n", {}},
    };
    CaseReport report;
    for (const Case &c : cases) {
        const RunResult plain = run_with_input("convtable", c.input);
        const RunResult counted = run_with_input("convtable_n", c.input);
        const std::string name = in_quotes(c.input);
        if (!c.rows.empty())
            report.check(ran_as(plain, prompt() + c.rows), "convtable, " + name);
        else
            report.check(ran_as(plain, plain.out), "convtable, " + name);
        report.check(ran_as(counted, plain.out), "convtable_n as convtable, " + name);
    }
}

// From a file the program takes the number, or the text that could still
// have begun one, and leaves the rest to the next program, from the
// character that showed that the text could not go on, wherever it came.
TEST(Convtable, LeavesTheRestOfAFileUnread) {
    const struct {
        std::string input;
        std::string rest;
    } cases[] = {
        {"30000\nnext line\n", "\nnext line\n"},
        {"3e+xREST", "xREST"},
        {"1e5.3\n", ".3\n"},
        {"0x1.8p-q", "q"},
        {"0x.p1", "p1"},
        {"0xg", "g"},
        {"-nanQ", "Q"},
        {"nan(x)Z", "Z"},
        {"nan(x;rest", ";rest"},
        {"nan(x y)", " y)"},
        {"nan(((", "(("},
        {"1e+-3", "-3"},
        {"infinity!", "!"},
        {"infinZZ", "ZZ"},
        {"+-1", "-1"},
        {"- 1", " 1"},
        {".e", "e"},
        {"3" + std::string(100000, '0') + "e-99996 rest", " rest"},
    };
    const std::string path = ::testing::TempDir() + "convtable_rates." + std::to_string(getpid());
    CaseReport report;
    for (const char *name : {"convtable", "convtable_n"}) {
        std::vector<std::string> args = {"-c", "\"$@\"; exec cat", "sh"};
        for (const std::string &word : program_command(program(name)))
            args.push_back(word);
        for (const auto &c : cases) {
            std::ofstream(path, std::ios::binary) << c.input;
            RunOptions options;
            options.stdin_path = path;
            const RunResult result = run("/bin/sh", args, options);
            const std::string &out = result.out;
            const std::string end = " BTC \n" + c.rest;
            report.check(
                result.status == 0
                    ? same_output(end, out.substr(out.size() - std::min(out.size(), end.size())))
                    : ::testing::AssertionFailure() << describe(result),
                std::string(name) + ", " + in_quotes(c.input));
        }
    }
    std::remove(path.c_str());
}

TEST(Convtable, StaysSoundOnHostileInput) {
    stress(30000, 300, [](Random &random) {
        const std::string input =
            hostile_input(random, {"30000", "3e4", "0.5", "-0", "1e-310", ".", "e", "0x1p3"});
        RunResult plain = run_with_input("convtable", input);
        RunResult counted = run_with_input("convtable_n", input);
        expect_clean_end(plain, 0, input);
        expect_clean_end(counted, 0, input);
        EXPECT_TRUE(same_output(plain.out, counted.out));
        EXPECT_TRUE(plain.out.ends_with(" BTC \n")) << in_quotes(plain.out);
    });
}

} // namespace
