// Every lab can be done within the programs' rules: its check fails on the
// delivered program, and passes with the lab's reference solution, built by
// hand with one compiler line and the programs' strict flags, and again under
// the sanitizers. Its page shows what the cases expect.
#include "compare.h"
#include "dialogue.h"
#include "run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const fs::path labs_folder = DEMOS_SOURCE_DIR "/labs";

// The labs: the folders of labs/ that hold cases, as the build found them.
std::vector<std::string> labs() {
    return split(LAB_NAMES);
}

RunResult lab_check(const std::vector<std::string> &args) {
    const std::vector<std::string> command = program_command(LAB_CHECK);
    std::vector<std::string> words(command.begin() + 1, command.end());
    words.insert(words.end(), args.begin(), args.end());
    RunOptions options;
    options.timeout = 300s;
    return run(command[0], words, options);
}

// Builds the lab's reference solution into `folder` with one compiler line:
// its program, or the module's object beside the module's header.
RunResult build_solution(const std::string &name, const fs::path &folder,
                         const std::vector<std::string> &extra) {
    const fs::path solution = labs_folder / name / "solution";
    std::vector<std::string> args = split(LAB_FLAGS, ' ');
    args.insert(args.end(), extra.begin(), extra.end());
    if (fs::exists(labs_folder / name / "caller.c")) {
        fs::copy_file(solution / "rectang.h", folder / "rectang.h");
        args.insert(args.end(),
                    {"-fno-exceptions", "-fno-rtti", "-c", "-I", solution.string(), "-o",
                     (folder / "rectang.o").string(), (solution / "rectang.cpp").string()});
    } else {
        args.insert(args.end(), {"-I", DEMOS_SOURCE_DIR, "-o", (folder / name).string(),
                                 (solution / (name + ".cpp")).string()});
    }
    RunOptions options;
    options.timeout = 300s;
    return run(LAB_CXX_COMPILER, args, options);
}

class Lab : public ::testing::TestWithParam<std::string> {};

TEST_P(Lab, FailsOnTheProgramAndPassesWithItsSolution) {
    const std::string name = GetParam();
    const RunResult before = lab_check({name});
    EXPECT_EQ(before.status, 1) << "on the delivered program: " << describe(before) << "\n"
                                << last_of(before.out, 400);
    const Scratch scratch("lab-" + name);
    for (const bool sanitized : {false, true}) {
        if (sanitized && emulated()) {
            std::puts("the emulator runs no program built with the sanitizers: the solution "
                      "is tried as built alone");
            continue;
        }
        const fs::path folder = fs::path(scratch.path) / (sanitized ? "sanitized" : "strict");
        fs::create_directories(folder);
        const std::vector<std::string> extra =
            sanitized ? split(LAB_SANITIZERS, ' ') : std::vector<std::string>{};
        const RunResult built = build_solution(name, folder, extra);
        ASSERT_EQ(built.status, 0)
            << (sanitized ? "sanitized: " : "") << describe(built) << last_of(built.err, 600);
        const RunResult after = lab_check({name, "--from", folder.string()});
        EXPECT_EQ(after.status, 0)
            << (sanitized ? "under the sanitizers: " : "") << describe(after) << "\n"
            << last_of(after.out, 600);
    }
}

// The page's example, a command and what the screen then shows, is the
// first case of the lab's cases.
TEST_P(Lab, PageShowsWhatTheCasesExpect) {
    const std::string name = GetParam();
    const DialogueRun expected =
        read_dialogue((labs_folder / name / "cases.dialogue").string()).runs.at(0);
    const std::vector<std::string> page =
        split(read_file((labs_folder / name / "README.md").string()), '\n');
    const auto command = std::find_if(page.begin(), page.end(), [](const std::string &line) {
        return line.starts_with("    $ ");
    });
    ASSERT_NE(command, page.end()) << name << "'s page shows no run of the program";
    // The block goes on over blank lines, as Markdown's code blocks do.
    std::vector<std::string> lines;
    for (auto line = command + 1;
         line != page.end() && (line->empty() || line->starts_with("    ")); ++line)
        lines.push_back(line->empty() ? "" : line->substr(4));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string shown;
    for (const std::string &line : lines)
        shown += line + "\n";
    // A page shows no colours.
    const std::string screen =
        std::regex_replace(expected.screen(), std::regex("\x1b\\[[0-9;]*m"), "");
    EXPECT_TRUE(same_output(screen, shown))
        << name << "'s page shows otherwise than the case \"" << expected.title << "\"";
}

INSTANTIATE_TEST_SUITE_P(Labs, Lab, ::testing::ValuesIn(labs()),
                         [](const ::testing::TestParamInfo<std::string> &lab) {
                             return lab.param;
                         });

} // namespace
