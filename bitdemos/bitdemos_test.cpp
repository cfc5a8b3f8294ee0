#include "compare.h"
#include "dialogue.h"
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
        for (const DialogueRun &r : dialogue(name).runs) {
            report.check(ran_as(run(name, r.args), r.output(), r.status), name);
            std::vector<std::string> more = r.args;
            more.insert(more.end(), {"1", "x"});
            report.check(ran_as(run(name, more, offered), r.output(), r.status),
                         std::string(name) + " 1 x, with input");
        }
    }
}

} // namespace
