#include "compare.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace testsupport {

namespace {

// The stretch of a line that a report shows at most.
constexpr std::size_t shown_bytes = 60;

std::size_t lines_in(const std::string &text) {
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return ends + (text.empty() || text.back() == '\n' ? 0 : 1);
}

std::string length(const std::string &text) {
    return std::to_string(text.size()) + " bytes in " + std::to_string(lines_in(text)) + " lines";
}

// The bytes of `text` from `from`, up to the end of their line and at most
// shown_bytes, quoted, with what a terminal would act on written out.
std::string excerpt(const std::string &text, std::size_t from) {
    if (from >= text.size())
        return "(the end of the output)";
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string shown = from > 0 && text[from - 1] != '\n' ? "..\"" : "\"";
    for (std::size_t i = from; i < std::min(end, from + shown_bytes); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += text[i];
        } else if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            shown += code;
        } else {
            shown += text[i];
        }
    }
    shown += end < text.size() ? "\\n\"" : "\" (no line end)";
    if (end - from > shown_bytes)
        shown += " ..";
    return shown;
}

} // namespace

::testing::AssertionResult same_output(const std::string &expected, const std::string &got) {
    if (got == expected)
        return ::testing::AssertionSuccess();
    const auto parted = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    const auto at = static_cast<std::size_t>(parted.first - expected.begin());
    const std::size_t line_start = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    const auto line = static_cast<std::size_t>(
        std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(line_start),
                   '\n') +
        1);
    // A little of the line before the first differing byte, for context.
    const std::size_t from = std::max(line_start, at - std::min(at, shown_bytes / 3));
    return ::testing::AssertionFailure()
           << "the outputs part at line " << line << ", byte " << at - line_start + 1
           << " of the line\n  expected: " << excerpt(expected, from)
           << "\n  got:      " << excerpt(got, from) << "\n  expected " << length(expected)
           << ", got " << length(got);
}

} // namespace testsupport
