// The runner itself: a hanging or chatty program must fail its test, not
// block or swamp the run.
#include "compare.h"
#include "expected.h"
#include "pacing.h"
#include "procfs.h"
#include "run.h"
#include "terminal.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

TEST(Runner, PassesInputAndCollectsBothStreams) {
    RunOptions options;
    options.input = "line one\nline two\n";
    RunResult r = run("/bin/sh", {"-c", "cat; echo oops >&2; exit 3"}, options);
    EXPECT_EQ(r.out, options.input);
    EXPECT_EQ(r.err, "oops\n");
    EXPECT_EQ(r.status, 3);
}

TEST(Runner, KillsAProgramThatHangs) {
    RunOptions options;
    options.timeout = 300ms;
    RunResult r = run("/bin/sleep", {"30"}, options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, 9);
}

TEST(Runner, KillsAProgramThatPrintsWithoutEnd) {
    RunOptions options;
    options.max_output = 1 << 20;
    RunResult r = run("/usr/bin/yes", {}, options);
    EXPECT_TRUE(r.overflowed);
}

TEST(Runner, CopesWithAProgramThatIgnoresItsInput) {
    RunOptions options;
    options.input = std::string(8 << 20, 'x');
    RunResult r = run("/bin/true", {}, options);
    EXPECT_EQ(r.status, 0);
}

// A program that closes its outputs and then hangs is killed at the
// timeout: the end of its output is not its end.
TEST(Runner, KillsAProgramThatClosesItsOutputsAndHangs) {
    RunOptions options;
    options.timeout = 300ms;
    RunResult r = run("/bin/sh", {"-c", "exec >&- 2>&-; exec sleep 30"}, options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, 9);
}

TEST(Terminal, EndsAProgramThatClosesItsOutputsAndHangs) {
    Terminal term("/bin/sh", {"-c", "exec <&- >&- 2>&-; exec sleep 30"});
    EXPECT_EQ(term.finish(300ms), -1);
    EXPECT_TRUE(term.timed_out());
}

TEST(Runner, StartsAProgramWithStandardInputFromAFileOrClosed) {
    const std::string path = ::testing::TempDir() + "runner_input." + std::to_string(getpid());
    std::ofstream(path) << "from the file\n";
    RunOptions options;
    options.stdin_path = path;
    RunResult from_file = run("/bin/cat", {}, options);
    std::remove(path.c_str());
    EXPECT_EQ(from_file.status, 0) << describe(from_file);
    EXPECT_EQ(from_file.out, "from the file\n");
    options.stdin_path.clear();
    options.stdin_closed = true;
    RunResult closed = run("/bin/cat", {}, options);
    EXPECT_NE(closed.status, 0);
    EXPECT_NE(closed.err.find("Bad file descriptor"), std::string::npos) << closed.err;
}

// A program waits for input only once it has printed all that comes before
// it, so that what is typed then lands after all of that, however slowly
// the program prints, and a program that ends without reading waits for none.
TEST(Terminal, TypesOnlyOnceTheProgramWaits) {
    TerminalOptions slow;
    if (pacing_available())
        slow.pause_at_line_ends = 30ms;
    Terminal term("/bin/sh", {"-c", "echo one; echo two; read answer; echo \"got $answer\""}, slow);
    ASSERT_TRUE(term.wait_until_reading());
    EXPECT_EQ(without_cr(term.screen()), "one\ntwo\n") << "what it printed is not all shown";
    term.type("yes\n");
    EXPECT_FALSE(term.wait_until_reading()) << "it reads once only";
    EXPECT_EQ(term.finish(), 0);
    EXPECT_EQ(without_cr(term.screen()), "one\ntwo\nyes\ngot yes\n");
}

// Through a pipe, too: once the program waits again, what it wrote for the
// input before is all in the output pipe.
TEST(Piped, WaitsUntilTheProgramReadsAgain) {
    Piped cat("/bin/cat", {});
    ASSERT_TRUE(cat.wait_until_reading(5s, false));
    cat.type("line\n");
    ASSERT_TRUE(cat.wait_until_reading(5s, false));
    cat.drain();
    EXPECT_EQ(cat.screen(), "line\n");
}

// A job of an interactive shell, its command line typed with the quotes that
// its words need, stops at Ctrl-Z and goes on at fg; the prompt tells each
// status, and exit ends the session with the last.
TEST(Terminal, RunsAProgramAsAJobOfAShell) {
    Terminal term("/bin/sh", {"-c", "read a; echo \"it's $a\"; exit 3"}, {.as_job = true});
    ASSERT_TRUE(term.wait_until_reading());
    term.type("\x1a");
    ASSERT_TRUE(term.wait_for("[status 148] $ ")) << last_of(term.screen());
    term.type("fg\n");
    ASSERT_TRUE(term.wait_until_reading());
    term.type("yes\n");
    ASSERT_TRUE(term.wait_for("yes\r\nit's yes\r\n[status 3] $ ")) << last_of(term.screen());
    term.type("exit\n");
    EXPECT_EQ(term.finish(), 3);
}

// /proc tells the signals that a process blocks and those that it catches:
// here the test's own, unless an emulator runs the test.
TEST(Procfs, TellsTheSignalsThatAProcessBlocksAndCatches) {
    if (emulated())
        GTEST_SKIP() << "/proc shows the emulator's signals, not the test's";
    struct sigaction handler = {}, before = {};
    handler.sa_handler = [](int) {};
    sigset_t blocked, mask_before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &before), 0);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, &mask_before), 0);
    const SignalSets sets = signal_sets(getpid());
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    sigaction(SIGUSR1, &before, nullptr);
    const std::uint64_t usr1 = std::uint64_t{1} << (SIGUSR1 - 1),
                        usr2 = std::uint64_t{1} << (SIGUSR2 - 1);
    EXPECT_EQ(sets.caught & (usr1 | usr2), usr1);
    EXPECT_EQ(sets.blocked & (usr1 | usr2), usr2);
}

// A paced command, followed into the processes it starts, prints and ends as
// it would unpaced.
TEST(Terminal, PacedCommandsPrintAndEndAsTheyWould) {
    if (!pacing_available())
        GTEST_SKIP() << "this machine does not let a test trace its programs";
    Terminal term("/bin/sh", {"-c", "echo one; (echo two); sh -c 'echo three; exit 3'"},
                  {.pause_at_line_ends = 30ms});
    EXPECT_EQ(term.finish(), 3);
    EXPECT_EQ(without_cr(term.screen()), "one\ntwo\nthree\n");
}

// Outputs of any size are told apart in a few lines: where they part, and
// how long each is.
TEST(Compare, ReportsTheFirstDifferingLineAndBothLengths) {
    EXPECT_TRUE(same_output("", ""));
    std::string expected;
    for (int i = 1; i <= 100000; ++i)
        expected += "row " + std::to_string(i) + "\n";
    EXPECT_TRUE(same_output(expected, expected));
    const struct {
        std::string got;
        std::string report; // what the report must hold
    } cases[] = {
        {std::string(expected).replace(expected.find("row 50001\n") + 8, 1, "2"),
         "line 50001, byte 9 of the line\n  expected: \"row 50001\\n\"\n"
         "  got:      \"row 50002\\n\"\n"
         "  expected 988895 bytes in 100000 lines, got 988895 bytes in 100000 lines"},
        {expected.substr(0, 10),
         "line 2, byte 5 of the line\n  expected: \"row 2\\n\"\n"
         "  got:      \"row \" (no line end)\n"
         "  expected 988895 bytes in 100000 lines, got 10 bytes in 2 lines"},
        {expected + "\x1b[0m", "line 100001, byte 1 of the line\n"
                               "  expected: (the end of the output)\n"
                               "  got:      \"\\x1b[0m\" (no line end)"},
    };
    for (const auto &c : cases) {
        const ::testing::AssertionResult r = same_output(expected, c.got);
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.report), std::string::npos) << r.message();
        EXPECT_LT(std::string(r.message()).size(), 400u) << r.message();
    }
}

// Writes the files of a fixture into `folder`.
void write_files(const std::string &folder,
                 const std::vector<std::pair<std::string, std::string>> &files) {
    for (const auto &[name, text] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

// A dialogue file holds its texts and its runs as they are written: the
// typed answers and the end of input, the bytes written for a character, a
// status, blank lines inside a screen, and the runs of an included file,
// which then run the including file's program.
TEST(Expected, ADialogueFileReadsAsWritten) {
    const Scratch scratch("expected");
    write_files(scratch.path, {{"first.dialogue", "# The first program.\n"
                                                  "text ask \"Number: \"\n"
                                                  "\n"
                                                  "run \"one answer\"\n"
                                                  "typed \"2\" ^D\n"
                                                  "written \"*\" \"\\e[31m*\\e[0m\"\n"
                                                  "    $ first 1\n"
                                                  "    Number: 2\n"
                                                  "\n"
                                                  "    **\n"
                                                  "    [3]\n"},
                               {"second.dialogue", "include \"first.dialogue\"\n"
                                                   "list names \"a\"\n"
                                                   "  \"b\"\n"}});
    const Dialogue d = read_dialogue(scratch.path + "/second.dialogue");
    EXPECT_EQ(d.text("ask"), "Number: ");
    EXPECT_EQ(d.list("names"), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(d.runs.size(), 1u);
    const Transcript &r = d.runs[0];
    EXPECT_EQ(r.name(), scratch.path + "/first.dialogue:4, \"one answer\"");
    ASSERT_EQ(r.typed.size(), 2u);
    EXPECT_EQ(r.typed[0].text, "2");
    EXPECT_TRUE(r.typed[1].end_of_input);
    ASSERT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.written[0].bytes, "\x1b[31m*\x1b[0m");
    ASSERT_EQ(r.commands.size(), 1u);
    const Command &c = r.commands[0];
    EXPECT_EQ(c.command, "second 1");
    EXPECT_EQ(c.line, 7u);
    EXPECT_EQ(c.screen, (std::vector<std::string>{"Number: 2", "", "**"}));
    EXPECT_EQ(c.numbers, (std::vector<std::size_t>{8, 9, 10}));
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(c.status_line, 11u);
}

// A file that breaks the form is told by its name, the line, and what is
// wrong there; it never crashes the reader.
TEST(Expected, AMalformedFileIsToldByFileAndLine) {
    const Scratch scratch("expected");
    const std::string run = "run \"a run\"\n    $ first\n    output\n";
    const struct {
        std::vector<std::pair<std::string, std::string>> files;
        std::string told; // after the folder's name
    } cases[] = {
        {{{"a.dialogue", "include \"a.dialogue\"\n"}},
         "/a.dialogue:1: includes a.dialogue, which includes this file: itself"},
        {{{"a.dialogue", "# a\ninclude \"b.dialogue\"\n"},
          {"b.dialogue", "include \"a.dialogue\"\n"}},
         "/b.dialogue:1: includes a.dialogue, which includes this file: from " + scratch.path +
             "/a.dialogue:2"},
        {{{"a.dialogue", "include \"gone.dialogue\"\n"}},
         "/a.dialogue:1: includes gone.dialogue, which cannot be read"},
        {{{"a.dialogue", run + "    [99999999999]\n"}},
         "/a.dialogue:4: [99999999999]: a status is a number from 0 to 255"},
        {{{"a.dialogue", run + "    [256]\n"}},
         "/a.dialogue:4: [256]: a status is a number from 0 to 255"},
        {{{"a.dialogue", "text ask \"Number: \"\r\n"}},
         "/a.dialogue:1: the line ends in a carriage return: write the file with line ends of LF "
         "alone, not CRLF"},
        {{{"a.dialogue", "include \"b.dialogue\"\n"}, {"b.dialogue", "text ask \"a\"\nshwo ask\n"}},
         "/b.dialogue:2: the unknown keyword shwo"},
        {{{"a.dialogue", "text ask \"a\"\ntext ask \"b\"\n"}},
         "/a.dialogue:2: ask is defined twice: here and at " + scratch.path + "/a.dialogue:1"},
        {{{"a.dialogue", "include \"b.dialogue\"\nlist ask \"b\"\n"},
          {"b.dialogue", "text ask \"a\"\n"}},
         "/a.dialogue:2: ask is defined twice: here and at " + scratch.path + "/b.dialogue:1"},
        {{{"a.dialogue", "text ask \"a\\q\"\n"}}, "/a.dialogue:1: the unknown escape \\q"},
        {{{"a.dialogue", "run \"a run\"\n"}}, "/a.dialogue:1: the run \"a run\" has no transcript"},
        {{{"a.dialogue", "text ask \"a\"\n    $ first\n"}},
         "/a.dialogue:2: a transcript belongs after a run's title and its notes"},
        {{{"a.dialogue", "run \"a run\"\ntyped 2\n    $ first\n"}},
         "/a.dialogue:2: the word 2 among the typed answers"},
        {{{"a.dialogue", run + "  indented by two\n"}},
         "/a.dialogue:4: a line of a run's transcript indented by less than four blanks"},
    };
    for (const auto &c : cases) {
        fs::remove_all(scratch.path);
        fs::create_directories(scratch.path);
        write_files(scratch.path, c.files);
        std::string told;
        try {
            read_dialogue(scratch.path + "/a.dialogue");
        } catch (const std::exception &e) {
            told = e.what();
        }
        EXPECT_TRUE(told.starts_with(scratch.path + c.told)) << c.files[0].second << ": " << told;
    }
}
