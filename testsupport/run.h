// Runs a built program the way a user does: arguments, standard-input bytes,
// and back come standard output, standard error and the exit status.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

// The items of a list such as the build hands the tests (program names,
// manual pages): `text` cut at each `separator`.
std::vector<std::string> split(const std::string &text, char separator = ',');

// The whole of a file's bytes; none for a file that cannot be read.
std::string read_file(const std::string &path);

// A test's own scratch folder, made empty, and removed with all it holds
// when the test ends, however it ends.
struct Scratch {
    std::string path;
    explicit Scratch(const std::string &name);
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// Full path of a program in the build tree's bin folder.
std::string program(std::string_view name);

// The command that starts the built program at `path`: the path alone, or in
// a cross build the emulator and its options before it.
std::vector<std::string> program_command(const std::string &path);

// Whether the programs run behind an emulator, as in a cross build.
bool emulated();

// A folder in which a shell finds the suite's programs by their names, as in
// a user's PATH: the build's bin folder, or in a cross build `scratch`, made
// into a folder of small scripts that start each program behind the emulator.
std::string program_folder(const std::vector<std::string> &names, const std::string &scratch);

// What `name` starts with `args`: a bare name is a program of the suite, a
// path a tool of the build machine.
std::vector<std::string> command_line(std::string_view name, const std::vector<std::string> &args);

struct RunOptions {
    std::string input;                       // written to standard input, then closed
    std::chrono::milliseconds timeout = 20s; // the child is killed past it
    std::string stdout_path;                 // when set, standard output goes to this file
    std::string stdin_path;                  // when set, standard input comes from this file
    bool stdin_closed = false;               // the program starts without standard input
    bool stdout_closed = false;              // the program starts without standard output
    bool stdout_reader_gone = false;         // standard output is a pipe that nobody reads
    bool sigpipe_ignored = false;            // the program starts with SIGPIPE ignored
    std::size_t max_output = 64u << 20;      // the child is killed when it prints more
    // When not zero, the program's stack may grow to this many bytes, a whole
    // number of KiB, and no further, as under `ulimit -s`; behind an
    // emulator, the guest's stack.
    std::size_t stack_limit = 0;
    // When set, this shared library is loaded into the program before all
    // others (LD_PRELOAD), to stand in for functions of the C library.
    std::string preload;
    // The input lies whole in the pipe before the program starts, and what
    // the program leaves unread of it is kept, as the next reader of the pipe
    // would get it. The input must fit into an empty pipe.
    bool keep_unread_input = false;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;          // exit status, when the program exited
    int signal = 0;           // the signal that ended it, else 0
    bool timed_out = false;   // killed because it ran past the timeout
    bool overflowed = false;  // killed because it printed more than max_output
    std::string unread_input; // with keep_unread_input: what the program did not read
};

RunResult run(std::string_view name, const std::vector<std::string> &args,
              const RunOptions &options = {});

// The common case: a program fed the given input, no arguments.
RunResult run_with_input(std::string_view name, std::string input);

// "exited with status 0", "killed by signal 11", "timed out", ... for messages.
std::string describe(const RunResult &result);

} // namespace testsupport
