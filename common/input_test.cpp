// The project's readers: what they make of a text. The reading of a real
// number is the C standard's "%lf", and the table of texts, the values read
// and what each leaves unread is its contract, whichever C library runs the
// test. Beside it the C library is asked only where the standard leaves it
// no choice and every glibc since 2.36 answers alike: how far its strtod
// reads a text as a number, and the value of a whole number, however long.
#include "common/input.h"
#include "common/real.h"
#include "stress.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>
#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

using namespace testsupport;

namespace {

template <typename T> struct Reading {
    bool found;
    T value;
    std::string unread;
};

// What the C library's scan with `format` (one conversion into T) finds in
// `text`, and what it leaves of it.
template <typename T> Reading<T> library_scan(const std::string &text, const char *format) {
    std::string copy = text;
    std::FILE *stream = fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr) {
        ADD_FAILURE() << "fmemopen failed";
        return {};
    }
    T value{};
    const bool found = std::fscanf(stream, format, &value) == 1;
    std::string unread;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        unread += static_cast<char>(c);
    std::fclose(stream);
    return {found, found ? value : T{}, unread};
}

Reading<double> project_real(const std::string &text) {
    text_input in{text.c_str()};
    const scanned_real number = scan_real(in);
    return {number.found, number.value, text.substr(in.used)};
}

Reading<long long> project_integer(const std::string &text) {
    text_input in{text.c_str()};
    const scanned_integer number = scan_integer(in);
    return {number.found, number.found ? number.value : 0, text.substr(in.used)};
}

// A short form of a text for messages: a million digits say little.
std::string shown(const std::string &text) {
    return text.size() <= 80 ? text
                             : text.substr(0, 40) + "...(" + std::to_string(text.size()) +
                                   " characters)..." + text.substr(text.size() - 30);
}

// The same double to the bit, or NaN for NaN, the sign alike.
bool same_number(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_number(long long a, long long b) {
    return a == b;
}

// How a reading differs from the expected one, or "" where it does not.
template <typename T>
std::string difference(const std::string &text, const Reading<T> &got, const Reading<T> &expected) {
    if (got.found == expected.found && same_number(got.value, expected.value) &&
        got.unread == expected.unread)
        return "";
    const auto described = [](const Reading<T> &reading) {
        char value[64];
        if constexpr (std::is_same_v<T, double>)
            std::snprintf(value, sizeof value, "%a", reading.value);
        else
            std::snprintf(value, sizeof value, "%lld", reading.value);
        return (reading.found ? std::string(value) : std::string("no number")) + ", leaving \"" +
               shown(reading.unread) + "\"";
    };
    return "\"" + shown(text) + "\": read as " + described(got) + ", expected " +
           described(expected);
}

// The documented reading of a rate: the number, or none, and what is left.
struct Documented {
    std::string text;
    std::optional<double> value;
    std::string unread;
};

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// How far the running C library's strtod reads `text` as a number, and the
// number: the standard fixes both, and every glibc since 2.36 gives them.
struct Converted {
    std::size_t read; // 0 where it finds no number
    double value;
};

Converted library_strtod(const std::string &text) {
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return {static_cast<std::size_t>(end - text.c_str()), value};
}

// What the standard says of the reader beside strtod, on any text: the
// reader takes the longest text that can still begin a number, so whatever
// strtod reads as one lies within it, and what it took is a number exactly
// when strtod reads all of it, with the same value. "" where that holds.
std::string strtod_disagreement(const std::string &text) {
    const Reading<double> got = project_real(text);
    const std::size_t taken = text.size() - got.unread.size();
    const Converted library = library_strtod(text);
    const bool whole = library.read > 0 && library.read == taken;
    if (library.read <= taken && got.found == whole &&
        (!got.found || same_number(got.value, library.value)))
        return "";
    char value[64];
    std::snprintf(value, sizeof value, "%a", library.value);
    return "\"" + shown(text) + "\": the reader took " + std::to_string(taken) + " characters, " +
           (got.found ? "a number" : "no number") + "; strtod reads " +
           std::to_string(library.read) + ", " + value;
}

// The reading of the C standard, which musl's own scan shares but for a
// NaN's sign: white space, a sign, then a number that must be whole, its
// exponent with a digit, hexadecimal digits after 0x, a word spelled out, a
// NaN's parentheses closed. The character where the text stops being one
// stays unread, wherever it comes, and all before it is used up, number or
// not.
const Documented documented[] = {
    // Plain numbers, their signs and blanks.
    {"", {}, ""},
    {" ", {}, ""},
    {"\n\t\v\f\r 42", 42.0, ""},
    {"30000", 30000.0, ""},
    {"-100", -100.0, ""},
    {"+.5", 0.5, ""},
    {"-0", -0.0, ""},
    {"+0", 0.0, ""},
    {"-0.0e5", -0.0, ""},
    {"1.", 1.0, ""},
    {".5", 0.5, ""},
    {"00012", 12.0, ""},
    {"1.2.3", 1.2, ".3"},
    {"30000,5", 30000.0, ",5"},
    {"1e5", 1e5, ""},
    {"1e5.3", 1e5, ".3"},
    {"1.5e+07x", 1.5e7, "x"},
    {"1e+0x", 1.0, "x"},
    {"0.e5", 0.0, ""},
    {"1p3", 1.0, "p3"},
    {"\xff\x80", {}, "\xff\x80"},
    {"1\xff", 1.0, "\xff"},
    // A sign alone is used up.
    {"-", {}, ""},
    {"- 1", {}, " 1"},
    {"+-1", {}, "-1"},
    {"-+1", {}, "+1"},
    {"--1", {}, "-1"},
    // A point, or an exponent's letter and its sign, without a digit.
    {".", {}, ""},
    {"-.", {}, ""},
    {".e", {}, "e"},
    {"-.e", {}, "e"},
    {"-.e1", {}, "e1"},
    {"e", {}, "e"},
    {"E5", {}, "E5"},
    {"1e", {}, ""},
    {"1E+", {}, ""},
    {"1e-", {}, ""},
    {"1.e", {}, ""},
    {"9e", {}, ""},
    {"0e", {}, ""},
    {".5e", {}, ""},
    {"1ex", {}, "x"},
    {"3e+x", {}, "x"},
    {"1e+-3", {}, "-3"},
    {"1e--", {}, "-"},
    // Hexadecimal numbers.
    {"0x7530", 30000.0, ""},
    {"0X1P1", 2.0, ""},
    {"-0x1p1", -2.0, ""},
    {"0x1p4", 16.0, ""},
    {"0x1p-3", 0.125, ""},
    {"0x.8", 0.5, ""},
    {"0x.8p1", 1.0, ""},
    {"0x.1p-1", 0.03125, ""},
    {"0x1.p3", 8.0, ""},
    {"0x1.", 1.0, ""},
    {"0xA", 10.0, ""},
    {"0xF", 15.0, ""},
    {"0XaBcDeF", 0xabcdef, ""},
    {"0xF.Fp0", 15.9375, ""},
    {"0x1.8e3", 0x1.8e3p0, ""},
    {"0x1e+3", 30.0, "+3"},
    {"0x1g", 1.0, "g"},
    {"0x1.8.1", 1.5, ".1"},
    {"00x1", 0.0, "x1"},
    {".0x1", 0.0, "x1"},
    {"0.x1", 0.0, "x1"},
    {"0x0.p1", 0.0, ""},
    // ... with a binary exponent's letter, and its sign, without a digit.
    {"0x1p", {}, ""},
    {"0x1.8p", {}, ""},
    {"0x1P+", {}, ""},
    {"0xffp", {}, ""},
    {"0x1.8px", {}, "x"},
    {"0x1p+-", {}, "-"},
    {"0x1p-g", {}, "g"},
    {"0x1.8p-q", {}, "q"},
    // Hexadecimal text without a digit.
    {"0x", {}, ""},
    {"-0x", {}, ""},
    {"0xg", {}, "g"},
    {"-0xg", {}, "g"},
    {"0x-1", {}, "-1"},
    {"0x+1", {}, "+1"},
    {"0xp1", {}, "p1"},
    {"0x.", {}, ""},
    {"-0x.", {}, ""},
    {"0x.p", {}, "p"},
    {"0x.p1", {}, "p1"},
    {"-0x.p1", {}, "p1"},
    {"0x..", {}, "."},
    {"0x.g", {}, "g"},
    // Words, whole, in any case.
    {"inf", infinity, ""},
    {"-inf", -infinity, ""},
    {"+INF", infinity, ""},
    {"InFZ", infinity, "Z"},
    {"infx", infinity, "x"},
    {"INFx", infinity, "x"},
    {"inf(9", infinity, "(9"},
    {"infinity", infinity, ""},
    {"-Infinity", -infinity, ""},
    {"iNfInItY", infinity, ""},
    {"INFINITYx", infinity, "x"},
    {"infinityy", infinity, "y"},
    {"infinity!", infinity, "!"},
    // ... and cut short: the character that breaks one off stays unread.
    {"i", {}, ""},
    {"in", {}, ""},
    {"inx", {}, "x"},
    {"in fin", {}, " fin"},
    {"infi", {}, ""},
    {"infin", {}, ""},
    {"infinit", {}, ""},
    {"infinZZ", {}, "ZZ"},
    {"infiX", {}, "X"},
    {"infinitZ", {}, "Z"},
    {"n", {}, ""},
    {"na", {}, ""},
    {"naZZ", {}, "ZZ"},
    {"NAz", {}, "z"},
    {"n 9", {}, " 9"},
    // A NaN, with what its parentheses may hold, and its sign.
    {"nan", nan_value, ""},
    {"NaN", nan_value, ""},
    {"-nan", -nan_value, ""},
    {"+nan", nan_value, ""},
    {"-nanQ", -nan_value, "Q"},
    {"nan1", nan_value, "1"},
    {"nan)", nan_value, ")"},
    {"nan()", nan_value, ""},
    {"nan(x)", nan_value, ""},
    {"nan(x)Z", nan_value, "Z"},
    {"NAN(_a9)", nan_value, ""},
    {"nan(1e5)", nan_value, ""},
    {"-nan(0)Z", -nan_value, "Z"},
    // ... and parentheses not closed so: the character that shows it
    // stays unread.
    {"nan(", {}, ""},
    {"-NAN(", {}, ""},
    {"nan(x", {}, ""},
    {"nan(x;rest", {}, ";rest"},
    {"nan(x y)", {}, " y)"},
    {"nan(((", {}, "(("},
    {"nan(-1)", {}, "-1)"},
    // Exponents past every bound, after leading zeros, and just past the
    // largest double.
    {"0.01e-99999999999999999999", 0.0, ""},
    {"0.01e99999999999999999999", infinity, ""},
    {"-00.00100e-99999999999999999999x", -0.0, "x"},
    {"0x0.01p-99999999999999999999", 0.0, ""},
    {"0x1.8p1024", infinity, ""},
    {"0x1.fffffffffffffp1023", std::numeric_limits<double>::max(), ""},
    {"0x1.fffffffffffff8p1023", infinity, ""},
    {"0x.ffffffffffffffp1024", infinity, ""},
};

TEST(RealReader, ReadsTheDocumentedNumbers) {
    for (const Documented &c : documented) {
        const Reading<double> expected{c.value.has_value(), c.value.value_or(0.0), c.unread};
        EXPECT_EQ(difference(c.text, project_real(c.text), expected), "");
    }
}

// The library's scan and strtod are compared on glibc, whose versions since
// 2.36 all read the texts compared here alike.
#ifdef __GLIBC__
#define REQUIRE_REFERENCE_SCAN()
#else
#define REQUIRE_REFERENCE_SCAN() GTEST_SKIP() << "the library's scan is compared on glibc"
#endif

// Compares a reader with the running glibc's scan, "%lf" or "%lld", on a
// text that the standard reads one way only, and every glibc since 2.36
// alike: for "%lf", a whole number and what cannot go on with it.
template <typename T> void expect_as_library(const std::string &text) {
#ifdef __GLIBC__
    const std::string differs =
        std::is_same_v<T, double>
            ? difference(text, project_real(text), library_scan<double>(text, "%lf"))
            : difference(text, project_integer(text), library_scan<long long>(text, "%lld"));
    EXPECT_EQ(differs, "") << "as glibc " << gnu_get_libc_version() << " reads it";
#else
    (void)text;
#endif
}

// Every text of the documented reading, beside strtod's.
TEST(RealReader, ReadsWhereStrtodReadsANumber) {
    REQUIRE_REFERENCE_SCAN();
    for (const Documented &c : documented)
        EXPECT_EQ(strtod_disagreement(c.text), "");
}

// Whole numbers, as the library's scan reads them: ranges, overflow,
// underflow, subnormals, the ends of double, and halfway cases, ties to even
// and just off them.
TEST(RealReader, ReadsWholeNumbersAsTheLibraryScan) {
    REQUIRE_REFERENCE_SCAN();
    const char *const cases[] = {
        "30000", "-100", "+.5", "-0", "1.", "00012", "1.2.3", "30000,5", "1e5.3", "0x7530", "0X1P1",
        "-0x1p1", "0x1.8e3", "0xF.Fp0", "-0x.8p1x", "1e308", "1.7976931348623157e308",
        "1.7976931348623159e308", "1e309", "-1e400", "1e-300", "2.2250738585072014e-308", "5e-324",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "-1e-400", "0x1p-1074",
        "0x1p-1075", "0x1.0000000000000000000000000001p-1075", "0x3p-1076",
        "0x1.fffffffffffffp1023", "0x1.fffffffffffff8p1023", "0x1p1024", "0x1.8p1024",
        "1e999999999999", "1e-999999999999", "-1e99999999999999999999999999",
        "1e-99999999999999999999999999", "0e99999999999999999999999999", "0x1p99999999999999999999",
        "0x1p-99999999999999999999", "0.01e-99999999999999999999",
        "-0x82a7610da96d44c04a.f7cfaa24ceb9cd26ep-1115",
        // Halfway cases: ties to even, and just off them.
        "9007199254740993", "9007199254740993.0000000000000000000000000001", "9007199254740995",
        "0x1.fffffffffffff8p0", "0x1.fffffffffffff80000000000000000000000000000001p0",
        "0x1.fffffffffffff7fffffffffffffffffffffffffffffffp0", "0x20000000000001",
        "0x20000000000003"};
    for (const char *text : cases)
        expect_as_library<double>(text);
}

// `number` multiplied by `factor`, both in decimal.
std::string times(std::string number, unsigned long long factor) {
    unsigned long long carry = 0;
    for (std::size_t i = number.size(); i-- > 0;) {
        const unsigned long long product =
            static_cast<unsigned long long>(number[i] - '0') * factor + carry;
        number[i] = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    for (; carry != 0; carry /= 10)
        number.insert(number.begin(), static_cast<char>('0' + carry % 10));
    return number;
}

// Numbers longer than any buffer: the digits that decide their rounding may
// come anywhere, a million digits on.
TEST(RealReader, RoundsNumbersOfAnyLengthAsTheLibraryScan) {
    REQUIRE_REFERENCE_SCAN();
    const std::string million_zeros(1'000'000, '0');
    // Halfway between the two largest subnormals, a point that goes down to
    // the even one, and between the largest subnormal and the smallest normal
    // double, one that goes up: (2^53 - 3) and (2^53 - 1) times 2^-1075, with
    // 768 significant digits, the most that any such point has. Dropping any
    // digit, or a nonzero digit after them, changes how they round.
    std::string fifths = "1";
    for (int i = 0; i < 1075; ++i)
        fifths = times(fifths, 5);
    std::vector<std::string> cases;
    for (unsigned long long odd : {9007199254740989ull, 9007199254740991ull}) {
        const std::string digits = times(fifths, odd);
        const std::string exact = "0." + std::string(1075 - digits.size(), '0') + digits;
        std::string below = exact;
        below.back() = '4';
        cases.insert(cases.end(),
                     {exact, exact + "000000000000000000001", below + "999999999999999999999",
                      exact + million_zeros + "1", "-" + digits + "e-1075"});
    }
    // Halfway between two doubles, 2^53 + 1 among them: a nonzero digit a
    // million digits on still rounds them up.
    cases.insert(cases.end(), {
                                  "9007199254740993." + million_zeros,
                                  "9007199254740993." + million_zeros + "1",
                                  "9007199254740993" + million_zeros + "e-1000000",
                                  "9007199254740993" + million_zeros + "1e-1000001",
                                  "0x1.00000000000008" + million_zeros + "p0",
                                  "0x1.00000000000008" + million_zeros + "1p0",
                                  "0x1.fffffffffffff8" + million_zeros + "p0",
                                  "0x1.fffffffffffff7" + std::string(1'000'000, 'f') + "p0",
                              });
    // The point far from the digits.
    cases.insert(cases.end(), {
                                  "1" + million_zeros + "e-1000000",
                                  "0." + million_zeros + "1e1000001",
                                  "0." + million_zeros + "1e99999999999999999999",
                                  "-" + million_zeros + "e99999999999999999999",
                                  std::string(1'000'000, '9') + "e-999700",
                                  "0x" + million_zeros + "1p-4000000",
                                  "0x." + million_zeros + "1p4000000",
                                  "0x1" + million_zeros + "p-4000000",
                                  "0x" + std::string(300, 'f') + "p-1200",
                              });
    for (const std::string &text : cases)
        expect_as_library<double>(text);
}

// Text made of the pieces of numbers, as the user may type them by mistake.
std::string number_like_text(Random &random) {
    static const std::vector<std::string> pieces = {
        "0",   "1", "5", "9",  "00",  "314159265358979323846",
        "+",   "-", ".", "e",  "E",   "p",
        "P",   "x", "X", "0x", "a",   "f",
        "i",   "n", "t", "y",  "inf", "infinity",
        "nan", "(", ")", " ",  "\n"};
    std::string text;
    for (std::size_t count = 1 + std::size_t(random() % 10); count > 0; --count)
        text += pieces[std::size_t(random() % pieces.size())];
    return text;
}

// On text made of those pieces, the reader and strtod agree on what a number
// is, and on its value.
TEST(RealReader, AgreesWithStrtodOnRandomText) {
    REQUIRE_REFERENCE_SCAN();
    stress(16, 20000,
           [](Random &random) { EXPECT_EQ(strtod_disagreement(number_like_text(random)), ""); });
}

// Long strings of decimal or hexadecimal digits with an exponent, around the
// limits of double and through the subnormals.
TEST(RealReader, AgreesWithTheLibraryScanOnRandomLongNumbers) {
    REQUIRE_REFERENCE_SCAN();
    stress(17, 6000, [](Random &random) {
        const bool hex = random() % 2 != 0;
        std::string digits;
        const bool long_one = random() % 4 == 0;
        const std::size_t length = 1 + std::size_t(random() % (long_one ? 1500 : 40));
        for (std::size_t i = 0; i < length; ++i)
            digits += "0123456789abcdef"[random() % (hex ? 16 : 10)];
        if (random() % 2)
            digits.insert(std::size_t(random() % (digits.size() + 1)), ".");
        const long long exponent = hex ? static_cast<long long>(random() % 4600) - 3800
                                       : static_cast<long long>(random() % 1400) - 1100;
        expect_as_library<double>((random() % 2 ? "-" : "") + std::string(hex ? "0x" : "") +
                                  digits + (hex ? "p" : "e") + std::to_string(exponent));
    });
}

// The conversion may report a range error, but the programs take the read's
// failure from errno right after the scan.
TEST(RealReader, LeavesErrnoAsTheReadingLeftIt) {
    for (const char *text : {"1e999", "1e-999", "4e-320", "nan", "x"})
        for (int before : {0, EIO}) {
            errno = before;
            text_input in{text};
            scan_real(in);
            EXPECT_EQ(errno, before) << text;
        }
}

TEST(IntegerReader, ReadsWhatTheLibraryScanReads) {
    REQUIRE_REFERENCE_SCAN();
    const char *const cases[] = {
        "",
        " ",
        "\n\t 42x",
        "-0",
        "+7",
        "-",
        "+",
        "- 1",
        "+-1",
        "--1",
        "-x",
        "0x1f",
        "007",
        "12.5",
        "1e5",
        "9223372036854775807",
        "-9223372036854775808",
        "-9223372036854775807",
    };
    for (const char *text : cases)
        expect_as_library<long long>(text);
    stress(18, 20000, [](Random &random) {
        static const std::vector<std::string> pieces = {"0", "7",  "42", "123456789", "+", "-",
                                                        " ", "\n", "x",  ".",         "e", "a"};
        std::string text;
        std::size_t digits_in_a_row = 0;
        for (std::size_t count = 1 + std::size_t(random() % 10); count > 0; --count) {
            const std::string &piece = pieces[std::size_t(random() % pieces.size())];
            digits_in_a_row = is_digit(piece[0]) ? digits_in_a_row + piece.size() : 0;
            if (digits_in_a_row > 18) // past the range of long long, which the scan leaves open
                break;
            text += piece;
        }
        expect_as_library<long long>(text);
    });
}

// A command-line argument is an int where it is one whole, within range.
TEST(IntArgument, TakesAWholeIntAndNothingElse) {
    const struct {
        const char *text;
        bool found;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"-8", true, -8},
        {"+16", true, 16},
        {" 12", true, 12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"x", false, 0},
        {"12x", false, 0},
        {"12 ", false, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
    };
    for (const auto &c : cases) {
        const scanned_int n = int_argument(c.text);
        EXPECT_EQ(n.found, c.found) << '"' << c.text << '"';
        EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    }
}

} // namespace
