// Every lab can be done within the programs' rules: its check fails on the
// delivered program, and passes once its solution, a patch, is applied to
// the program as it stands; the check builds it with the programs' strict
// flags and the sanitizers. Run to update, the test brings the lab's runs,
// its cases and its page's examples, up to date with what its solution
// prints instead. The learner's check itself: bounded and clear on any
// program, and strict about how it is used.
#include "compare.h"
#include "expected.h"
#include "lab.h"
#include "play.h"
#include "run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string top = DEMOS_SOURCE_DIR;

std::vector<std::string> lab_list() {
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

// A copy of the source tree in `folder`: its files as they stand, without
// its builds.
std::string copy_of_tree(const std::string &folder) {
    const fs::path tree = fs::path(folder) / "tree";
    fs::create_directories(tree);
    for (const fs::directory_entry &entry : fs::directory_iterator(top)) {
        const std::string name = entry.path().filename().string();
        if (name != ".git" && !name.starts_with("build"))
            fs::copy(entry.path(), tree / name, fs::copy_options::recursive);
    }
    return tree.string();
}

// Applies the lab's solution to the tree, as a teacher does with patch(1).
RunResult patched(const std::string &tree, const std::string &name) {
    return run("/usr/bin/patch", {"--batch", "--forward", "-p1", "-d", tree, "-i",
                                  top + "/labs/" + name + "/solution.patch"});
}

std::string refresh_note(const std::string &name) {
    return "labs/" + name +
           "/solution.patch no longer applies to the program as it stands: refresh it as "
           "CONTRIBUTING.md tells under \"Refreshing a lab's solution\"";
}

// The files that a patch changes, as its lines "+++ b/FILE" name them.
std::vector<std::string> files_of(const std::string &patch) {
    std::vector<std::string> files;
    for (const std::string &line : split(read_file(patch), '\n'))
        if (line.starts_with("+++ b/"))
            files.push_back(line.substr(6, line.find('\t') - 6));
    return files;
}

// The solution written anew as the difference that it makes to the program
// as it stands, where the patch applied only a few lines off or with its
// context changed: so it goes on applying exactly.
void refresh_patch(const std::string &name, const std::string &tree, Edits &edits) {
    const std::string patch = top + "/labs/" + name + "/solution.patch";
    std::string made;
    for (const std::string &file : files_of(patch)) {
        const RunResult diff =
            run("/usr/bin/diff", {"-u", "--label", "a/" + file, "--label", "b/" + file,
                                  top + "/" + file, tree + "/" + file});
        made += diff.out;
    }
    const std::vector<std::string> old = split(read_file(patch), '\n');
    std::vector<std::string> lines = split(made, '\n');
    if (lines != old)
        edits[patch][1] = {1, old.size(), lines};
}

class Lab : public ::testing::TestWithParam<std::string> {};

TEST_P(Lab, FailsOnTheProgramAndPassesWithItsSolution) {
    const std::string name = GetParam();
    const Scratch scratch("lab-" + name);
    const std::string tree = copy_of_tree(scratch.path);
    const RunResult applied = patched(tree, name);
    if (updating()) {
        // The lab's runs as its solution, applied to the program as it
        // stands, prints them.
        if (applied.status != 0) {
            std::printf("%s: its runs are left as they are\n", refresh_note(name).c_str());
            return;
        }
        const testsupport::Lab lab = testsupport::read_lab(top, name);
        Shell shell;
        std::string errors;
        ASSERT_TRUE(testsupport::build_lab(lab, tree, scratch.path + "/built", shell, errors))
            << errors;
        Edits edits;
        std::vector<std::string> refused;
        for (const Transcript &r : lab.runs) {
            const std::string reason =
                rewrite(r, play(r, shell, Way::terminal, {}, {.to_the_end = true}), {}, edits);
            if (!reason.empty())
                refused.push_back(r.name() + ": " + reason);
        }
        if (applied.out.find("offset") != std::string::npos ||
            applied.out.find("fuzz") != std::string::npos)
            refresh_patch(name, tree, edits);
        propose(edits, refused);
        return;
    }
    const RunResult before = lab_check({name});
    EXPECT_EQ(before.status, 1) << "on the delivered program: " << describe(before) << "\n"
                                << last_of(before.out, 600);
    ASSERT_EQ(applied.status, 0) << refresh_note(name) << ":\n" << applied.out << applied.err;
    const RunResult after = lab_check({name, "--from", tree});
    EXPECT_EQ(after.status, 0) << "with its solution: " << describe(after) << "\n"
                               << last_of(after.out, 1200);
}

// The lines of the guide's block that begins with `start`.
std::vector<std::string> guide_block(const std::string &start) {
    for (const Block &block : markdown_blocks(top + "/CONTRIBUTING.md"))
        if (block.lines[0].starts_with(start))
            return block.lines;
    ADD_FAILURE() << "CONTRIBUTING.md shows no block that begins with " << start;
    return {};
}

// A change to pow2 rewrites the line that its lab's solution rewrites too,
// and the solution no longer applies; refreshed as the guide tells, it
// applies again, and passes the lab's check.
TEST(Labs, ASolutionRefreshedAsTheGuideTellsAppliesAgain) {
    const Scratch scratch("lab-refresh");
    const std::string tree = copy_of_tree(scratch.path);
    const auto in_tree = [&](const std::string &script) {
        return run("/bin/sh", {"-c", "cd \"$0\" && " + script, tree});
    };
    const std::string git = "git -c user.name=lab -c user.email=lab@example.org ";
    ASSERT_EQ(in_tree(git + "init -q && " + git + "add -A && " + git + "commit -qm tree").status,
              0);
    const std::string program = tree + "/bitdemos/pow2.cpp";
    const std::string source = read_file(program);
    ASSERT_NE(source.find("640000000;"), std::string::npos);
    std::ofstream(program) << std::regex_replace(source, std::regex("640000000;"), "1024;");
    ASSERT_NE(patched(tree, "pow2").status, 0) << "the solution applies to the changed program";
    in_tree("git checkout -q bitdemos/pow2.cpp && sed -i 's/640000000;/1024;/' "
            "bitdemos/pow2.cpp");

    // Applied with its conflicts marked, which the teacher resolves: here
    // for the solution's lines.
    const RunResult merged = in_tree(guide_block("patch -p1 --merge ").at(0));
    EXPECT_NE(merged.out.find("NOT MERGED"), std::string::npos) << merged.out;
    std::string resolved, side = "both";
    for (const std::string &line : split(read_file(program), '\n')) {
        if (line.starts_with("<<<<<<<"))
            side = "program";
        else if (line.starts_with("=======") && side == "program")
            side = "solution";
        else if (line.starts_with(">>>>>>>"))
            side = "both";
        else if (side != "program")
            resolved += line + "\n";
    }
    std::ofstream(program) << resolved;
    const std::vector<std::string> check = guide_block("build/test/labs/lab-check ");
    ASSERT_EQ(check.size(), 1u);
    const RunResult checked = lab_check({split(check[0], ' ').back(), "--from", tree});
    EXPECT_EQ(checked.status, 0) << last_of(checked.out, 800);
    for (const std::string &line : guide_block("git diff "))
        ASSERT_EQ(in_tree(line).status, 0) << line;
    EXPECT_EQ(in_tree("patch --batch --forward --dry-run -p1 -i labs/pow2/solution.patch").status,
              0)
        << read_file(tree + "/labs/pow2/solution.patch");
}

// A lab's folder may be named as a test may not: its test is named after it,
// every character that a test's name cannot hold made an underscore.
std::string test_name(const ::testing::TestParamInfo<std::string> &lab) {
    std::string name = lab.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    const std::vector<std::string> all = lab_list();
    const auto earlier = std::count_if(
        all.begin(), all.begin() + static_cast<long>(lab.index), [&](std::string other) {
            std::replace_if(
                other.begin(), other.end(), [](char c) { return !std::isalnum(c); }, '_');
            return other == name;
        });
    return earlier == 0 ? name : name + "_" + std::to_string(earlier + 1);
}

INSTANTIATE_TEST_SUITE_P(Labs, Lab, ::testing::ValuesIn(lab_list()), test_name);

} // namespace
