// What holds for every program of the suite alike.
#include "common/streams.h"
#include "compare.h"
#include "expected.h"
#include "pacing.h"
#include "play.h"
#include "run.h"
#include "terminal.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

std::vector<std::string> all_programs() {
    return split(DEMOS_PROGRAMS);
}

std::set<std::string> words_of_lines(const std::string &text) {
    std::set<std::string> words;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream fields(line);
        std::string word;
        if (fields >> word)
            words.insert(word);
    }
    return words;
}

// The symbols that `nm` lists for `file` with the given options.
std::set<std::string> symbols(const std::string &file, std::vector<std::string> options) {
    options.insert(options.end(), {"--format=just-symbols", file});
    const RunResult nm = run(NM_PROGRAM, options);
    EXPECT_EQ(nm.status, 0) << file << ": " << describe(nm);
    return words_of_lines(nm.out);
}

// What readelf says of an ELF file's loading: the loader that its header
// asks for, and the libraries that its dynamic section names (NEEDED).
struct Linkage {
    std::string interpreter;
    std::set<std::string> libraries;
};

// The text between `open` and the next `]` after it in `line`, if any.
std::string bracketed(const std::string &line, const std::string &open) {
    const std::size_t start = line.find(open);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + open.size();
    return line.substr(from, line.find(']', from) - from);
}

Linkage linkage(const std::string &file) {
    const RunResult readelf = run(READELF_PROGRAM, {"--program-headers", "--dynamic", file});
    EXPECT_EQ(readelf.status, 0) << file << ": " << describe(readelf);
    Linkage found;
    std::stringstream lines(readelf.out);
    for (std::string line; std::getline(lines, line);) {
        if (const std::string loader = bracketed(line, "[Requesting program interpreter: ");
            !loader.empty())
            found.interpreter = loader;
        if (line.find("(NEEDED)") != std::string::npos)
            found.libraries.insert(bracketed(line, "Shared library: ["));
    }
    return found;
}

TEST(Suite, ProgramsLinkOnlyTheCLibrary) {
#ifdef DEMOS_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes are linked in this build";
#endif
#ifdef DEMOS_MUSL
    // Linked statically with musl: no loader and no shared library, and
    // nothing of the C++ library's archive. Its strong definitions are its
    // runtime (operator new, the guards of local statics, terminate, ...);
    // the weak ones are header templates that a program may instantiate.
    const std::set<std::string> runtime =
        symbols(CXX_LIBRARY_ARCHIVE, {"--defined-only", "--extern-only", "--no-weak"});
    ASSERT_TRUE(runtime.contains("_ZSt9terminatev")) << CXX_LIBRARY_ARCHIVE;
    for (const std::string &name : all_programs()) {
        const Linkage found = linkage(program(name));
        EXPECT_EQ(found.interpreter, "") << name << " is not static";
        EXPECT_TRUE(found.libraries.empty()) << name << " is not static";
        for (const std::string &symbol : symbols(program(name), {"--defined-only"}))
            EXPECT_FALSE(runtime.contains(symbol)) << name << " carries " << symbol;
    }
#else
    // The same reading on every build, native or cross: no loader is started,
    // and the one loader that a program may name is the one its own header
    // asks for, whatever the machine.
    for (const std::string &name : all_programs()) {
        const Linkage found = linkage(program(name));
        EXPECT_FALSE(found.interpreter.empty()) << name << " names no loader";
        EXPECT_TRUE(found.libraries.contains("libc.so.6"))
            << name << " does not link the C library";
        std::set<std::string> allowed = {"libc.so.6", found.interpreter,
                                         std::filesystem::path(found.interpreter).filename()};
        if (name == "shapes")
            allowed.insert("libm.so.6");
        for (const std::string &lib : found.libraries)
            EXPECT_TRUE(allowed.contains(lib)) << name << " links " << lib;
    }
#endif
}

// The programs keep everything on the stack or in static storage: no
// allocator is even referenced.
TEST(Suite, ProgramsCallNoAllocator) {
#ifdef DEMOS_SANITIZE
    GTEST_SKIP() << "the sanitizer runtimes allocate in this build";
#endif
    // operator new takes an unsigned long (m) or, on 32-bit machines, an unsigned int (j).
    const std::set<std::string> allocators = {"malloc",        "calloc",         "realloc",
                                              "aligned_alloc", "posix_memalign", "_Znwm",
                                              "_Znam",         "_Znwj",          "_Znaj"};
#ifdef DEMOS_MUSL
    // A static program holds the C library's allocator wherever the library
    // uses one itself (musl's scanf does, for %m): the program's own
    // references are those of its object file.
    const std::vector<std::string> files = split(DEMOS_PROGRAM_OBJECTS);
    ASSERT_EQ(files.size(), all_programs().size()) << DEMOS_PROGRAM_OBJECTS;
    const std::vector<std::string> options = {"--undefined-only"};
#else
    std::vector<std::string> files;
    for (const std::string &name : all_programs())
        files.push_back(program(name));
    const std::vector<std::string> options = {"-D", "--undefined-only"};
#endif
    for (const std::string &file : files)
        for (const std::string &symbol : symbols(file, options))
            EXPECT_FALSE(allocators.contains(symbol.substr(0, symbol.find('@'))))
                << file << " refers to " << symbol;
}

// The ordinary runs of the programs: those of their dialogues.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
};

std::vector<Case> ordinary_runs() {
    std::vector<Case> cases;
    for (const std::string &name : all_programs()) {
        for (const Transcript &r : dialogue(name).runs) {
            std::string input;
            for (const Answer &answer : r.typed)
                input += answer.end_of_input ? "" : answer.text + "\n";
            for (const Command &c : r.commands) {
                std::vector<std::string> words;
                if (simple_command(c.command, words) && words[0] == name)
                    cases.push_back({name, {words.begin() + 1, words.end()}, input});
            }
        }
    }
    return cases;
}

// A program whose output cannot be written says why on standard error and
// fails, at its first write, instead of ending with the status of success:
// output to a full disk, no standard output at all, and a pipe whose reader
// has gone while SIGPIPE is ignored, as `trap '' PIPE` in a shell leaves it.
TEST(Suite, OutputThatCannotBeWrittenFailsTheProgram) {
    RunOptions full, closed, reader_gone;
    full.stdout_path = "/dev/full";
    closed.stdout_closed = true;
    reader_gone.stdout_reader_gone = true;
    reader_gone.sigpipe_ignored = true;
    const std::pair<RunOptions, std::string> ways[] = {{full, "No space left on device"},
                                                       {closed, "Bad file descriptor"},
                                                       {reader_gone, "Broken pipe"}};
    std::set<std::string> covered;
    for (const Case &c : ordinary_runs()) {
        for (auto [options, reason] : ways) {
            options.input = c.input;
            RunResult r = run(c.name, c.args, options);
            EXPECT_EQ(r.status, 2) << c.name << ": " << describe(r);
            EXPECT_EQ(r.err, c.name + ": write error: " + reason + "\n");
        }
        covered.insert(c.name);
    }
    for (const std::string &name : all_programs())
        EXPECT_TRUE(covered.contains(name)) << name << " is not checked";
}

// Output into a pipe whose reader has gone, as in `shapes | head -n 3`, ends
// the program by SIGPIPE, as it ends the standard tools: no line on
// standard error, and the shell's status 141.
TEST(Suite, APipeWithoutReaderEndsTheProgramBySigpipe) {
    RunOptions options;
    options.stdout_reader_gone = true;
    for (const Case &c : ordinary_runs()) {
        options.input = c.input;
        const RunResult r = run(c.name, c.args, options);
        EXPECT_EQ(r.signal, SIGPIPE) << c.name << ": " << describe(r);
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The wording of EIO, as the programs' C library has it.
#ifdef DEMOS_MUSL
const std::string input_output_error = "I/O error";
#else
const std::string input_output_error = "Input/output error";
#endif

// Each read of standard input, each write to standard output, and the close
// of standard output that a run makes fails in turn, by strace's fault
// injection: the program ends there with status 2 and one line that names
// the reason, and what it wrote before is exactly the beginning of what the
// run writes unharmed. Input and output are files, which strace's -P names,
// so that only their calls count, not the loader's nor standard error's.
// strace marks each call that it made fail: a run without the mark found no
// call left to fail, and must be the unharmed run. Every run writes its
// output and closes it.
TEST(Suite, TheFirstFailedReadOrWriteEndsTheProgram) {
    if (!pacing_available())
        GTEST_SKIP() << "this machine does not let a test trace its programs";
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/strace")) << "strace is not installed";
    const std::string base = ::testing::TempDir() + "injected." + std::to_string(getpid());
    const std::string in = base + ".in", out = base + ".out", log = base + ".log";
    // EPERM is errno 1: its reason must not be taken for none.
    const struct {
        std::string what;  // what the error line says failed
        std::string calls; // the system calls made to fail
        std::string path;
        std::string error, reason;
        bool in_every_run;
    } failures[] = {
        {"read", "read,readv", in, "EIO", input_output_error, false},
        {"write", "write,writev", out, "EPERM", "Operation not permitted", true},
        {"write", "close", out, "EIO", input_output_error, true},
    };
    std::vector<Case> cases = ordinary_runs();
    // Reads in the middle of a run too: the input spans three buffers.
    cases.push_back({"bitcalc", {}, "1 & 3\nn\n" + std::string(5000, ' ') + "2 | 1\nq\n"});
    for (const Case &c : cases) {
        std::ofstream(in, std::ios::binary) << c.input;
        RunOptions files;
        files.stdin_path = in;
        files.stdout_path = out;
        const RunResult unharmed = run(c.name, c.args, files);
        const std::string whole = read_file(out);
        for (const auto &f : failures) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(c.name + ", " + f.calls + " " + std::to_string(n) + " failed");
                ASSERT_LT(n, 100) << "the injection never stops failing";
                std::vector<std::string> args = {
                    "-f", "-qq",
                    "-o", log,
                    "-P", f.path,
                    "-e", "trace=" + f.calls,
                    "-e", "inject=" + f.calls + ":error=" + f.error + ":when=" + std::to_string(n)};
                for (const std::string &word : command_line(c.name, c.args))
                    args.push_back(word);
                const RunResult r = run("/usr/bin/strace", args, files);
                const std::string written = read_file(out);
                if (read_file(log).find("(INJECTED)") == std::string::npos) {
                    EXPECT_TRUE(r.status == unharmed.status && r.err.empty() && written == whole)
                        << "no call failed, but the run differs: " << describe(r);
                    EXPECT_TRUE(n > 1 || !f.in_every_run) << "the run makes no such call";
                    break;
                }
                EXPECT_EQ(r.status, 2) << describe(r);
                EXPECT_EQ(r.err, c.name + ": " + f.what + " error: " + f.reason + "\n");
                EXPECT_TRUE(whole.starts_with(written))
                    << "wrote " << written.size() << " bytes that are not the first of "
                    << whole.size();
                if (::testing::Test::HasFailure())
                    break;
            }
        }
    }
    for (const std::string &file : {in, out, log})
        std::remove(file.c_str());
}

// Output lost in mid-run, where a later write would succeed: standard output
// a non-blocking pipe that fills while nobody reads. The program ends at the
// write that found it full, with that write's reason, instead of writing on
// after a hole once the pipe is drained.
TEST(Suite, OutputLostInMidRunEndsTheProgramThere) {
    std::string passes;
    for (int i = 0; i < 3000; ++i)
        passes += "1 & 3\nn\n";
    const struct {
        std::string name;
        std::string input; // far more output than a pipe holds
    } cases[] = {
        // 301 rows of 301 coloured asterisks: 900 KB.
        {"shapes", "1 300 0\nq\n"},
        // 3000 passes of 278 bytes each.
        {"bitcalc", passes + "q\n"},
    };
    for (const auto &c : cases) {
        Piped::Options options;
        options.nonblocking_output = true;
        Piped session(c.name, options);
        session.type(c.input);
        EXPECT_EQ(session.finish_unread(), 2) << c.name;
        const std::string whole = run_with_input(c.name, c.input).out;
        EXPECT_LT(session.screen().size(), whole.size()) << c.name << ": no output was lost";
        EXPECT_TRUE(whole.starts_with(session.screen())) << c.name << ": a hole in the output";
        EXPECT_EQ(session.errors(), c.name + ": write error: Resource temporarily unavailable\n");
    }
}

// Endless input with an output that cannot be written ends at once.
TEST(Suite, EndlessInputIntoAFullDiskEnds) {
    const std::pair<std::string, std::string> cases[] = {{"bitcalc", "1 & 1"}, {"shapes", "1 1 0"}};
    for (const auto &[name, pass] : cases) {
        std::vector<std::string> args = {"-c", "yes \"$1\" | { shift; \"$@\" >/dev/full; }", "sh",
                                         pass + "\nn"};
        for (const std::string &word : command_line(name, {}))
            args.push_back(word);
        const RunResult r = run("/bin/sh", args);
        EXPECT_EQ(r.status, 2) << name << ": " << describe(r);
        EXPECT_EQ(r.err, name + ": write error: No space left on device\n");
    }
}

// A terminal that hangs up while the program waits for an answer, the
// program ignoring SIGHUP: the read that waits fails, and ends the program
// with its reason, wherever in its run each program waits.
TEST(Suite, AHungUpTerminalEndsTheProgramWithAReadError) {
    const struct {
        std::string name;
        std::vector<std::string> answers; // typed, each once the program waits
    } cases[] = {
        {"monthlen", {}},           {"monthlen", {"2\n"}},           {"bitcalc", {}},
        {"bitcalc", {"1 & 3\n"}},   {"bitcalc", {"1 & 3\n", "n\n"}}, {"shapes", {}},
        {"shapes", {"0\n", "4\n"}}, {"shapes", {"1 2 0\n"}},         {"convtable", {}},
        {"convtable_n", {}},
    };
    const std::string errors = ::testing::TempDir() + "hung_up_errors." + std::to_string(getpid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + " after " + std::to_string(c.answers.size()) + " answers");
        // Standard error goes to a file, where the line outlives the terminal.
        std::vector<std::string> args = {"-c", "trap '' HUP; f=$1; shift; exec \"$@\" 2>\"$f\"",
                                         "sh", errors};
        for (const std::string &word : program_command(program(c.name)))
            args.push_back(word);
        Terminal term("/bin/sh", args);
        for (const std::string &answer : c.answers) {
            ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
            term.type(answer);
        }
        ASSERT_TRUE(term.wait_until_reading()) << last_of(term.screen());
        term.hang_up();
        EXPECT_EQ(term.finish(), 2);
        EXPECT_EQ(read_file(errors), c.name + ": read error: " + input_output_error + "\n");
    }
    std::remove(errors.c_str());
}

// The programs that read standard input, and what each shows before its
// first read: its first question, as its dialogue names it. Every program
// whose runs type answers is one of them.
std::vector<std::pair<std::string, std::string>> readers() {
    const std::pair<std::string, std::string> first_questions[] = {
        {"monthlen", "ask_month"}, {"bitcalc", "prompt"},     {"shapes", "ask_shape"},
        {"convtable", "prompt"},   {"convtable_n", "prompt"},
    };
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto &[name, question] : first_questions)
        found.push_back({name, dialogue(name).text(question)});
    for (const std::string &name : all_programs()) {
        const bool reads = std::any_of(dialogue(name).runs.begin(), dialogue(name).runs.end(),
                                       [](const Transcript &r) { return !r.typed.empty(); });
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const auto &reader) { return reader.first == name; });
        EXPECT_EQ(reads, known) << name
                                << " reads its input, and its first question is not "
                                   "named here, or the other way round";
    }
    return found;
}

// Input that cannot be read at all ends the program at its first question:
// a failed read is no empty input, which ends each program normally.
TEST(Suite, InputThatCannotBeReadFailsTheProgram) {
    RunOptions empty, directory, closed, and_full;
    empty.stdin_path = "/dev/null";
    directory.stdin_path = "/";
    closed.stdin_closed = true;
    and_full.stdin_path = "/";
    and_full.stdout_path = "/dev/full";
    for (const auto &[name, question] : readers()) {
        const RunResult ended = run(name, {}, empty);
        EXPECT_EQ(ended.status, 0) << name << ": " << describe(ended);
        for (const auto &[options, reason] :
             {std::pair{directory, "Is a directory"}, std::pair{closed, "Bad file descriptor"}}) {
            const RunResult r = run(name, {}, options);
            EXPECT_EQ(r.out, question) << name << ", " << reason;
            EXPECT_EQ(r.err, name + ": read error: " + reason + "\n");
            EXPECT_EQ(r.status, 2) << name << ": " << describe(r);
        }
        // On one stream with the output, the line comes after the question.
        const std::vector<std::string> words = program_command(program(name));
        std::vector<std::string> args = {"-c", "exec \"$@\" < / 2>&1", "sh"};
        args.insert(args.end(), words.begin(), words.end());
        EXPECT_EQ(run("/bin/sh", args).out, question + name + ": read error: Is a directory\n");
        // The question that cannot be shown fails first: nothing is read.
        const RunResult both = run(name, {}, and_full);
        EXPECT_EQ(both.err, name + ": write error: No space left on device\n");
        EXPECT_EQ(both.status, 2) << name << ": " << describe(both);
    }
}

// A read that fails in mid-run (a non-blocking pipe found empty) ends the
// program there, with the failed read's own reason: it has shown what it
// printed up to the question that it could not read an answer for.
TEST(Suite, AReadThatFailsInMidRunEndsTheProgramThere) {
    const Dialogue &monthlen = dialogue("monthlen"), &bitcalc = dialogue("bitcalc"),
                   &shapes = dialogue("shapes"), &convtable = dialogue("convtable");
    const std::string question = bitcalc.text("question");
    const struct {
        std::string name;
        std::string before;
        std::string shown_last; // what the program shows before the read that fails
    } cases[] = {
        {"monthlen", "2\n", monthlen.text("ask_month") + monthlen.text("ask_year")},
        {"monthlen", "2", monthlen.text("ask_month")},
        {"bitcalc", "1 & 3\nn\n5 |", question + bitcalc.text("prompt")},
        {"bitcalc", "1 & 3\n", question},
        {"bitcalc", "1 & 3", bitcalc.text("prompt")},
        {"shapes", "1 2 0\nn\n0", question + shapes.text("ask_shape")},
        {"shapes", "1 2", shapes.text("ask_size")},
        {"convtable", "3", convtable.text("prompt")},
        {"convtable_n", "3.5", convtable.text("prompt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + " after \"" + c.before + "\"");
        Piped::Options options;
        options.waiting = c.before;
        options.nonblocking_input = true;
        Piped session(c.name, options);
        EXPECT_EQ(session.finish(), 2);
        EXPECT_TRUE(run_with_input(c.name, c.before).out.starts_with(session.screen()))
            << last_of(session.screen());
        EXPECT_TRUE(session.screen().ends_with(c.shown_last)) << last_of(session.screen());
        EXPECT_EQ(session.errors(), c.name + ": read error: Resource temporarily unavailable\n");
    }
}

// A pass of each program prints far less than the buffer of standard output
// holds, so that no print in it makes the C library write on its own: the
// output of its widest pass, shapes' figure aside, which has its own buffer.
TEST(Suite, APassPrintsFarLessThanTheOutputBuffer) {
    const std::string nines(300, '9');
    const Case widest[] = {
        {"daycalc", {"-2147483648-01-31"}, ""},
        {"monthlen", {}, "12\n9999\n"},
        {"bitcalc", {}, "-99999999 % 0x-7fffff\nq\n"},
        {"shapes", {}, "9 -1 9\nq\n"},
        {"convtable", {}, "1e-300\n"},
        {"convtable_n", {}, "-1e-300\n"},
        {"bitflags", {}, ""},
        {"casebits", {}, ""},
        {"pow2", {}, ""},
        {"xorswap", {}, ""},
    };
    for (const Case &c : widest) {
        RunOptions options;
        options.input = c.input;
        const RunResult r = run(c.name, c.args, options);
        EXPECT_EQ(r.status, 0) << c.name << ": " << describe(r);
        EXPECT_LT(r.out.size(), output_buffer_size / 16) << c.name;
    }
}

// Every run of every program's dialogue, through pipes and on a terminal,
// each answer typed once the program waits for it. Through pipes, as in
// `program | tee log`, every prompt has arrived before the program waits;
// on a terminal, every answer's echo stands after its prompt. A fault seen
// both ways is reported once. In an update, the runs are brought up to date
// instead.
TEST(Suite, EveryDialogueRunsAsWritten) {
    const Scratch scratch("runs");
    const Shell shell = programs_shell(scratch.path + "/bin");
    CaseReport report;
    Update update;
    for (const std::string &name : all_programs()) {
        EXPECT_FALSE(dialogue(name).runs.empty()) << name << "'s dialogue has no run";
        for (const Transcript &r : dialogue(name).runs) {
            if (updating()) {
                bring_up_to_date(r, shell, {}, update);
                continue;
            }
            report_findings(report, name + ", " + r.name(),
                            play_each_way(r, shell, {Way::pipe, Way::terminal}));
        }
    }
    propose(update);
}

// A pass's result stands in the pipe before the program waits for the rest
// of the line that it is to discard: an answer typed without its line end
// is taken at once.
TEST(Suite, APassShowsItsResultBeforeTheRestOfItsLine) {
    const Dialogue &bitcalc = dialogue("bitcalc"), &shapes = dialogue("shapes");
    const std::string yellow = shapes.list("colors").at(2) + "*" + shapes.text("reset");
    const struct {
        std::string name, question, answer, result;
    } cases[] = {
        {"bitcalc", bitcalc.text("prompt"), "2 | 1 and the rest",
         fill(bitcalc.text("dec"), 2, '|', 1, 3)},
        {"shapes", shapes.text("ask_shape"), "1 1 2 and the rest", yellow + yellow + "\n"},
    };
    for (const auto &c : cases) {
        Piped session(c.name, {});
        std::string typed;
        for (const auto &[shown, answer] :
             std::vector<std::pair<std::string, std::string>>{{c.question, c.answer},
                                                              {c.result, " of the line\n"},
                                                              {bitcalc.text("question"), "q\n"}}) {
            const bool waits = session.wait_until_reading();
            session.drain();
            ASSERT_TRUE(waits) << c.name << " does not wait for " << in_quotes(answer);
            ASSERT_TRUE(session.screen().ends_with(shown))
                << c.name << " waits for " << in_quotes(answer) << " after "
                << in_quotes(
                       session.screen().substr(session.screen().size() -
                                               std::min<std::size_t>(session.screen().size(), 60)))
                << ", not after " << in_quotes(shown);
            session.type(answer);
            typed += answer;
        }
        EXPECT_EQ(session.finish(), 0) << c.name;
        EXPECT_TRUE(same_output(run_with_input(c.name, typed).out, session.screen())) << c.name;
    }
}

// Runs that take every program down each of its paths at its heaviest: each
// ordinary run, into a full disk too; every reader's failed reads; numbers
// of thousands of digits; thousands of passes; figures of megabytes; the
// widest table, with amounts of 300 digits.
struct Trial {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
};

std::vector<Trial> heavy_runs() {
    const auto fed = [](std::string input) {
        RunOptions options;
        options.input = std::move(input);
        return options;
    };
    std::vector<Trial> trials;
    for (const Case &c : ordinary_runs()) {
        trials.push_back({c.name, c.args, fed(c.input)});
        RunOptions full = fed(c.input);
        full.stdout_path = "/dev/full";
        trials.push_back({c.name, c.args, full});
    }
    for (const auto &[name, question] : readers()) {
        RunOptions directory, closed;
        directory.stdin_path = "/";
        closed.stdin_closed = true;
        trials.push_back({name, {}, directory});
        trials.push_back({name, {}, closed});
    }
    const std::string nines(5000, '9'), zeros(5000, '0');
    std::string calculations, figures;
    for (int i = 0; i < 3000; ++i) {
        calculations += "0x5A ^ 017\nn\n";
        figures += std::to_string(i % 3) + " " + std::to_string(i % 40) + " 1\nn\n";
    }
    trials.push_back({"daycalc", {nines + "-02-29"}, {}});
    trials.push_back({"daycalc", {"2024-" + zeros + "2-" + zeros + "29"}, {}});
    trials.push_back({"monthlen", {}, fed(zeros + "2\n" + nines + "\n")});
    trials.push_back({"bitcalc", {}, fed(calculations + nines + " | 0x" + nines + "\nq\n")});
    trials.push_back({"shapes", {}, fed(figures + "q\n")});
    trials.push_back({"shapes",
                      {},
                      fed("0 1025 0\nn\n1 700 1\nn\n7 2000000 2\nn\n1 " + nines + " 0\nn\n" +
                          zeros + "1 " + zeros + "3 2\nq\n")});
    trials.push_back({"convtable", {}, fed("1e-300\n")});
    trials.push_back({"convtable_n", {}, fed("-1e-300\n")});
    trials.push_back({"convtable", {}, fed("0." + zeros + nines + "e5100\n")});
    trials.push_back({"convtable_n", {}, fed("0x" + nines + "p-20000\n")});
    return trials;
}

std::string what_ran(const Trial &t) {
    std::string line = t.name;
    for (const std::string &arg : t.args)
        line += " " + arg.substr(0, 40);
    const RunOptions &o = t.options;
    line += " <" + (o.stdin_closed ? "closed" : o.stdin_path) + " >" + o.stdout_path;
    line += ", input: ";
    for (char c : o.input.substr(0, 40))
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

// What a run printed and how it ended, to compare with another run.
std::string sizes_and_ends(const RunResult &r) {
    return std::to_string(r.out.size()) + " bytes, " + describe(r);
}

// Two runs that print the same and end the same, both by exit: a crash is
// no run to compare, however alike two crashes are.
bool same_run(const RunResult &a, const RunResult &b) {
    const auto exited = [](const RunResult &r) {
        return r.signal == 0 && r.status >= 0 && !r.timed_out && !r.overflowed;
    };
    return exited(a) && exited(b) && a.out == b.out && a.err == b.err && a.status == b.status;
}

// However small the stack it may grow to, a program prints the same and ends
// the same: nothing large lives on it. Behind qemu-user the limit is the
// emulator's for its guest, which it raises to 32 pages if asked for less.
TEST(Suite, ProgramsRunInASmallStack) {
    std::set<std::string> covered;
    for (const Trial &t : heavy_runs()) {
        RunOptions small = t.options;
        small.stack_limit = 64 << 10;
        const RunResult usual = run(t.name, t.args, t.options);
        const RunResult r = run(t.name, t.args, small);
        EXPECT_TRUE(same_run(r, usual))
            << what_ran(t) << ": " << sizes_and_ends(r) << " instead of " << sizes_and_ends(usual);
        covered.insert(t.name);
    }
    for (const std::string &name : all_programs())
        EXPECT_TRUE(covered.contains(name)) << name << " is not checked";
}

// No program takes memory from the heap, nor has the C library take any on
// its behalf: with the allocator's stand-in loaded, which tells of every
// block on standard error, each run prints what it prints without.
TEST(Suite, ProgramsTakeNothingFromTheHeap) {
#if defined(DEMOS_MUSL)
    GTEST_SKIP() << "the programs are static: no library can be loaded into them first";
#elif !defined(HEAP_REPORT)
    GTEST_SKIP() << "the sanitizers' allocator stands in for the C library's in this build";
#else
    RunOptions watched;
    watched.preload = HEAP_REPORT;
    // The stand-in tells of what a tool of the build machine takes, but a
    // tool of another machine does not load it.
    if (!emulated()) {
        const RunResult ls = run("/bin/ls", {"/"}, watched);
        ASSERT_NE(ls.err.find("heap: malloc("), std::string::npos) << "nothing told: " << ls.err;
    }
    for (const Trial &t : heavy_runs()) {
        watched = t.options;
        watched.preload = HEAP_REPORT;
        const RunResult usual = run(t.name, t.args, t.options);
        const RunResult r = run(t.name, t.args, watched);
        EXPECT_TRUE(same_run(r, usual))
            << what_ran(t) << ": " << sizes_and_ends(r) << " instead of " << sizes_and_ends(usual)
            << "; " << r.err.substr(0, 200);
    }
#endif
}

// A program reads standard input 4096 bytes at a time, on every C library:
// in `(convtable; cat)`, fed by a pipe, cat gets the same bytes from either
// build, all from the 4097th on, or from the 8193rd where the answers go on
// past the first 4096 bytes.
TEST(Suite, LeavesThePipesNextReaderTheSameBytesOnEveryLibrary) {
    std::string rest;
    for (int line = 1; rest.size() < 3 * 4096; ++line)
        rest += "for the next reader, line " + std::to_string(line) + "\n";
    const struct {
        std::string name;
        std::string answers;
        std::size_t read; // bytes of the input that the program takes
    } cases[] = {
        {"monthlen", "2\n2024\n", 4096},
        {"bitcalc", "1 & 3\nq\n", 4096},
        {"shapes", "1 2 0\nq\n", 4096},
        {"convtable", "30000\n", 4096},
        {"convtable_n", "30000\n", 4096},
        {"bitcalc", "1 & 3\nn\n" + std::string(5000, ' ') + "2 | 1\nq\n", 8192},
    };
    for (const auto &c : cases) {
        RunOptions options;
        options.input = c.answers + rest;
        options.keep_unread_input = true;
        const RunResult r = run(c.name, {}, options);
        EXPECT_EQ(r.status, 0) << c.name << ": " << describe(r);
        const std::string left = options.input.substr(c.read);
        EXPECT_TRUE(same_output(left, r.unread_input)) << c.name << ": what it left unread";
    }
}

// A line typed at a terminal, up to the 4096 bytes of a line that the
// terminal holds, is read whole: when the program ends, nothing of it is
// left for the shell, whose next read gets the next line.
TEST(Suite, ReadsATypedLineWhole) {
    const std::vector<std::string> words = program_command(program("convtable"));
    std::vector<std::string> args = {"-c", "\"$@\"; read -r rest; echo \"next: [$rest]\"", "sh"};
    args.insert(args.end(), words.begin(), words.end());
    Terminal term("/bin/sh", args);
    const Dialogue &convtable = dialogue("convtable");
    ASSERT_TRUE(term.wait_for(convtable.text("prompt"))) << last_of(term.screen());
    const std::string line = "30000 " + std::string(4000, '-') + " the end of the line\n";
    term.type(line + "the line after it\n");
    EXPECT_EQ(term.finish(), 0);
    const std::string screen = without_cr(term.screen());
    EXPECT_TRUE(screen.ends_with(fill(convtable.text("row"), 1000, 1000 / 30000.0) +
                                 "next: [the line after it]\n"))
        << in_quotes(screen.substr(screen.size() - std::min<std::size_t>(screen.size(), 100)), 100);
}

// The manual pages render without a single complaint from either formatter.
// Both are required, as the README's prerequisites install them.
TEST(Suite, ManualPagesLintClean) {
    for (const char *checker : {"/usr/bin/groff", "/usr/bin/mandoc"})
        ASSERT_TRUE(std::filesystem::exists(checker))
            << checker << " is not installed: the README's prerequisites install it";
    for (const std::string &page : split(DEMOS_MANPAGES)) {
        RunResult groff = run("/usr/bin/groff", {"-man", "-ww", "-z", "-Tutf8", page});
        EXPECT_EQ(groff.status, 0) << page << ": " << describe(groff);
        EXPECT_EQ(groff.err, "") << page;
        RunResult lint = run("/usr/bin/mandoc", {"-Tlint", page});
        EXPECT_EQ(lint.status, 0) << page << ": " << describe(lint);
        EXPECT_EQ(lint.out + lint.err, "") << page;
    }
}

// Whether `bytes` hold the absolute path `folder`, or one below it: where it
// begins a string, not where a relative path ends in the same letters
// (modularize/src/ in a tree at /src).
bool names_path(const std::string &bytes, const std::string &folder) {
    const auto in_path = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
               c == '-';
    };
    for (std::size_t at = bytes.find(folder); at != std::string::npos;
         at = bytes.find(folder, at + 1)) {
        const std::size_t end = at + folder.size();
        const bool starts = at == 0 || !in_path(bytes[at - 1]);
        const bool ends = end == bytes.size() || bytes[end] == '/' || bytes[end] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// What the build makes names no folder of the machine that built it, so that
// two builds of one tree in two folders come out the same; the assertion's
// report names its source from the top of the tree.
TEST(Suite, BuildsNameNoFolderOfTheBuildMachine) {
#ifdef DEMOS_SANITIZE
    GTEST_SKIP() << "the sanitizers' reports name each source by its full path in this build";
#endif
    std::vector<std::string> files = {DEMOS_BUILD_DIR "/lib/rectang.o",
                                      DEMOS_BUILD_DIR "/lib/librectang.a"};
    for (const std::string &name : all_programs())
        files.push_back(program(name));
    for (const std::string &file : files) {
        const std::string bytes = read_file(file);
        ASSERT_FALSE(bytes.empty()) << file << " cannot be read";
        for (const std::string folder : {DEMOS_SOURCE_DIR, DEMOS_BUILD_DIR})
            EXPECT_FALSE(names_path(bytes, folder)) << file << " names " << folder;
        if (file == program("daycalc")) {
            EXPECT_NE(bytes.find("calendar/daycalc.cpp"), std::string::npos)
                << file << " does not name its source from the top of the tree";
        }
    }
}

// The installed tree holds the programs, their pages and the module, in the
// build's install folders, and nothing else; the module is found by its
// callers, from C and from C++, by a CMake project through find_package and
// by hand through pkg-config, and through pkg-config still once the whole
// prefix has been moved elsewhere. It is installed as a package build does:
// into a staging folder (DESTDIR), where a folder given as an absolute path
// stays, never in the machine's own, then moved to the prefix that it names.
TEST(Suite, InstallsProgramsAndAModuleThatCallersFind) {
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::path(::testing::TempDir()) / ("demos-install." + std::to_string(getpid()));
    const fs::path stage = scratch / "stage", prefix = scratch / "prefix",
                   moved = scratch / "moved";
    fs::remove_all(scratch);
    RunOptions slow;
    slow.timeout = 120s;
    const RunResult install = run("/usr/bin/env",
                                  {"DESTDIR=" + stage.string(), CMAKE_COMMAND, "--install",
                                   DEMOS_BUILD_DIR, "--prefix", prefix},
                                  slow);
    ASSERT_EQ(install.status, 0) << describe(install);

    // Each file named by its folder as the build gives it: below the prefix,
    // or an absolute path.
    const fs::path bin = CMAKE_INSTALL_BINDIR, lib = CMAKE_INSTALL_LIBDIR,
                   include = CMAKE_INSTALL_INCLUDEDIR, man = CMAKE_INSTALL_MANDIR;
    const fs::path package = lib / "cmake/rectang";
    // The targets of the build's configuration, named after it.
    const std::string config_targets = (package / "rectangTargets-CONFIG.cmake").string();
    std::set<std::string> expected = {(include / "rectang.h").string(),
                                      (lib / "rectang.o").string(),
                                      (lib / "librectang.a").string(),
                                      (lib / "pkgconfig/rectang.pc").string(),
                                      (package / "rectangConfig.cmake").string(),
                                      (package / "rectangConfigVersion.cmake").string(),
                                      (package / "rectangTargets.cmake").string(),
                                      config_targets,
                                      (man / "man3/Rectangular.3").string()};
    for (const std::string &name : all_programs()) {
        expected.insert((bin / name).string());
        expected.insert((man / "man1" / (name + ".1")).string());
    }
    std::set<std::string> installed;
    const std::string below_prefix = prefix.string() + "/";
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(stage)) {
        if (entry.is_directory())
            continue;
        std::string file = (fs::path("/") / fs::relative(entry.path(), stage)).string();
        if (file.starts_with(below_prefix))
            file.erase(0, below_prefix.size());
        if (fs::path(file).parent_path() == package &&
            fs::path(file).filename().string().starts_with("rectangTargets-"))
            file = config_targets;
        installed.insert(file);
    }
    for (const std::string &file : expected)
        EXPECT_TRUE(installed.contains(file)) << file << " was not installed";
    for (const std::string &file : installed)
        EXPECT_TRUE(expected.contains(file)) << file << " was installed too";

    // The prefix moved into place, out of the staging folder; what lies in an
    // absolute folder stays there.
    std::error_code placing;
    fs::rename(stage / prefix.relative_path(), prefix, placing);
    ASSERT_FALSE(placing) << "nothing was installed under " << prefix << ": " << placing.message();
    const auto placed = [&](const fs::path &dir) {
        return dir.is_absolute() ? stage / dir.relative_path() : prefix / dir;
    };

    // Built for the machine under test, as the programs in the build tree are.
    const std::vector<std::string> xorswap = program_command((placed(bin) / "xorswap").string());
    const RunResult installed_run = run(xorswap[0], {xorswap.begin() + 1, xorswap.end()});
    EXPECT_EQ(installed_run.out, "a: 3; b: 4\na: 4; b: 3\n") << describe(installed_run);
    if (emulated()) {
        fs::remove_all(scratch);
        std::puts("a cross build's module does not link into this machine's programs: its "
                  "callers are left to the native build");
        return;
    }
    if (lib.is_absolute() || include.is_absolute()) {
        fs::remove_all(scratch);
        std::puts("the module's folders are absolute paths, where its callers look for it: "
                  "installed only into a staging folder, it is not there to be found");
        return;
    }

    const std::string callers = DEMOS_SOURCE_DIR "/tests/installed";
    const auto expect_callers_answer = [](const fs::path &dir, const std::string &how) {
        for (const char *caller : {"c_consumer", "cxx_consumer"}) {
            const RunResult r = run((dir / caller).string(), {});
            EXPECT_EQ(r.out, "rectang: right answers\n")
                << caller << ", " << how << ": " << describe(r);
        }
    };

    const fs::path build = scratch / "find_package";
    std::vector<std::string> configure = {"-S", callers, "-B", build, "-G", GENERATOR};
    configure.insert(configure.end(),
                     {"-DCMAKE_C_COMPILER=" C_COMPILER, "-DCMAKE_CXX_COMPILER=" CXX_COMPILER,
                      "-DCMAKE_PREFIX_PATH=" + prefix.string(),
                      "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"});
    // CMake looks into a prefix's lib64, lib32 or libx32 only where the system
    // keeps its libraries there (not on Debian): the guide has the caller name
    // the package's folder then.
    if (const std::string folder = lib.string(); folder != "lib" && !folder.starts_with("lib/"))
        configure.push_back("-Drectang_DIR:PATH=" + (prefix / package).string());
    const RunResult configured = run(CMAKE_COMMAND, configure, slow);
    ASSERT_EQ(configured.status, 0) << describe(configured) << configured.out;
    const std::string cache = read_file((build / "CMakeCache.txt").string());
    EXPECT_NE(cache.find("rectang_DIR:PATH=" + (prefix / package).string() + "\n"),
              std::string::npos)
        << "the package was found elsewhere than in " << prefix / package;
    const RunResult built = run(CMAKE_COMMAND, {"--build", build}, slow);
    ASSERT_EQ(built.status, 0) << describe(built) << built.out;
    expect_callers_answer(build, "through find_package");

    // pkg-config searches the prefix alone, not the machine's own .pc files.
    // The flags name the prefix where the module lies, and nothing else: not
    // the staging folder, nor a path that the file makes up from its own place.
    ASSERT_STRNE(PKG_CONFIG_PROGRAM, "")
        << "pkg-config is not installed: the README's prerequisites install it";
#ifdef DEMOS_SANITIZE
    const std::string link_flags = " -fsanitize=address,undefined";
#else
    const std::string link_flags;
#endif
    const auto expect_pkg_config_callers = [&](const fs::path &root, const std::string &option,
                                               const std::string &how) {
        const fs::path dir = scratch / ("pkg-config-" + root.filename().string());
        fs::create_directories(dir);
        std::vector<std::string> command = {"PKG_CONFIG_LIBDIR=" +
                                                (root / lib / "pkgconfig").string(),
                                            "PKG_CONFIG_PATH=", PKG_CONFIG_PROGRAM};
        if (!option.empty())
            command.push_back(option);
        command.insert(command.end(), {"--cflags", "--libs", "rectang"});
        const RunResult flags = run("/usr/bin/env", command);
        ASSERT_EQ(flags.status, 0) << how << ": " << describe(flags);
        const std::string words = flags.out.substr(0, flags.out.find_last_not_of(" \n") + 1);
        ASSERT_EQ(words, "-I" + (root / include).string() + " -L" + (root / lib).string() +
                             " -lrectang" + link_flags)
            << how;
        const std::string script = "set -e; cd '" + dir.string() + "'; '" C_COMPILER "' '" +
                                   callers + "/consumer.c' " + words +
                                   " -o c_consumer; '" CXX_COMPILER "' '" + callers +
                                   "/consumer.cpp' " + words + " -o cxx_consumer";
        const RunResult compiled = run("/bin/sh", {"-c", script}, slow);
        ASSERT_EQ(compiled.status, 0) << how << ": " << describe(compiled);
        expect_callers_answer(dir, how);
    };
    expect_pkg_config_callers(prefix, "", "through pkg-config");
    // The .pc file names its prefix: moved, the prefix is given anew.
    fs::rename(prefix, moved);
    expect_pkg_config_callers(moved, "--define-variable=prefix=" + moved.string(),
                              "through pkg-config, the prefix moved");
    fs::remove_all(scratch);
}

} // namespace
