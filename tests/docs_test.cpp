// The README, the guide and the manual pages are held to the programs' own
// standard: every example they show is run, on a terminal as a reader runs
// it, and the screen must show what the document shows, byte for byte.
//
// Run with DEMOS_UPDATE set (the build's target update-runs does so), the
// tests of the examples propose the documents with the output lines and the
// statuses that changed written anew, instead of failing, and leave the
// commands, the typed answers, the prose and the lines that `...` leaves out
// as they are.
#include "compare.h"
#include "expected.h"
#include "pacing.h"
#include "play.h"
#include "run.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

const std::string readme = DEMOS_SOURCE_DIR "/README.md";
const std::string guide = DEMOS_SOURCE_DIR "/CONTRIBUTING.md";

// The section of the README, and of the guide, whose examples build a
// program against the module.
const std::string module_section = "The rectang module";

bool is_page(const std::string &file) {
    return !file.ends_with(".md");
}

// What a document cannot show: colours, and in a page blanks at a line's end.
Allowance document_allowance(const std::string &file) {
    return {.trailing_blanks = is_page(file), .colours = true};
}

// How the documents' runs are played: on a terminal, and paced, stopped for
// a while after every line end they print, which gives a screen that is read
// too early, or an answer typed before the program waits, the unluckiest
// timing in every run. The cross builds' emulator cannot trace a program, so
// that they play the runs as built alone. (An update plays them once, on a
// terminal: see bring_up_to_date.)
std::vector<Way> ways() {
    if (pacing_available())
        return {Way::terminal, Way::paced};
    return {Way::terminal};
}

// Plays every run in `shell`, each way, and records in `report` those whose
// screen is not what the document shows; in an update, their changed lines
// go into `update` instead.
void check_runs(const std::vector<Transcript> &runs, const Shell &shell, CaseReport &report,
                Update &update, bool updating_them = updating(), const std::string &what = "") {
    for (const Transcript &r : runs) {
        const Allowance allowance = document_allowance(r.file);
        if (updating_them) {
            bring_up_to_date(r, shell, allowance, update);
            continue;
        }
        report_findings(report, what + r.name(), play_each_way(r, shell, ways(), allowance));
    }
}

// A run that shows a file with cat brings the file along: it is written from
// the document into the run's folder, unless it is there.
void bring_files(const Transcript &r, const Shell &shell) {
    for (const Command &c : r.commands) {
        const fs::path file = fs::path(shell.dir) / c.command.substr(4);
        if (!shell.dir.empty() && c.command.starts_with("cat ") && !fs::exists(file))
            std::ofstream(file) << joined(c.screen);
    }
}

bool is_module_page(const std::string &page) {
    return page.ends_with(".3");
}

// The README's code blocks that show no program's output, and what tries them.
constexpr std::pair<std::string_view, std::string_view> readme_other_blocks[] = {
    {"apt-get update && apt-get install ", ".ci/run's install stage, which checks each package"},
    {"cmake --workflow --preset ", ".ci/run, which runs the set-up and test commands"},
    {"cmake --install build/default --prefix ", "Suite.InstallsProgramsAndAModuleThatCallersFind"},
    {"#include <rectang.h>", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"cc -Imodularize/include ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    // The install under a prefix of one's own, and what it tells the shell.
    {"cmake --install build/default --prefix ~/", "Documents.OwnPrefixServesProgramsAndPages"},
    {"export PATH=", "Documents.ReadmeExamplesComeOutAsShown, which runs it before each example"},
};

// Whether a command line runs the program: first, or after a pipe.
bool runs(const std::string &command, const std::string &program) {
    return std::regex_search(command, std::regex("(^|\\| )" + program + "( |$)"));
}

// The guide's code blocks that show no program's output, and what tries them.
constexpr std::pair<std::string_view, std::string_view> guide_other_blocks[] = {
    {"ctest --test-dir build/test ", "Documents.GuideSelectsTestsThatThereAre"},
    {"cmake --build build/test", "none: it builds the tree that runs this test"},
    {"cmake --workflow --preset ", ".ci/run, which runs each preset's workflow"},
    {"bash .ci/run", "none: CI, which installs packages and makes a Debian root"},
    {"text ask_month ", "Documents.GuideExamplesComeOutAsShown, in calendar/monthlen.dialogue"},
    {"cmake --build build/test --target ", "none: targets of the build that runs this test"},
    {"git grep ", "none: it searches the reader's own change"},
    {"git add ", "Labs.ASolutionRefreshedAsTheGuideTellsAppliesAgain"},
    {"patch -p1 --merge ", "Labs.ASolutionRefreshedAsTheGuideTellsAppliesAgain"},
    {"build/test/labs/lab-check ", "Labs.ASolutionRefreshedAsTheGuideTellsAppliesAgain"},
    {"git diff ", "Labs.ASolutionRefreshedAsTheGuideTellsAppliesAgain"},
    {"cc -Imodularize/include ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"find_package(rectang ", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"export PKG_CONFIG_PATH=PREFIX/", "Documents.ModuleExamplesBuildAndAnswerAsShown"},
    {"bench/run", "none: a benchmark, whose times no test can repeat"},
    {"Machine: ", "none: what bench/run printed on one machine, which no test can repeat"},
};

// Plays every run of a Markdown document in `shell`, and brings the
// document up to date in an update; each of its other blocks must be one
// that `others` names a test for, or one that no test can run. Gives the
// commands of the runs.
std::vector<std::string>
examples_come_out_as_shown(const std::string &document, const Shell &shell,
                           std::span<const std::pair<std::string_view, std::string_view>> others) {
    std::vector<Transcript> shown;
    for (const Block &block : markdown_blocks(document)) {
        Transcript r;
        const bool a_run = run_of(block, r);
        // The module's runs build a program: see ModuleExamplesBuildAndAnswerAsShown.
        if (block.section == module_section && a_run)
            continue;
        if (a_run) {
            shown.push_back(r);
            continue;
        }
        bool tried = false;
        for (const auto &[start, by] : others)
            tried = tried || block.lines[0].starts_with(start);
        EXPECT_TRUE(tried) << document << ":" << block.numbers[0]
                           << " shows what no test tries: " << block.lines[0];
    }
    Update update;
    {
        CaseReport report;
        check_runs(shown, shell, report, update);
    }
    propose(update);
    std::vector<std::string> commands;
    for (const Transcript &r : shown)
        for (const Command &c : r.commands)
            commands.push_back(c.command);
    return commands;
}

TEST(Documents, ManualPageExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    const Shell shell = programs_shell(scratch.path + "/bin");
    Update update;
    {
        CaseReport report;
        for (const std::string &page : split(DEMOS_MANPAGES)) {
            if (is_module_page(page))
                continue;
            const std::string name = fs::path(page).stem().string();
            std::vector<Transcript> shown;
            bool works_an_example = false, shows_its_program = false;
            for (const Block &block : manual_blocks(page)) {
                Transcript r;
                // A block that shows no command would pass unseen.
                EXPECT_TRUE(run_of(block, r)) << page << ":" << block.numbers.at(0) - 1
                                              << ": an example that begins with no command";
                shown.push_back(r);
                works_an_example = works_an_example || block.section == "NOTES";
                for (const Command &c : r.commands)
                    shows_its_program = shows_its_program || c.command.starts_with(name);
            }
            check_runs(shown, shell, report, update);
            EXPECT_TRUE(shows_its_program) << page << " has no example of " << name;
            EXPECT_TRUE(works_an_example)
                << page << " has no NOTES that work an example of how " << name << " works";
        }
    }
    propose(update);
}

// A fixture that asks as the programs ask, for the test of the test: two
// questions, then what it makes of the answers, the first line with a blank
// at its end, which a page cannot show.
const std::string asker = "#!/bin/sh\n"
                          "printf 'Enter first :'; read a\n"
                          "printf 'Enter second :'; read b\n"
                          "echo \"Sum: $((a + b)) \"\n"
                          "echo \"Prod-uct: $((a * b))\"\n"
                          "echo \"Gr\xc3\xb6\xc3\x9f"
                          "e: $a\"\n";

// The folder of a test's fixtures, with the asker in it.
fs::path fixtures(const Scratch &scratch) {
    const fs::path dir = fs::path(scratch.path) / "fixtures";
    fs::create_directories(dir);
    std::ofstream(dir / "asker") << asker;
    fs::permissions(dir / "asker", fs::perms::owner_all);
    return dir;
}

// A run of one command, as a document shows it.
Transcript fixture_run(const std::string &command, const std::vector<std::string> &screen,
                       const std::vector<std::string> &typed, int status = 0) {
    Transcript r;
    r.file = "fixture";
    r.line = 1;
    for (const std::string &answer : typed)
        r.typed.push_back({answer});
    r.commands.push_back({command, 1, screen});
    r.commands.back().status = status;
    return r;
}

// The comparison is exact where the document can show a byte: the test of
// the documents must fail at a changed output line, answer or result, at an
// answer typed where the program does not wait for one, at answers that the
// document does not record as the program reads them, and at a status that
// the run does not show, however the machine schedules the program and the
// test.
TEST(Documents, AChangedByteFailsTheComparison) {
    const Scratch scratch("docs");
    const Shell shell{"", {}, fixtures(scratch).string()};
    const std::vector<std::string> lines = {"Enter first :2", "Enter second :3", "Sum: 5",
                                            "Prod-uct: 6",
                                            "Gr\xc3\xb6\xc3\x9f"
                                            "e: 2"};
    const std::vector<std::string> typed = {"2", "3"};
    const Allowance page{.trailing_blanks = true, .colours = true};
    const auto changed = [&](std::size_t line, const std::string &text) {
        std::vector<std::string> screen = lines;
        screen[line] = text;
        return screen;
    };
    // The page line after "..." is one that the fixture prints just before.
    std::vector<std::string> nothing_left_out = lines;
    nothing_left_out.insert(nothing_left_out.begin() + 3, "...");
    // The second answer shown before the fixture asks for it.
    const std::vector<std::string> typed_early = {"Enter first :2",
                                                  "3",
                                                  "Enter second :",
                                                  "Sum: 5",
                                                  "Prod-uct: 6",
                                                  "Gr\xc3\xb6\xc3\x9f"
                                                  "e: 2"};
    const struct {
        Transcript run;
        Allowance allowance;
        std::string problem; // how the report begins
    } changes[] = {
        {fixture_run("./asker", changed(0, "Enter first :4"), typed), page,
         "$ ./asker: line 1 differs"},
        {fixture_run("./asker", lines, {"4", "3"}), page, "$ ./asker: line 1 differs"},
        {fixture_run("./asker", changed(1, "Enter second: 3"), typed), page,
         "$ ./asker: line 2 differs"},
        {fixture_run("./asker", changed(3, "Prod-uct: 7"), typed), page,
         "$ ./asker: line 4 differs"},
        // The allowance takes blanks only, and only where a page hides them.
        {fixture_run("./asker", changed(2, "Sum: "), typed), page, "$ ./asker: line 3 differs"},
        {fixture_run("./asker", lines, typed), {}, "$ ./asker: line 3 differs"},
        {fixture_run("./asker", nothing_left_out, typed), page,
         "$ ./asker: line 4, \"...\", is not on the screen"},
        {fixture_run("./asker", typed_early, typed), page, "$ ./asker: line 2 differs"},
        {fixture_run("./asker", lines, {"2"}), page,
         "$ ./asker: waits for input after the last answer that the run types"},
        {fixture_run("./asker", lines, {"2", "3", "4"}), page,
         "the run types answers that no command read, from \"4\""},
        {fixture_run("./asker; exit 3", lines, typed), page,
         "$ ./asker; exit 3: ended with status 3, where the run shows none"},
        {fixture_run("./asker", lines, typed, 3), page,
         "$ ./asker: ended with status 0, where the run shows [3]"},
        {fixture_run("./aksre", {}, {}), page, "$ ./aksre: was not found (status 127)"},
        {fixture_run("./aksre | cat", {}, {}), page,
         "$ ./aksre | cat: did not run as written: \"sh: 1: ./aksre: not found\""},
    };
    for (const Way way : ways()) {
        EXPECT_EQ(play(fixture_run("./asker", lines, typed), shell, way, page).problem, "")
            << way_name(way);
        EXPECT_EQ(play(fixture_run("./asker; exit 3", lines, typed, 3), shell, way, page).problem,
                  "")
            << way_name(way);
        for (const auto &change : changes) {
            const std::string problem = play(change.run, shell, way, change.allowance).problem;
            EXPECT_TRUE(problem.starts_with(change.problem))
                << way_name(way) << ", " << in_quotes(joined(change.run.commands[0].screen), 200)
                << ": " << problem;
        }
        // A command that reads nothing is reported by what it printed.
        const std::string problem =
            play(fixture_run("echo '42 is the answer'", {"42 is an answer"}, {}), shell, way, page)
                .problem;
        EXPECT_TRUE(problem.starts_with("$ echo '42 is the answer': line 1 differs\n"
                                        "  expected: \"42 is an answer\"\n"
                                        "  screen:   \"42 is the answer\""))
            << way_name(way) << ": " << problem;
    }
}

// The update rewrites the output lines and the statuses that changed and
// nothing else: not the commands, the typed answers, the prose, the lines
// that "..." leaves out, nor the escapes of a page's lines that stay; the
// documents then pass.
TEST(Documents, AnUpdateRewritesOnlyTheChangedOutput) {
    const Scratch scratch("docs");
    const Shell shell{"", {}, fixtures(scratch).string()};
    const fs::path markdown = fs::path(scratch.path) / "fixture.md",
                   page = fs::path(scratch.path) / "fixture.1";
    const std::string prose = "# A fixture\n\nIts sum was 4, and a line more: see below.\n\n";
    std::ofstream(markdown) << prose
                            << "<!-- typed \"2\" \"3\" -->\n\n"
                               "    $ ./asker\n"
                               "    Enter first :2\n"
                               "    Enter second :3\n"
                               "    Sum: 4 \n"
                               "    ...\n"
                               "    $ false\n\n"
                               "The end.\n";
    const std::string page_head = ".TH FIXTURE 1\n.SH EXAMPLES\nIts sum was 4.\n.PP\n";
    std::ofstream(page) << page_head
                        << ".\\\" typed \"2\" \"3\"\n"
                           ".EX\n"
                           "$ ./asker\n"
                           "Enter first :2\n"
                           "Enter second :3\n"
                           "Sum: 4\n"
                           "Prod\\-uct: 5\n"
                           "Gr\\[:o]\\[ss]e: 2\n"
                           ".\\\" [4]\n"
                           "$ true\n"
                           ".EE\n";
    for (const bool update : {true, false}) {
        Update found;
        {
            CaseReport report;
            std::vector<Transcript> runs = document_runs(markdown.string());
            const std::vector<Transcript> page_runs = document_runs(page.string());
            runs.insert(runs.end(), page_runs.begin(), page_runs.end());
            check_runs(runs, shell, report, found, update);
        }
        EXPECT_TRUE(found.refused.empty()) << found.refused.at(0);
        apply(found.edits);
    }
    EXPECT_EQ(read_file(markdown), prose + "<!-- typed \"2\" \"3\" -->\n\n"
                                           "    $ ./asker\n"
                                           "    Enter first :2\n"
                                           "    Enter second :3\n"
                                           "    Sum: 5 \n"
                                           "    ...\n"
                                           "    $ false\n"
                                           "    [1]\n\n"
                                           "The end.\n");
    EXPECT_EQ(read_file(page), page_head + ".\\\" typed \"2\" \"3\"\n"
                                           ".EX\n"
                                           "$ ./asker\n"
                                           "Enter first :2\n"
                                           "Enter second :3\n"
                                           "Sum: 5\n"
                                           "Prod\\-uct: 6\n"
                                           "Gr\\[:o]\\[ss]e: 2\n"
                                           "$ true\n"
                                           ".EE\n");
}

// What the update cannot know it refuses to write: a command that is not
// there, or cannot be run, a program killed by a signal or one that does not
// end. It names the run, and the documents stay as they are.
TEST(Documents, AnUpdateRefusesWhatIsNoOutput) {
    const Scratch scratch("docs");
    const Shell shell{"", {}, fixtures(scratch).string()};
    std::ofstream(fs::path(scratch.path) / "fixtures/plain") << "echo plain\n";
    const struct {
        std::string command;
        std::string refusal;
    } cases[] = {
        {"./aksre", "$ ./aksre: was not found (status 127)"},
        {"./aksre | cat", "$ ./aksre | cat: did not run as written: \"sh: 1: ./aksre: not found\""},
        {"./plain", "$ ./plain: was not executable (status 126)"},
        {"sh -c 'echo going; kill -SEGV $$'", "was killed by signal 11 (SIGSEGV)"},
        {"sleep 5", "$ sleep 5: neither ended nor waited for input within"},
        {"./asker", "$ ./asker: waits for input after the last answer that the run types"},
    };
    for (const auto &c : cases) {
        Transcript r = fixture_run(c.command, {"what it printed"}, {});
        r.file = (fs::path(scratch.path) / "fixture.md").string();
        std::ofstream(r.file) << "    $ " << c.command << "\n    what it printed\n";
        Edits edits;
        const Outcome outcome =
            play(r, shell, Way::terminal, {}, {.command = 1s, .to_the_end = true});
        const std::string reason = rewrite(r, outcome, {}, edits);
        EXPECT_NE(reason.find(c.refusal), std::string::npos) << c.command << ": " << reason;
        EXPECT_TRUE(edits.empty()) << c.command;
    }
}

// The update's last step applies what every test proposed, or, where one
// refused, nothing at all.
TEST(Documents, AnUpdateAppliesAllOrNothing) {
    const Scratch scratch("docs");
    const fs::path pending = fs::path(scratch.path) / "pending",
                   document = fs::path(scratch.path) / "document.md";
    fs::create_directories(pending);
    std::ofstream(pending / "1.manifest") << "1-1.new\t" << document.string() << "\n";
    std::ofstream(pending / "1-1.new") << "new\n";
    const auto applied = [&] {
        std::ofstream(document) << "old\n";
        const RunResult r = run(CMAKE_COMMAND, {"-D", "PENDING=" + pending.string(), "-P",
                                                DEMOS_SOURCE_DIR "/cmake/update.cmake"});
        return std::pair{r, read_file(document.string())};
    };
    const auto [whole, all] = applied();
    EXPECT_EQ(whole.status, 0) << describe(whole);
    EXPECT_EQ(all, "new\n");
    std::ofstream(pending / "refused") << "fixture.md:3: $ ./aksre: was not found (status 127)\n";
    const auto [refused, none] = applied();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("fixture.md:3: $ ./aksre: was not found"), std::string::npos)
        << refused.err;
    EXPECT_EQ(none, "old\n");
}

// Run from a fresh folder of its own, as a reader's shell would be.
fs::path fresh_folder(const Scratch &scratch, const std::string &name) {
    const fs::path dir = fs::path(scratch.path) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

RunResult in_shell(const fs::path &dir, const std::string &script) {
    RunOptions options;
    options.timeout = 120s;
    return run("/bin/sh", {"-c", "cd '" + dir.string() + "' && " + script}, options);
}

// The top of the source tree as the documents' commands find it, with this
// test's build standing for the builds that they name. Behind an emulator,
// the programs that `build/default/bin` holds start the build's own through
// it.
fs::path source_top(const Scratch &scratch) {
    const fs::path top = fresh_folder(scratch, "source");
    for (const fs::directory_entry &entry : fs::directory_iterator(DEMOS_SOURCE_DIR))
        if (entry.path().filename() != "build")
            fs::create_symlink(entry.path(), top / entry.path().filename());
    fs::create_directory(top / "build");
    fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/test");
    if (!emulated()) {
        fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/default");
        return top;
    }
    const fs::path build = top / "build/default";
    fs::create_directory(build);
    for (const fs::directory_entry &entry : fs::directory_iterator(DEMOS_BUILD_DIR))
        if (entry.path().filename() != "bin")
            fs::create_symlink(entry.path(), build / entry.path().filename());
    fs::create_directory_symlink(
        program_folder(split(DEMOS_PROGRAMS), (fs::path(scratch.path) / "bin").string()),
        build / "bin");
    return top;
}

// The README's first runs, as a reader runs them after the build: in the top
// folder, once the README's own line has told the shell where the programs
// are.
TEST(Documents, ReadmeExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    const RunResult setup =
        run("/bin/sh", {DEMOS_SOURCE_DIR "/tests/readme-command", readme, "export PATH="});
    ASSERT_EQ(setup.status, 0) << describe(setup);
    const Shell shell{
        "", {}, source_top(scratch).string(), setup.out.substr(0, setup.out.find('\n'))};
    std::vector<std::string> not_run = split(DEMOS_PROGRAMS); // the README shows a run of each
    for (const std::string &command :
         examples_come_out_as_shown(readme, shell, readme_other_blocks))
        std::erase_if(not_run, [&](const std::string &program) { return runs(command, program); });
    for (const std::string &program : not_run)
        ADD_FAILURE() << readme << " shows no run of " << program;
}

// The guide's examples run in the top folder, where they build a program
// by hand.
TEST(Documents, GuideExamplesComeOutAsShown) {
    const Scratch scratch("docs");
    // Each part of the guide's excerpt of a dialogue, up to a blank line,
    // stands in the file as the guide shows it.
    const std::string dialogue = read_file(DEMOS_SOURCE_DIR "/calendar/monthlen.dialogue");
    for (const Block &block : markdown_blocks(guide)) {
        if (!block.lines[0].starts_with("text ask_month "))
            continue;
        std::vector<std::string> part;
        for (std::size_t i = 0; i <= block.lines.size(); ++i) {
            if (i < block.lines.size() && !block.lines[i].empty()) {
                part.push_back(block.lines[i]);
                continue;
            }
            EXPECT_NE(dialogue.find(joined(part)), std::string::npos)
                << guide << ":" << block.numbers[0] << ": " << in_quotes(joined(part))
                << " is not in calendar/monthlen.dialogue";
            part.clear();
        }
    }
    examples_come_out_as_shown(guide, {"", {}, source_top(scratch).string()}, guide_other_blocks);
}

// Each way that the guide gives to run some of the tests selects tests that
// there are: a pattern that no longer names one would run nothing, and pass.
TEST(Documents, GuideSelectsTestsThatThereAre) {
    const Scratch scratch("docs");
    const fs::path top = source_top(scratch);
    const std::string start = "ctest --test-dir build/test ";
    std::size_t selections = 0;
    for (const Block &block : markdown_blocks(guide)) {
        for (const std::string &line : block.lines) {
            if (!line.starts_with(start))
                continue;
            ++selections;
            // Listed, not run: this test is among them.
            const RunResult r = in_shell(top, line + " -N");
            EXPECT_EQ(r.status, 0) << line << ": " << describe(r);
            EXPECT_TRUE(std::regex_search(r.out, std::regex("\nTotal Tests: [1-9]")))
                << line << " selects no test:\n"
                << r.out;
        }
    }
    EXPECT_GT(selections, 0u) << guide << " shows no way to run some of the tests";
}

// A prefix of one's own, installed into and told to the shell as the README
// shows: the programs are then found by name, and their pages by man.
TEST(Documents, OwnPrefixServesProgramsAndPages) {
    if (!fs::exists("/usr/bin/man"))
        GTEST_SKIP() << "man is not installed";
    const Scratch scratch("docs");
    const fs::path top = source_top(scratch), home = fresh_folder(scratch, "home");
    std::string install;
    for (const Block &block : markdown_blocks(readme))
        if (block.lines[0].starts_with("cmake --install build/default --prefix ~/"))
            install = joined(block.lines);
    ASSERT_NE(install, "") << readme << " shows no install under a prefix of one's own";
    RunOptions options;
    options.timeout = 120s;
    const RunResult r = run("/usr/bin/env",
                            {"HOME=" + home.string(), "/bin/sh", "-c",
                             "set -e; cd '" + top.string() + "'; {\n" + install +
                                 "} >/dev/null; command -v daycalc; man -w daycalc Rectangular"},
                            options);
    EXPECT_EQ(r.status, 0) << describe(r);
    const std::string prefix = (home / "demos").string();
    EXPECT_EQ(r.out, prefix + "/bin/daycalc\n" + prefix + "/share/man/man1/daycalc.1\n" + prefix +
                         "/share/man/man3/Rectangular.3\n")
        << install;
}

// The blocks of the sections on the module, in the README and in the guide.
std::vector<Block> module_blocks() {
    std::vector<Block> blocks;
    for (const std::string &document : {readme, guide})
        for (const Block &block : markdown_blocks(document))
            if (block.section == module_section)
                blocks.push_back(block);
    return blocks;
}

// The module's examples, as far as the build machine runs them: the page's
// program built with pkg-config, and the README's program built in each of
// the ways that the README and the guide show.
TEST(Documents, ModuleExamplesBuildAndAnswerAsShown) {
#ifdef DEMOS_CROSS
    GTEST_SKIP() << "the module of a cross build does not link into the build machine's programs";
#endif
    const fs::path lib = CMAKE_INSTALL_LIBDIR;
    if (lib.is_absolute() || fs::path(CMAKE_INSTALL_INCLUDEDIR).is_absolute())
        GTEST_SKIP() << "the module's folders are absolute paths in this build, where no test "
                        "installs it";
    // Installed into a staging folder (DESTDIR), so that no folder given as an
    // absolute path is the machine's own, then moved into place.
    const Scratch scratch("docs");
    const fs::path prefix = fresh_folder(scratch, "prefix"), stage = fresh_folder(scratch, "stage");
    const RunResult install =
        run("/usr/bin/env", {"DESTDIR=" + stage.string(), CMAKE_COMMAND, "--install",
                             DEMOS_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << describe(install);
    std::error_code placing;
    fs::rename(stage / prefix.relative_path(), prefix, placing);
    ASSERT_FALSE(placing) << "nothing was installed under " << prefix << ": " << placing.message();
    const std::string pkg_config_path = "PKG_CONFIG_PATH=" + (prefix / lib / "pkgconfig").string();

    Update update;
    CaseReport report;
    for (const std::string &page : split(DEMOS_MANPAGES)) {
        if (!is_module_page(page))
            continue;
        const Shell shell{"", {pkg_config_path}, fresh_folder(scratch, "page").string()};
        const std::vector<Transcript> shown = document_runs(page);
        for (const Transcript &r : shown)
            bring_files(r, shell);
        check_runs(shown, shell, report, update);
    }
    // The README's program runs once built, and reads nothing.
    const auto check = [&](const Transcript &r, const fs::path &dir, const std::string &what) {
        const Shell shell{"", {}, dir.string()};
        bring_files(r, shell);
        check_runs({r}, shell, report, update, updating(), what);
    };

    // The README's program, shown by cat, is written into the folder that
    // stands for the top of the source tree, where its commands name the
    // folders of a build of the default preset.
    const fs::path top = fresh_folder(scratch, "top");
    fs::create_directories(top / "build");
    fs::create_directory_symlink(DEMOS_SOURCE_DIR "/modularize", top / "modularize");
    fs::create_directory_symlink(DEMOS_BUILD_DIR, top / "build/default");
    std::vector<Block> blocks;
    std::vector<Transcript> answers; // what the program shows, however it was built
    for (const Block &block : module_blocks()) {
        blocks.push_back(block);
        Transcript r;
        if (!run_of(block, r))
            continue;
        if (r.commands[0].command.starts_with("cat "))
            check(r, top, "");
        else
            answers.push_back(r);
    }
    const fs::path source = top / "triangle.c";
    ASSERT_TRUE(fs::exists(source)) << readme << " shows no triangle.c";
    ASSERT_FALSE(answers.empty()) << readme << " shows no run of the program";

    // Builds the program with `script` in `dir` and runs it as the README does.
    const auto expect_built = [&](const fs::path &dir, const std::string &script,
                                  const std::string &what) {
        if (dir != top)
            fs::copy_file(source, dir / "triangle.c");
        const RunResult built = in_shell(dir, script);
        ASSERT_EQ(built.status, 0) << what << ": " << describe(built) << built.out;
        for (const Transcript &r : answers)
            check(r, dir, what + ", then ");
    };

    // The bare object and the static library need what instruments them.
#ifdef DEMOS_SANITIZE
    const std::string sanitizers = " -fsanitize=address,undefined";
#else
    const std::string sanitizers;
#endif
    for (const Block &block : blocks) {
        const std::string &first = block.lines[0];
        const std::string where = block.file + ":" + std::to_string(block.numbers[0]);
        if (first.starts_with("#include <rectang.h>")) {
            const fs::path dir = fresh_folder(scratch, "prototype");
            std::ofstream(dir / "prototype.c")
                << joined(block.lines) << "int main(void) { return Rectangular(3, 4, 5) != 1; }\n";
            const std::string include = " -I" DEMOS_SOURCE_DIR "/modularize/include";
            for (const char *compiler : {"cc -std=c99", "c++ -x c++"}) {
                const RunResult r =
                    in_shell(dir, std::string(compiler) + " -fsyntax-only -Wall -Wextra -Werror" +
                                      include + " prototype.c");
                EXPECT_EQ(r.status, 0) << where << ", " << compiler << ": " << r.err;
            }
        } else if (first.starts_with("cc -Imodularize/include ")) {
            for (const std::string &command : block.lines) {
                fs::remove(top / "triangle");
                expect_built(top, command + sanitizers, where + ": " + command);
            }
        } else if (first.starts_with("find_package(rectang ")) {
            const fs::path dir = fresh_folder(scratch, "find_package");
            std::ofstream(dir / "CMakeLists.txt")
                << "cmake_minimum_required(VERSION 3.25)\nproject(triangle LANGUAGES C)\n"
                   "add_executable(triangle triangle.c)\n"
                << joined(block.lines);
            // The package's folder named where CMake may not look, as the guide says.
            const std::string package_dir =
                lib == "lib" || lib.string().starts_with("lib/")
                    ? ""
                    : " -Drectang_DIR='" + (prefix / lib / "cmake/rectang").string() + "'";
            expect_built(dir,
                         "'" CMAKE_COMMAND "' -S . -B build -DCMAKE_PREFIX_PATH='" +
                             prefix.string() + "'" + package_dir +
                             " >/dev/null && '" CMAKE_COMMAND
                             "' --build build >/dev/null && cp build/triangle .",
                         where);
        } else if (first.starts_with("export PKG_CONFIG_PATH=PREFIX/")) {
            const std::string script = std::regex_replace(
                std::regex_replace(joined(block.lines), std::regex("LIBDIR"), lib.string()),
                std::regex("PREFIX"), prefix.string());
            expect_built(fresh_folder(scratch, "pkg-config"), script, where);
        }
    }
    propose(update);
}

} // namespace
