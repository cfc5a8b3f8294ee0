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
#include <cctype>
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
        Update update;
        for (const Transcript &r : lab.runs)
            bring_up_to_date(r, shell, {}, update);
        if (applied.out.find("offset") != std::string::npos ||
            applied.out.find("fuzz") != std::string::npos)
            refresh_patch(name, tree, update.edits);
        propose(update);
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

// A change to pow2 rewrites a line that its lab's solution rewrites too, and
// the solution no longer applies; refreshed with the guide's commands, it
// applies again to the changed program, which is kept as it was, and the
// lab's check passes.
TEST(Labs, ASolutionRefreshedAsTheGuideTellsAppliesAgain) {
    const Scratch scratch("lab-refresh");
    const std::string tree = copy_of_tree(scratch.path);
    const auto in_tree = [&](const std::string &script) {
        return run("/bin/sh", {"-c", "cd \"$0\" && " + script, tree});
    };
    const std::string git = "git -c user.name=lab -c user.email=lab@example.org ";
    ASSERT_EQ(in_tree(git + "init -q && " + git + "add -A && " + git + "commit -qm tree").status,
              0);
    // The change: a comment after the first statement that the solution
    // takes out.
    const std::string program = tree + "/bitdemos/pow2.cpp";
    std::string taken_out;
    for (const std::string &line : split(read_file(top + "/labs/pow2/solution.patch"), '\n'))
        if (taken_out.empty() && line.starts_with("-") && !line.starts_with("---") &&
            line.ends_with(";"))
            taken_out = line.substr(1);
    const std::string source = read_file(program);
    const std::size_t at = source.find(taken_out + "\n");
    ASSERT_NE(at, std::string::npos) << "the solution takes out no statement of pow2.cpp";
    const std::string changed =
        std::string(source).insert(at + taken_out.size(), " // changed, as a maintainer may");
    std::ofstream(program) << changed;
    ASSERT_NE(patched(tree, "pow2").status, 0) << "the solution applies to the changed program";
    // The failed patch left the hunks that did apply in the program.
    std::ofstream(program) << changed;

    ASSERT_EQ(in_tree(guide_block("git add ").at(0)).status, 0);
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
    EXPECT_EQ(read_file(program), changed) << "the changed program is not back as it was";
    EXPECT_EQ(in_tree("patch --batch --forward --dry-run -p1 -i labs/pow2/solution.patch").status,
              0)
        << read_file(tree + "/labs/pow2/solution.patch");
}

// Replaces the tree's pow2 by `source`, a program of a learner's.
void write_pow2(const std::string &tree, const std::string &source) {
    std::ofstream(tree + "/bitdemos/pow2.cpp") << "#include <cstdio>\n#include <unistd.h>\n"
                                               << source << "\n";
}

// A change that does not build is the check's result, told in the
// compiler's words; no program of an earlier build is run.
TEST(LabCheck, ASourceThatDoesNotBuildFailsWithTheCompilersWords) {
    const Scratch scratch("lab-check");
    const std::string tree = copy_of_tree(scratch.path);
    write_pow2(tree, "int main() { return undeclared; }");
    const RunResult r = lab_check({"pow2", "--from", tree});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_TRUE(r.out.starts_with("lab pow2: bitdemos/pow2.cpp does not build:\n")) << r.out;
    EXPECT_NE(r.out.find("bitdemos/pow2.cpp:3:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("undeclared"), std::string::npos) << r.out;
}

// Whatever the program does, the check ends in time, and says what the
// program did, with what it showed last.
TEST(LabCheck, AProgramThatDoesNotEndIsToldSoInTime) {
    const Scratch scratch("lab-check");
    const std::string tree = copy_of_tree(scratch.path);
    const struct {
        std::string source;
        std::string told;
    } programs[] = {
        {"int main() { std::puts(\"thinking\"); std::fflush(stdout); for (;;) pause(); }",
         "neither ended nor waited for input within 5 s\n    the screen ends (9 bytes):\n"
         "      \"thinking\"\n      \"\"\n"},
        {"int main() { for (;;) std::puts(\"y\"); }",
         "printed more than 1048576 bytes, where it is stopped\n    the screen ends (1048576 "
         "bytes):\n      \"y\"\n      \"y\"\n      \"y\"\n      \"\"\n"},
        {"int main() { std::printf(\"Zahl: \"); std::fflush(stdout); return std::getchar(); }",
         "waits for input after the last answer that the run types\n    the screen ends (6 "
         "bytes):\n      \"Zahl: \"\n"},
    };
    for (const auto &program : programs) {
        write_pow2(tree, program.source);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = lab_check({"pow2", "--from", tree});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 1) << describe(r);
        EXPECT_NE(r.out.find(program.told), std::string::npos) << program.source << "\n" << r.out;
        EXPECT_LT(took, testsupport::check_time) << program.source;
    }
}

// A use that names no lab of the tree is told as such, with the labs, and
// ends with the status of a wrong use.
TEST(LabCheck, AUseThatNamesNoLabIsAUsageError) {
    std::string labs = "The labs are:";
    for (const std::string &name : testsupport::lab_names(top))
        labs += " " + name;
    const std::vector<std::vector<std::string>> uses = {
        {"pow3"},
        {"daycalc/../monthlen"},
        {"/"},
        {"pow2", "--from", "/no/such/folder"},
        {"pow2", "xorswap"},
        {"--from"},
        {"-h"},
    };
    for (const std::vector<std::string> &use : uses) {
        const RunResult r = lab_check(use);
        EXPECT_EQ(r.status, 2) << use[0] << ": " << describe(r);
        EXPECT_TRUE(r.err.starts_with("lab-check: ")) << use[0] << ": " << r.err;
        EXPECT_NE(r.err.find("usage: lab-check [NAME] [--from TOP]\n" + labs + "\n"),
                  std::string::npos)
            << use[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << use[0];
    }
}

// A lab whose files break their form is told by the file and the line, as
// a wrong use is.
TEST(LabCheck, AMalformedLabIsToldByFileAndLine) {
    const Scratch scratch("lab-check");
    const std::string tree = copy_of_tree(scratch.path);
    const std::string cases = tree + "/labs/bitcalc/cases.dialogue";
    const std::pair<std::string, std::string> files[] = {
        {"# No run at all.\n", cases + ":1: the file holds no run; a lab's cases are runs"},
        {"run \"another program\"\n    $ shapes\n",
         cases + ":2: runs shapes, where the lab's runs run bitcalc"},
        {"run \"unfinished\"\n", cases + ":1: the run \"unfinished\" has no transcript"},
    };
    for (const auto &[text, told] : files) {
        std::ofstream(cases) << text;
        const RunResult r = lab_check({"bitcalc", "--from", tree});
        EXPECT_EQ(r.status, 2) << text << describe(r);
        EXPECT_TRUE(r.err.starts_with("lab-check: " + told)) << text << r.err;
    }
}

// Alone, the check lists the labs, each with its technique and how the tree
// stands with it.
TEST(LabCheck, AloneListsEveryLabWithItsState) {
    const Scratch scratch("lab-check");
    const std::string tree = copy_of_tree(scratch.path);
    for (const std::string &name : testsupport::lab_names(tree))
        if (name != "daycalc" && name != "xorswap")
            fs::remove_all(tree + "/labs/" + name);
    // A lab whose runs are pow2's own, which the delivered program passes.
    const fs::path delivered = tree + "/labs/pow2-as-delivered";
    fs::create_directories(delivered);
    std::ofstream page(delivered / "README.md");
    page << "# Lab: pow2-as-delivered, the program as it is\n\n## What it must print\n";
    for (const Transcript &r : dialogue("pow2").runs) {
        for (const Command &c : r.commands) {
            page << "\n    $ " << c.command << "\n";
            for (const std::string &line : c.screen)
                page << "    " << line << "\n";
        }
    }
    page.close();
    std::ofstream(tree + "/bitdemos/xorswap.cpp", std::ios::app) << "int broken(\n";
    const RunResult r = lab_check({"--from", tree});
    EXPECT_EQ(r.status, 0) << describe(r);
    const std::vector<std::string> lines = split(r.out, '\n');
    std::vector<std::string> states;
    for (const std::string &line : lines)
        if (line.starts_with("  "))
            states.push_back(std::regex_replace(line, std::regex("  +"), " "));
    const auto technique = [&](const std::string &name) {
        return testsupport::read_lab(tree, name).technique;
    };
    EXPECT_EQ(states, (std::vector<std::string>{
                          " daycalc " + technique("daycalc") + " fails",
                          " pow2-as-delivered the program as it is passes",
                          " xorswap " + technique("xorswap") + " does not build",
                      }))
        << r.out;
}

// One fault, seen through a pipe and on a terminal, is told once, and a
// figure's colours by their names.
TEST(LabCheck, OneFaultIsToldOnceAndReadably) {
    const RunResult r = lab_check({"shapes"});
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.out.find(", through a pipe and on a terminal:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(", through a pipe:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\x1b"), std::string::npos) << r.out;
}

// The index of the labs lists each lab as its page names it: its technique
// as the page's title has it, and its difficulty as the page gives it.
TEST(Labs, IndexListsEveryLabAsItsPageDoes) {
    const std::regex row(
        "\\| \\[([^\\]]+)\\]\\(([^)]+)/README\\.md\\) \\| ([^|]+?) \\| [^|]+ \\| (\\w+) \\|");
    std::vector<std::string> listed;
    for (const std::string &line : split(read_file(top + "/labs/README.md"), '\n')) {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        const std::string name = m[1];
        listed.push_back(name);
        EXPECT_EQ(m[2], name) << line;
        const std::string page = read_file(top + "/labs/" + name + "/README.md");
        std::smatch difficulty;
        ASSERT_TRUE(std::regex_search(page, difficulty, std::regex("Difficulty:\\s+(\\w+)\\.")))
            << name << "'s page gives no difficulty";
        EXPECT_EQ(m[4], difficulty[1].str()) << "labs/README.md on " << name;
        EXPECT_EQ(m[3], testsupport::read_lab(top, name).technique) << "labs/README.md on " << name;
    }
    const std::vector<std::string> labs = lab_list();
    const auto holds = [](const std::vector<std::string> &names, const std::string &name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const std::string &name : labs)
        EXPECT_TRUE(holds(listed, name))
            << "labs/README.md does not list the lab " << name << ": give it a row of the table";
    for (const std::string &name : listed)
        EXPECT_TRUE(holds(labs, name)) << "labs/README.md lists " << name << ", which is no lab";
}

// A lab's folder may be named as a test may not: its test is named after it,
// every character that a test's name cannot hold made an underscore.
std::string underscored(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

std::string test_name(const ::testing::TestParamInfo<std::string> &lab) {
    const std::string name = underscored(lab.param);
    const std::vector<std::string> all = lab_list();
    const auto earlier =
        std::count_if(all.begin(), all.begin() + static_cast<long>(lab.index),
                      [&](const std::string &other) { return underscored(other) == name; });
    return earlier == 0 ? name : name + "_" + std::to_string(earlier + 1);
}

INSTANTIATE_TEST_SUITE_P(Labs, Lab, ::testing::ValuesIn(lab_list()), test_name);

} // namespace
