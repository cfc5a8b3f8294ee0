// Plays expected runs (expected.h) as a person would: starts each command in
// a shell, through pipes or on a terminal, types each answer once the command
// waits for it, and compares what the screen then shows with what the run
// shows. An update writes back, in place, the output lines and the statuses
// that have changed.
#pragma once

#include "compare.h"
#include "expected.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

// Where a run's commands run: /bin/sh, with what else the run takes for
// granted.
struct Shell {
    std::string path;             // put before the PATH of the test
    std::vector<std::string> env; // NAME=value
    std::string dir;              // the working folder; empty for this one
    std::string setup = {};       // a command run first, as a document's own
};

// The folder of the suite's programs, as a shell finds them by name (see
// program_folder in run.h), made in `scratch` where that is needed.
Shell programs_shell(const std::string &scratch);

// How the commands run: with standard input and output pipes, the answers
// shown where the command waited for them; on a terminal, where the screen
// holds the echo; or on a terminal, the command paced (pacing.h), which
// shows a screen that is read too early, or an answer typed before the
// command waits, in every run.
enum class Way { pipe, terminal, paced };

// "through a pipe", "on a terminal", "on a terminal, paced".
std::string way_name(Way way);

// What a file cannot show, which the comparison allows for: blanks at the
// end of a line (a manual page), and colours, where the run does not say
// with `written` how its characters are written (a document).
struct Allowance {
    bool trailing_blanks = false;
    bool colours = false;
};

// How long a command may take, and how much it may print.
struct Limits {
    std::chrono::milliseconds command = 20s;
    std::size_t output = std::size_t{64} << 20;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Every command played to its end, past a difference, as an update needs
    // them; else a command is stopped where its screen parts from the run.
    bool to_the_end = false;
};

// What one command did.
struct Played {
    std::string screen;                // as a person saw it, and as its file writes it
    int status = -1;                   // its exit status, as a shell gives it
    int signal = 0;                    // the signal that ended it, where one did
    bool hung = false;                 // it neither ended nor waited for input in time
    bool waits = false;                // it waited for input after the run's last answer
    bool overflowed = false;           // it printed more than the limit
    bool stopped = false;              // it was stopped where it parted from the run
    std::chrono::milliseconds took{0}; // from its start to its end
    std::string errors;                // its standard error, through a pipe
};

struct Outcome {
    std::vector<Played> commands; // those that ran, in turn
    // "" where every command came out as the run shows it; else the first
    // that did not, what differs, in a few lines, however long the run.
    std::string problem;
};

// Plays the run's commands in turn, through one shell each. Stops at the
// first command that does not come out as the run shows it, unless the
// limits say to play them to the end.
Outcome play(const Transcript &r, const Shell &shell, Way way, Allowance allowance = {},
             const Limits &limits = {});

// What playing a run each of several ways found, one report a fault: where
// two ways find the same difference (their screens' lengths aside), it is
// reported once, naming both. Once a way finds a command that does not end,
// the others are not tried: they would wait as long.
struct Finding {
    std::string ways;    // "through a pipe and on a terminal"
    std::string problem; // as Outcome has it
    bool hung = false;   // a command neither ended nor waited in time
};
bool same_fault(const std::string &problem, const std::string &other);
std::vector<Finding> play_each_way(const Transcript &r, const Shell &shell,
                                   const std::vector<Way> &ways, Allowance allowance = {},
                                   const Limits &limits = {});

// Records a run's findings in `report` under the run's `name`: that it
// passed, or each fault with the ways that found it.
void report_findings(CaseReport &report, const std::string &name,
                     const std::vector<Finding> &found);

// The rewrites that an update gathers, by file: `count` lines from line
// `first` on (counted from 1) replaced by `lines`.
struct Edit {
    std::size_t first;
    std::size_t count;
    std::vector<std::string> lines;
};
using Edits = std::map<std::string, std::map<std::size_t, Edit>>;

// The run's lines made to show what `outcome`, played to the end, found, as the run's file
// writes them, into `edits`: the output lines that read otherwise and the
// statuses written anew, the commands, the notes, the lines that "..."
// leaves out and the lines that stay as they were. "" where they could be;
// else why not: a command that was not found or is not executable, that was
// killed by a signal, did not end, or printed what the file cannot show.
std::string rewrite(const Transcript &r, const Outcome &outcome, Allowance allowance, Edits &edits);

// Writes the rewrites into their files.
void apply(const Edits &edits);

// Whether the tests are run to update what they check (the build's target
// update does so): the folder where they leave what they would change.
bool updating();

// What an update gathers: the rewrites, and the runs that it cannot rewrite,
// each named with the reason.
struct Update {
    Edits edits;
    std::vector<std::string> refused;
};

// Plays the run on a terminal to its end, and gathers its rewrite, or why it
// cannot be rewritten, into `update`.
void bring_up_to_date(const Transcript &r, const Shell &shell, Allowance allowance, Update &update);

// In an update, leaves what `update` gathered to be applied once every test
// that updates has run, with what this process left before; one run refused
// keeps every file as it is. Outside an update, it does nothing.
void propose(const Update &update);

} // namespace testsupport
