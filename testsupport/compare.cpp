/*
 * Implements the comparisons and reports declared alongside it. same_output finds the first
 * differing byte with std::mismatch, works out its line, and shows both outputs from the same
 * offset a little before that byte. ran_as checks how the run ended in a fixed order: timeout,
 * overflow or signal first, then exit status, then standard error, and only then the output.
 * in_quotes and last_of cut text only where a UTF-8 character starts, using at_character.
 * FailedCases keeps a full report for only the first shown_cases failures, and CaseReport adds one
 * GoogleTest failure for all of them when it is destroyed.
 */
#include "compare.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace testsupport {

namespace {

// The stretch of a line that a report shows at most.
constexpr std::size_t shown_bytes = 60;

// The failed cases of a table that a report shows in full.
constexpr std::size_t shown_cases = 3;

std::size_t lines_in(const std::string &text) {
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // A last line without a newline still counts: "a\nb" is 1 + 1 = 2 lines, "a\n" is 1, and "" is
    // 0.
    return ends + (text.empty() || text.back() == '\n' ? 0 : 1);
}

std::string length(const std::string &text) {
    const std::size_t lines = lines_in(text);
    return std::to_string(text.size()) + " bytes in " + std::to_string(lines) +
           (lines == 1 ? " line" : " lines");
}

// One byte as a quoted text shows it: what a terminal would act on written
// out, the quote and the backslash escaped.
std::string written_out(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\')
        return std::string("\\") + c;
    if (byte == '\n')
        return "\\n";
    // Other control bytes and DEL are shown in hex, so ESC prints as \x1b instead of acting on the
    // terminal.
    if (byte < 0x20 || byte == 0x7f) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", byte);
        return code;
    }
    return std::string(1, c);
}

// The bytes of `text` from `from`, up to the end of their line and at most
// shown_bytes, quoted; a line cut short ends in "..", a whole one in its \n.
std::string excerpt(const std::string &text, std::size_t from) {
    if (from >= text.size())
        return "(the end of the output)";
    // find gives npos when the rest has no newline, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::size_t cut = at_character(text, std::min(end, from + shown_bytes));
    // A leading .. marks an excerpt that begins partway through a line.
    std::string shown = from > 0 && text[from - 1] != '\n' ? "..\"" : "\"";
    for (std::size_t i = from; i < cut; ++i)
        shown += written_out(text[i]);
    if (cut < end)
        return shown + "\" ..";
    return shown + (end < text.size() ? "\\n\"" : "\" (no line end)");
}

// A report's lines, each but the first indented by two more blanks.
std::string indented(const std::string &report) {
    std::string text;
    for (char c : report) {
        text += c;
        if (c == '\n')
            text += "  ";
    }
    return text;
}

} // namespace

std::size_t at_character(const std::string &text, std::size_t at) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so this steps back to the lead byte. An
    // `at` of 0 or at the end of the text is kept as it is.
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

::testing::AssertionResult same_output(const std::string &expected, const std::string &got) {
    if (got == expected)
        return ::testing::AssertionSuccess();
    // `at` is the first differing index in expected. It equals expected.size() when expected is a
    // prefix of got, and excerpt then reports the end of the output.
    const auto parted = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    const auto at = static_cast<std::size_t>(parted.first - expected.begin());
    const std::size_t line_start = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    const auto line = static_cast<std::size_t>(
        std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(line_start),
                   '\n') +
        1);
    // A little of the line before the first differing byte, for context.
    const std::size_t from =
        at_character(expected, std::max(line_start, at - std::min(at, shown_bytes / 3)));
    // Both excerpts start at the same `from`, because the outputs agree up to `at`.
    return ::testing::AssertionFailure()
           << "the outputs part at line " << line << ", byte " << at - line_start + 1
           << " of the line\n  expected: " << excerpt(expected, from)
           << "\n  got:      " << excerpt(got, from) << "\n  expected " << length(expected)
           << ", got " << length(got);
}

::testing::AssertionResult ran_as(const RunResult &got, const std::string &out, int status) {
    // A run that ended abnormally is reported first, because its status and output say nothing
    // useful.
    if (got.timed_out || got.overflowed || got.signal != 0)
        return ::testing::AssertionFailure()
               << (got.timed_out    ? std::string("timed out")
                   : got.overflowed ? std::string("printed more than the limit")
                                    : "killed by signal " + std::to_string(got.signal))
               << (got.err.empty() ? "" : "; standard error: " + in_quotes(got.err));
    if (got.status != status)
        return ::testing::AssertionFailure()
               << "exited with status " << got.status << ", not " << status
               << (got.err.empty() ? "" : "; standard error: " + in_quotes(got.err));
    // A correct status with anything on standard error still fails.
    if (!got.err.empty())
        return ::testing::AssertionFailure() << "wrote on standard error: " << in_quotes(got.err);
    return same_output(out, got.out);
}

std::string in_quotes(const std::string &text, std::size_t most) {
    const std::size_t cut = at_character(text, std::min(text.size(), most));
    std::string shown = "\"";
    for (std::size_t i = 0; i < cut; ++i)
        shown += written_out(text[i]);
    shown += '"';
    if (cut < text.size())
        shown += " .. (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

std::string last_of(const std::string &text, std::size_t most) {
    if (text.size() <= most)
        return in_quotes(text, most);
    // Cut before the first whole character of the last `most` bytes.
    std::size_t from = text.size() - most;
    // This steps forward rather than back, so the tail never grows past `most` bytes.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return ".." + in_quotes(text.substr(from), most) + " (the last " +
           std::to_string(text.size() - from) + " of " + std::to_string(text.size()) + " bytes)";
}

bool FailedCases::check(const ::testing::AssertionResult &result, const std::string &name) {
    ++cases_;
    if (result)
        return true;
    // failed_ counts every failure, but only the first shown_cases messages are kept. Indenting
    // keeps a multi-line message under its name.
    if (++failed_ <= shown_cases)
        shown_ += "\n" + name + ":\n  " + indented(result.message());
    return false;
}

std::string FailedCases::details() const {
    if (failed_ <= shown_cases)
        return shown_;
    return shown_ + "\n(and " + std::to_string(failed_ - shown_cases) + " more)";
}

CaseReport::CaseReport(const char *file, int line) : file_(file), line_(line) {}

// Nothing is reported when every case passed. With 1000 of 1000 failing, the report is "1000 of
// 1000 cases failed, the first 3:", then three cases and "(and 997 more)".
CaseReport::~CaseReport() {
    const std::size_t failed = cases_.failed();
    if (failed == 0)
        return;
    ADD_FAILURE_AT(file_, line_) << failed << " of " << cases_.cases() << " cases failed"
                                 << (failed > shown_cases
                                         ? ", the first " + std::to_string(shown_cases)
                                         : "")
                                 << ":" << cases_.details();
}

} // namespace testsupport
