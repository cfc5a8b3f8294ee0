// Compares outputs and tables of cases with reports that fit on a screen:
// GoogleTest's own diff of two strings grows with their size, to gigabytes
// for a figure, and a table reports each failed case in full.
#pragma once

#include "run.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// Success where `got` is `expected`, byte for byte; else a report of the
// first line where they part, as expected and as got (a stretch of each
// around the first differing byte), its number, and how long each output is.
::testing::AssertionResult same_output(const std::string &expected, const std::string &got);

// Success where the run exited with `status`, wrote nothing on standard
// error and printed `out`; else the first of these that differs, in a few
// lines.
::testing::AssertionResult ran_as(const RunResult &got, const std::string &out, int status = 0);

// Where a cut of `text` at `at` keeps whole UTF-8 characters: at `at`, or
// before it at the start of the character that it would split.
std::size_t at_character(const std::string &text, std::size_t at);

// `text` quoted on one line, its control characters written out, and cut
// after `most` bytes: for naming a case by its input.
std::string in_quotes(const std::string &text, std::size_t most = 60);

// The last `most` bytes of `text`, quoted as in_quotes quotes, with how long
// it is: what a screen shows last, where a test waited in vain.
std::string last_of(const std::string &text, std::size_t most = 200);

// Gathers the cases of a table that fail: the first few in full, and how
// many more.
class FailedCases {
  public:
    // Counts the case `name`, and records it where `result` failed. Gives
    // whether it passed.
    bool check(const ::testing::AssertionResult &result, const std::string &name);

    std::size_t cases() const { return cases_; }
    std::size_t failed() const { return failed_; }
    // The failed cases shown in full, each its name and what differs, then
    // how many more failed.
    std::string details() const;

  private:
    std::size_t cases_ = 0;
    std::size_t failed_ = 0;
    std::string shown_; // the cases shown in full
};

// Reports the failed cases of a table once it goes out of scope. A change to
// a program that fails every case of a table of a thousand still fits on a
// screen.
class CaseReport {
  public:
    // Where the table is, for the report: the place that makes it.
    explicit CaseReport(const char *file = __builtin_FILE(), int line = __builtin_LINE());
    ~CaseReport();
    CaseReport(const CaseReport &) = delete;
    CaseReport &operator=(const CaseReport &) = delete;

    bool check(const ::testing::AssertionResult &result, const std::string &name) {
        return cases_.check(result, name);
    }

  private:
    const char *file_;
    int line_;
    FailedCases cases_;
};

} // namespace testsupport
