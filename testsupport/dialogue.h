// A program's expected dialogue, read from the plain text file beside its
// source (NAME.dialogue in the program's folder): the texts that it prints,
// each named once, and runs of it, each what the user types and what the
// program shows, in turn. The tests take every text that they expect from
// there, so that a change to what a program prints is made in its source and
// in that one file. CONTRIBUTING.md describes the format; the labs' cases are
// written in it too.
#pragma once

#include "terminal.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One step of a run: what the program shows next, or what the user types.
struct Step {
    bool typed;
    std::string text;
};

struct DialogueRun {
    std::string title;
    std::vector<std::string> args;
    std::vector<Step> steps;
    int status = 0;

    // All that the user types: the input, through a pipe.
    std::string input() const;
    // All that the program shows: the output, through a pipe.
    std::string output() const;
    // What a terminal shows, where the echo puts each answer after what was
    // shown before it.
    std::string screen() const;
    // Whether the user types anything at all.
    bool reads() const;
};

struct Dialogue {
    std::string path;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<DialogueRun> runs;

    // The text or the list of that name; a name that the file does not
    // define throws, naming the file.
    const std::string &text(const std::string &name) const;
    const std::vector<std::string> &list(const std::string &name) const;
};

// Reads a dialogue file. A line that does not follow the format throws,
// naming the file, the line and what is wrong with it.
Dialogue read_dialogue(const std::string &path);

// The quoted strings of a text, as a dialogue file writes them ("2", "a\tb",
// "\e[0m"); a word outside quotes or a string left open throws.
std::vector<std::string> quoted_strings(const std::string &text);

// The dialogue of one of the suite's programs, read once.
const Dialogue &dialogue(std::string_view program);

// Runs a program's dialogue in the session, typing each answer once the
// program waits for it. Success where at each wait the program has shown
// exactly what the dialogue shows before that answer (on a terminal, with
// the echo of the answers before it), and where it ends with the rest and
// the dialogue's status.
::testing::AssertionResult runs_as_written(Session &session, const DialogueRun &r, bool terminal);

// `format` with its conversions (%d, %s, ...) filled as printf fills them:
// for the texts of a dialogue that are a program's printf formats.
template <typename... Values> std::string fill(const std::string &format, Values... values) {
    const int size = std::snprintf(nullptr, 0, format.c_str(), values...);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format.c_str(), values...);
    return text;
}

} // namespace testsupport
