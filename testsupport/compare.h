// Compares outputs of any size with a report that fits on a screen: GoogleTest's
// own diff of two strings grows with their size, to gigabytes for a figure.
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// Success where `got` is `expected`, byte for byte; else a report of the
// first line where they part, as expected and as got (a stretch of each
// around the first differing byte), its number, and how long each output is.
::testing::AssertionResult same_output(const std::string &expected, const std::string &got);

} // namespace testsupport
