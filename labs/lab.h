// A lab and its check, for the learner's check (lab-check) and the suite's
// proof of every lab (labs_test) alike.
//
// A lab is a folder of labs/: its page (README.md), whose examples show what
// the changed program must print, its cases (cases.dialogue), and its
// reference solution, the change that it makes (solution.patch). Its runs,
// the page's examples and then the cases, run one program of the suite; or,
// for the module's lab, its caller (caller.c), built against the module.
#pragma once

#include "expected.h"
#include "play.h"

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct Lab {
    std::string name;      // its folder's
    std::string folder;    // the folder itself
    std::string technique; // as its page's title names it
    std::string program;   // what its runs run: a program's name, or "./caller"
    std::vector<testsupport::Transcript> runs;
};

// The labs of the tree whose top folder is `top`: the folders of its labs/
// with a page, sorted by name.
std::vector<std::string> lab_names(const std::string &top);

// Reads the lab `name` of the tree `top`. A file that does not follow its
// form, or runs of more than one program, throw, naming the file and the
// line.
Lab read_lab(const std::string &top, const std::string &name);

// The source files that a lab's program is built from, relative to the top
// of the tree.
std::vector<std::string> sources_of(const Lab &lab);

enum class State { passes, fails, does_not_build };

struct Checked {
    State state = State::fails;
    std::string report; // what the learner reads: a few lines, however it went
};

// How long a whole check may take, the builds included, whatever the
// program does.
inline constexpr std::chrono::seconds check_time{30};

// Builds the lab's program from the sources of the tree `top`, with the
// programs' strict flags, and, where the machine runs it natively, once more
// with the sanitizers; then plays the lab's runs against each build, through
// a pipe and, where they type answers, on a terminal. A fault found by more
// than one way, or in both builds, is reported once.
Checked check_lab(const Lab &lab, const std::string &top);

// The lab's program built from the sources of `top` into `folder`, as the
// check builds it, with the programs' strict flags alone: the shell in which
// its runs run. False, with the compiler's first lines in `errors`, where it
// does not build.
bool build_lab(const Lab &lab, const std::string &top, const std::string &folder,
               testsupport::Shell &shell, std::string &errors);

} // namespace testsupport
