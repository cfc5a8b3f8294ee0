#include "compare.h"
#include "expected.h"
#include "run.h"
#include "stress.h"
#include "terminal.h"

#include <bitset>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

const std::string &text(const std::string &name) {
    return dialogue("bitcalc").text(name);
}

std::string binary(std::uint32_t value) {
    const std::string bits = std::bitset<32>(value).to_string();
    return bits.substr(0, 8) + "'" + bits.substr(8, 8) + "'" + bits.substr(16, 8) + "'" +
           bits.substr(24, 8);
}

struct Expression {
    std::int32_t left;
    char op;
    std::int32_t right;
    std::int32_t result;
};

// One evaluated pass, from its prompt to the continue-or-quit question.
std::string pass(Expression e) {
    const auto u = [](std::int32_t v) { return static_cast<unsigned>(v); };
    const bool known = std::string("&|^<>").find(e.op) != std::string::npos;
    return text("prompt") + (known ? "" : text("unknown")) + text("bin") + binary(u(e.left)) +
           "\n" + binary(u(e.right)) + fill(text("operator"), e.op) + text("rule") +
           binary(u(e.result)) + "\n" +
           fill(text("hex"), u(e.left), e.op, u(e.right), u(e.result)) +
           fill(text("dec"), e.left, e.op, e.right, e.result) + text("question");
}

// Ctrl-D at a terminal: at the start of a line it ends the input, and the
// program says goodbye; in mid-line it hands over the expression, whose
// displays stand on the screen while the program waits for the end of the
// line, which a second Ctrl-D ends as the end of input.
TEST(Bitcalc, CtrlDAtTheTerminalEndsTheInput) {
    const std::string prompt = text("prompt"), question = text("question");
    {
        Terminal term("bitcalc");
        ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
        term.type("\x04");
        EXPECT_EQ(term.finish(), 0);
        EXPECT_TRUE(same_output(prompt + question + text("goodbye"), without_cr(term.screen())));
    }
    Terminal term("bitcalc");
    ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
    term.type("1 & 3 \x04");
    ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
    const std::string displays = pass({1, '&', 3, 1}).substr(prompt.size());
    const std::string waiting =
        prompt + "1 & 3 " + displays.substr(0, displays.size() - question.size());
    EXPECT_TRUE(term.wait_for_screen([&](const std::string &screen) {
        return without_cr(screen) == waiting;
    })) << same_output(waiting, without_cr(term.screen())).message();
    term.type("\x04");
    EXPECT_EQ(term.finish(), 0);
    EXPECT_TRUE(same_output(waiting + question + text("goodbye"), without_cr(term.screen())));
}

struct Case {
    std::string input; // one pass's expression, answered by q
    Expression shown;
};

TEST(Bitcalc, ConvertsOperandsAndEvaluates) {
    const Case cases[] = {
        // Bases, chosen by the first two characters only.
        {"0x1F | 0", {31, '|', 0, 31}},
        {"0xff & 0xfF", {255, '&', 255, 255}},
        {"0x0x1F ^ 0x", {31, '^', 0, 31}},
        {"0x0X5 | 0x-0x5", {5, '|', -5, -1}}, // a second prefix, after the sign
        {"0x0x-5 | 0", {0, '|', 0, 0}},
        {"0x0x0x5 | 0x-0x0x5", {0, '|', 0, 0}}, // a third prefix is the digit 0
        {"0x-1 & 012", {-1, '&', 10, 10}},
        {"00 | 019", {0, '|', 1, 1}},
        {"42 ^ 123abc", {42, '^', 123, 81}},
        {"0X1F | 08", {0, '|', 0, 0}},
        {"abc | 0", {0, '|', 0, 0}},
        {"+7 & 0xFFFFFFF", {7, '&', 0xFFFFFFF, 7}},
        {"037777777 | 999999999", {037777777, '|', 999999999, 037777777 | 999999999}},
        // Signed values throughout.
        {"-5 & 255", {-5, '&', 255, 251}},
        {"0x-0 | -0", {0, '|', 0, 0}},
        {"0xfffffff ^ -1", {0xfffffff, '^', -1, -268435456}},
        // Comparisons, not shifts, and signed.
        {"1 < 4", {1, '<', 4, 1}},
        {"16 > 2", {16, '>', 2, 1}},
        {"4 < 1", {4, '<', 1, 0}},
        {"7 < 7", {7, '<', 7, 0}},
        {"7 > 7", {7, '>', 7, 0}},
        {"-1 < 1", {-1, '<', 1, 1}},
        {"0x-1 < 1", {-1, '<', 1, 1}},
        {"1 > -999999", {1, '>', -999999, 1}},
        // Unknown operators are reported, give 0 and are displayed as typed.
        {"5 % 3", {5, '%', 3, 0}},
        {"5 n 3", {5, 'n', 3, 0}},
        // Layout: one token up to white space, an operator needing no blank
        // after it, items spread over lines, the rest of the line discarded.
        {"5&3\n| 2", {5, '|', 2, 7}},
        {"5 &3", {5, '&', 3, 1}},
        {"1 << 4", {1, '<', 0, 0}},
        {"\n\t 6\n\n^\n\n3 9 9", {6, '^', 3, 5}},
        {"5\v&\f3", {5, '&', 3, 1}},   // white space of every kind C knows
        {"0-5 | 0", {-5, '|', 0, -5}}, // a sign after the octal zero
        // Longer tokens: the first nine characters count, the rest is dropped.
        {"0x123456789 & 1", {0x1234567, '&', 1, 1}},
        {"12345678901 | 0", {123456789, '|', 0, 123456789}},
        {"-2147483648 | 0", {-21474836, '|', 0, -21474836}},
        {"-123456789 | 0", {-12345678, '|', 0, -12345678}}, // the sign is one of the nine
        {"0x7fffffff | 0", {0x7ffffff, '|', 0, 0x7ffffff}}, // and so is the prefix
        {"1 | " + std::string(100, '7'), {1, '|', 777777777, 777777777}},
    };
    CaseReport report;
    for (const Case &c : cases)
        report.check(
            ran_as(run_with_input("bitcalc", c.input + "\nq\n"), pass(c.shown) + text("goodbye")),
            in_quotes(c.input));
}

TEST(Bitcalc, BytesBeyondTextKeepTheBuffersIntact) {
    const Case cases[] = {
        {std::string(1 << 20, '1') + " & 3", {111111111, '&', 3, 3}},
        {"3 ^ " + std::string(1 << 20, 'x'), {3, '^', 0, 3}},
        {std::string("1\0"
                     "9 | 4",
                     7),
         {1, '|', 4, 5}},
        {std::string("12 \0 4", 6), {12, '\0', 4, 0}},
        {"7 \xff \xc3\xa4", {7, '\xff', 0, 0}},
        {"7 \xc3\xa4 3", {7, '\xc3', 0, 0}}, // of ä, one byte is the operator
    };
    CaseReport report;
    for (const Case &c : cases)
        report.check(
            ran_as(run_with_input("bitcalc", c.input + "\nq\n"), pass(c.shown) + text("goodbye")),
            in_quotes(c.input));
}

// A pass that ends before it has all three items reuses what the previous
// pass left; the first pass has nothing to reuse and only asks to go on.
TEST(Bitcalc, CarriesItemsOverBetweenPasses) {
    const std::string prompt = text("prompt"), question = text("question");
    const std::string goodbye = text("goodbye");
    const std::string one_and_three = pass({1, '&', 3, 1});
    const struct {
        std::string input;
        std::string out;
    } cases[] = {
        {"", prompt + question + goodbye},
        {"\n \n", prompt + question + goodbye},
        {"5", prompt + question + goodbye},
        {"5 &", prompt + question + goodbye},
        {"5 & 3", pass({5, '&', 3, 1}) + goodbye},
        {"1 & 3\nn\n", one_and_three + one_and_three + goodbye},
        {"1 & 3\nn\n7", one_and_three + pass({7, '&', 3, 3}) + goodbye},
        {"1 & 3\nn\n7 |", one_and_three + pass({7, '|', 3, 7}) + goodbye},
        {"1 & 3\nn\n7 | 8\nn 2 ^ 6\nq",
         one_and_three + pass({7, '|', 8, 15}) + pass({2, '^', 6, 4}) + goodbye},
        // The answer's letters after n are the next pass's first token.
        {"1 & 3\nnext\n5 & 3\nq\n", one_and_three + pass({0, '5', 0, 0}) + goodbye},
        {"1 & 3\nn4 > 2\nq\n", one_and_three + pass({4, '>', 2, 1}) + goodbye},
        // Anything but n ends the program, whatever follows it.
        {"1 & 3\nN\n2 | 1\n", one_and_three + goodbye},
        {"1 & 3\n\nn\n", one_and_three + goodbye},
        {"1 & 3\nquit\n", one_and_three + goodbye},
    };
    CaseReport report;
    for (const auto &c : cases)
        report.check(ran_as(run_with_input("bitcalc", c.input), c.out), in_quotes(c.input));
}

TEST(Bitcalc, RunsThousandsOfPassesInOnePipe) {
    std::string input, out;
    for (int i = 0; i < 5000; ++i) {
        input += std::to_string(i) + " ^ 0x" + std::to_string(i % 100) + "\nn\n";
        out += pass({i, '^', i % 100 + (i % 100 / 10) * 6, i ^ (i % 100 + (i % 100 / 10) * 6)});
    }
    EXPECT_TRUE(ran_as(run_with_input("bitcalc", input + "-1 > 0\nq\n"),
                       out + pass({-1, '>', 0, 0}) + text("goodbye")));
}

TEST(Bitcalc, StaysSoundOnHostileInput) {
    const std::vector<std::string> words = {"&", "|",    "^", "<",  ">", "%",   "n",
                                            "n", "next", "q", "0x", "0", "0x7", "017"};
    stress(2001, 400, [&](Random &random) {
        const std::string input = hostile_input(random, words);
        RunResult r = run_with_input("bitcalc", input);
        expect_clean_end(r, 0, input);
        EXPECT_TRUE(r.out.starts_with(text("prompt"))) << in_quotes(r.out);
        EXPECT_TRUE(r.out.ends_with(text("question") + text("goodbye"))) << in_quotes(r.out);
    });
}

} // namespace
