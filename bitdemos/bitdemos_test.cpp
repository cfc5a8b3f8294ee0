/*
 * Checks each demo program against every command recorded in its dialogue: each command's
 * arguments are run as recorded, then again with two extra arguments and piped input, and both
 * runs must show the recorded screen lines and exit status.
 */
#include "compare.h"
#include "expected.h"
#include "run.h"

#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

// They print what their dialogues show, and take no input and no
// arguments: whatever is offered changes nothing.
TEST(Bitdemos, PrintTheirFixedOutput) {
    RunOptions offered;
    offered.input = "n\n42\n";
    CaseReport report;
    for (const char *name : {"bitflags", "casebits", "pow2", "xorswap"}) {
        EXPECT_FALSE(dialogue(name).runs.empty()) << name << "'s dialogue has no run";
        for (const Transcript &r : dialogue(name).runs) {
            for (const Command &c : r.commands) {
                std::vector<std::string> words;
                ASSERT_TRUE(simple_command(c.command, words)) << r.name();
                std::string output;
                // Each recorded screen line gets its newline back, so the joined text matches the
                // program's whole output.
                for (const std::string &line : c.screen)
                    output += line + "\n";
                // The first word is the program's name, so only the words after it are passed as
                // arguments.
                const std::vector<std::string> args(words.begin() + 1, words.end());
                report.check(ran_as(run(name, args), output, c.status), name);
                std::vector<std::string> more = args;
                more.insert(more.end(), {"1", "x"});
                report.check(ran_as(run(name, more, offered), output, c.status),
                             std::string(name) + " 1 x, with input");
            }
        }
    }
}

} // namespace
