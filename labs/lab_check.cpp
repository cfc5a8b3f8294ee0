// lab-check: runs a lab's cases against the learner's build, and tells in a
// few lines a case what differs, or that everything passes.
//
//   build/test/labs/lab-check NAME [--from FOLDER]
//
// The cases are labs/NAME/cases.dialogue. They run the build's program NAME,
// or FOLDER/NAME, through a pipe and, where they type answers, on a terminal
// too. A lab with a caller.c checks the module instead: the caller is built
// against the build's rectang.o and the header in modularize/include, or
// against FOLDER's rectang.o and rectang.h, and the cases run it.
#include "compare.h"
#include "dialogue.h"
#include "run.h"
#include "terminal.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// What a case gives the program: its arguments, and what is typed.
std::string given(const DialogueRun &r) {
    std::string text;
    for (const std::string &arg : r.args)
        text += (text.empty() ? "arguments: " : " ") + in_quotes(arg);
    if (!text.empty())
        text += ", ";
    return text + "typed: " + (r.reads() ? in_quotes(r.input(), 120) : "nothing");
}

// "1 case", "3 cases".
std::string counted(std::size_t count, const std::string &thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Builds the module lab's caller into `folder`, against the module's object
// and header in `module`, `include`; gives its path, or "" after telling why.
std::string built_caller(const fs::path &lab, const fs::path &object, const fs::path &include,
                         const fs::path &folder) {
    const std::string caller = (folder / "caller").string();
    std::vector<std::string> args = split(LAB_C_FLAGS, ' ');
    std::erase(args, "");
    args.insert(args.end(), {"-std=c11", "-Wall", "-Wextra", "-Werror", "-I", include.string(),
                             "-o", caller, (lab / "caller.c").string(), object.string()});
    RunOptions options;
    options.timeout = 120s;
    const RunResult r = run(LAB_C_COMPILER, args, options);
    if (r.status == 0)
        return caller;
    // The compiler's first lines name the first error; the rest follows from it.
    std::string first;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < r.err.size() && lines < 8; ++lines) {
        const std::size_t end = std::min(r.err.find('\n', at), r.err.size());
        first += "  " + r.err.substr(at, std::min<std::size_t>(end - at, 160)) + "\n";
        at = end + 1;
    }
    std::printf("lab %s: its caller does not build against the module (%s):\n%s",
                lab.filename().c_str(), object.c_str(), first.c_str());
    return "";
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!(args.size() == 1 || (args.size() == 3 && args[1] == "--from"))) {
        std::fprintf(stderr, "usage: lab-check NAME [--from FOLDER]\n");
        return 2;
    }
    const std::string name = args[0];
    const fs::path lab = fs::path(DEMOS_SOURCE_DIR) / "labs" / name;
    const fs::path from = args.size() == 3 ? fs::absolute(args[2]) : fs::path();
    if (!fs::exists(lab / "cases.dialogue")) {
        std::string known;
        for (const fs::directory_entry &entry : fs::directory_iterator(lab.parent_path()))
            if (fs::exists(entry.path() / "cases.dialogue"))
                known += " " + entry.path().filename().string();
        std::fprintf(stderr, "lab-check: there is no lab %s; the labs are:%s\n", name.c_str(),
                     known.c_str());
        return 2;
    }
    Dialogue cases;
    try {
        cases = read_dialogue((lab / "cases.dialogue").string());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lab-check: %s\n", e.what());
        return 2;
    }

    std::string checked = from.empty() ? program(name) : (from / name).string();
    const fs::path scratch = fs::temp_directory_path() / ("lab-check." + std::to_string(getpid()));
    if (fs::exists(lab / "caller.c")) {
        fs::create_directories(scratch);
        checked = from.empty() ? built_caller(lab, DEMOS_BUILD_DIR "/lib/rectang.o",
                                              DEMOS_SOURCE_DIR "/modularize/include", scratch)
                               : built_caller(lab, from / "rectang.o", from, scratch);
    } else if (!fs::exists(checked)) {
        std::printf("lab %s: there is no program %s; build it first\n", name.c_str(),
                    checked.c_str());
        return 1;
    }

    FailedCases checks;
    bool terminal_too = false;
    const auto check = [&](const ::testing::AssertionResult &result, const std::string &what,
                           const DialogueRun &r) {
        checks.check(result, "\"" + r.title + "\", " + what + " (" + given(r) + ")");
    };
    if (!checked.empty()) {
        const std::vector<std::string> command = program_command(checked);
        for (const DialogueRun &r : cases.runs) {
            std::vector<std::string> words(command.begin() + 1, command.end());
            words.insert(words.end(), r.args.begin(), r.args.end());
            RunOptions options;
            options.input = r.input();
            check(ran_as(run(command[0], words, options), r.output(), r.status), "through a pipe",
                  r);
            if (r.reads()) {
                terminal_too = true;
                Terminal term(command[0], words);
                check(runs_as_written(term, r, true), "on a terminal", r);
            }
        }
    }
    fs::remove_all(scratch);
    if (checked.empty())
        return 1;
    if (checks.failed() == 0) {
        std::printf("lab %s: every check passes: %s, through a pipe%s.\n", name.c_str(),
                    counted(cases.runs.size(), "case").c_str(),
                    terminal_too ? " and on a terminal" : "");
        return 0;
    }
    std::printf("lab %s: %zu of %s failed.\n%s\n", name.c_str(), checks.failed(),
                counted(checks.cases(), "check").c_str(), checks.details().c_str());
    return 1;
}
