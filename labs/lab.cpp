#include "lab.h"

#include "compare.h"
#include "run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

std::vector<std::string> lab_names(const std::string &top) {
    std::vector<std::string> names;
    const fs::path labs = fs::path(top) / "labs";
    if (fs::is_directory(labs))
        for (const fs::directory_entry &entry : fs::directory_iterator(labs))
            if (fs::exists(entry.path() / "README.md"))
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The first word of a command: the program that it runs.
std::string program_of(const Command &c) {
    return c.command.substr(0, c.command.find(' '));
}

// The page's title, "# Lab: pow2, a power of two in one test", names the
// lab's technique after the lab's name.
std::string technique_of(const std::string &page) {
    const std::string title = split(read_file(page), '\n').at(0);
    const std::size_t comma = title.find(", ");
    if (!title.starts_with("# Lab: ") || comma == std::string::npos)
        throw std::runtime_error(page + ":1: the title is not \"# Lab: NAME, TECHNIQUE\"");
    return title.substr(comma + 2);
}

} // namespace

Lab read_lab(const std::string &top, const std::string &name) {
    Lab lab;
    lab.name = name;
    lab.folder = (fs::path(top) / "labs" / name).string();
    const std::string page = lab.folder + "/README.md", cases = lab.folder + "/cases.dialogue";
    lab.technique = technique_of(page);
    lab.runs = document_runs(page);
    if (fs::exists(cases)) {
        const std::vector<Transcript> more = read_dialogue(cases).runs;
        if (more.empty())
            throw std::runtime_error(cases + ":1: the file holds no run; a lab's cases are runs");
        lab.runs.insert(lab.runs.end(), more.begin(), more.end());
    }
    if (lab.runs.empty())
        throw std::runtime_error(page + ":1: the page shows no run of the changed program");
    for (const Transcript &r : lab.runs) {
        for (const Command &c : r.commands) {
            if (lab.program.empty())
                lab.program = program_of(c);
            if (program_of(c) != lab.program)
                throw std::runtime_error(r.file + ":" + std::to_string(c.line) + ": runs " +
                                         program_of(c) + ", where the lab's runs run " +
                                         lab.program);
        }
    }
    const bool module = fs::exists(lab.folder + "/caller.c");
    if (module != (lab.program == "./caller"))
        throw std::runtime_error(lab.folder + ": the module's lab has a caller.c, which its runs "
                                              "run as ./caller; another lab runs a program");
    if (!module && sources_of(lab).empty())
        throw std::runtime_error(page + ": its runs run " + lab.program +
                                 ", which is no program of the suite");
    return lab;
}

std::vector<std::string> sources_of(const Lab &lab) {
    if (lab.program == "./caller")
        return {DEMOS_MODULE_SOURCE, DEMOS_MODULE_HEADER};
    for (const std::string &entry : split(DEMOS_PROGRAM_SOURCES))
        if (entry.starts_with(lab.program + "="))
            return {entry.substr(lab.program.size() + 1)};
    return {};
}

namespace {

using Clock = std::chrono::steady_clock;

// The compiler's first lines: they name the first error, and the rest
// follows from it.
std::string first_lines(const std::string &errors) {
    std::string first;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < errors.size() && lines < 10; ++lines) {
        const std::size_t end = std::min(errors.find('\n', at), errors.size());
        first += "  " + errors.substr(at, std::min<std::size_t>(end - at, 160)) + "\n";
        at = end + 1;
    }
    return first;
}

// Runs the compiler in `top`, so that it names the sources as the learner
// does; false, with its first lines in `errors`, where it fails.
bool compiled(const std::string &compiler, const std::vector<std::string> &args,
              const std::string &top, Clock::time_point deadline, std::string &errors) {
    std::vector<std::string> words = {"-c", "cd \"$0\" && exec \"$@\"", top, compiler};
    words.insert(words.end(), args.begin(), args.end());
    RunOptions options;
    options.timeout = std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()), 1ms);
    const RunResult r = run("/bin/sh", words, options);
    if (r.status == 0)
        return true;
    errors = r.timed_out ? "  the compiler did not end within the check's time\n"
                         : first_lines(r.err + r.out);
    return false;
}

std::vector<std::string> words_of(const std::string &flags) {
    std::vector<std::string> words = split(flags, ' ');
    std::erase(words, "");
    return words;
}

// Where the programs run behind an emulator, the built program is started
// through it by a script of the program's name, as the shell finds it.
std::string built_as(const std::string &folder, const std::string &name) {
    const std::string path = folder + "/" + name;
    if (!emulated())
        return path;
    std::string script = "#!/bin/sh\nexec";
    for (const std::string &word : program_command(path + ".bin"))
        script += " '" + word + "'";
    std::ofstream(path) << script << " \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path + ".bin";
}

// Builds into `folder`, with the strict flags and `extra`; where it does not
// build, `errors` tells what did not, built `how`, and the compiler's first
// lines.
bool build(const Lab &lab, const std::string &top, const std::string &folder,
           const std::vector<std::string> &extra, const std::string &how,
           Clock::time_point deadline, std::string &errors) {
    fs::create_directories(folder);
    std::vector<std::string> flags = words_of(LAB_FLAGS);
    flags.insert(flags.end(), extra.begin(), extra.end());
    const auto failed = [&](const std::string &what_does_not_build) {
        errors = what_does_not_build + how + ":\n" + errors;
        return false;
    };
    if (lab.program != "./caller") {
        flags.insert(flags.end(),
                     {"-I", ".", "-o", built_as(folder, lab.program), sources_of(lab)[0]});
        return compiled(LAB_CXX_COMPILER, flags, top, deadline, errors) ||
               failed(sources_of(lab)[0] + " does not build");
    }
    // The module, then its caller, a C program, linked with the module alone.
    const std::string include = fs::path(DEMOS_MODULE_HEADER).parent_path().string();
    flags.insert(flags.end(),
                 {"-c", "-I", include, "-o", folder + "/rectang.o", DEMOS_MODULE_SOURCE});
    if (!compiled(LAB_CXX_COMPILER, flags, top, deadline, errors))
        return failed("the module does not build");
    std::vector<std::string> caller = words_of(LAB_C_FLAGS);
    caller.insert(caller.end(), extra.begin(), extra.end());
    caller.insert(caller.end(), {"-I", include, "-o", built_as(folder, "caller"),
                                 lab.folder + "/caller.c", folder + "/rectang.o"});
    return compiled(LAB_C_COMPILER, caller, top, deadline, errors) ||
           failed("the lab's caller does not build against the module");
}

Shell shell_in(const std::string &folder) {
    return {folder, {}, folder};
}

} // namespace

bool build_lab(const Lab &lab, const std::string &top, const std::string &folder, Shell &shell,
               std::string &errors) {
    if (!build(lab, top, folder, {}, "", Clock::now() + 5min, errors))
        return false;
    shell = shell_in(folder);
    return true;
}

Checked check_lab(const Lab &lab, const std::string &top) {
    const auto deadline = Clock::now() + check_time;
    const Scratch scratch("lab-check-" + lab.name);
    struct Build {
        std::string name;
        std::vector<std::string> flags;
    };
    std::vector<Build> builds = {{"built as the programs are", {}}};
    // The emulator runs no program built with the sanitizers.
    if (!emulated())
        builds.push_back({"with the sanitizers", words_of(LAB_SANITIZERS)});
    // Where a name in a report starts with the tree's top, it is left out.
    const auto shorter = [&](std::string text) {
        const std::string prefix = fs::path(top).lexically_normal().string() + "/";
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix))
            text.erase(at, prefix.size());
        return text;
    };
    std::vector<Shell> shells;
    for (const Build &b : builds) {
        const std::string folder = scratch.path + "/" + std::to_string(shells.size());
        std::string errors;
        // The first build is the programs' own, and needs no name.
        if (!build(lab, top, folder, b.flags, shells.empty() ? "" : " " + b.name, deadline, errors))
            return {State::does_not_build, "lab " + lab.name + ": " + shorter(errors)};
        shells.push_back(shell_in(folder));
    }

    // Each fault once: where every build finds it, it is told once. After a
    // case that does not end, the check stops, since the cases after it would
    // wait as long.
    const Limits limits{.command = 5s, .output = std::size_t{1} << 20, .deadline = deadline};
    FailedCases checks;
    std::size_t not_run = 0;
    bool terminal = false, hung = false;
    for (const Transcript &r : lab.runs) {
        if (hung || Clock::now() >= deadline) {
            ++not_run;
            continue;
        }
        std::vector<Way> ways = {Way::pipe};
        if (!r.typed.empty()) {
            ways.push_back(Way::terminal);
            terminal = true;
        }
        std::vector<std::pair<std::string, Finding>> found; // the builds, and what they found
        for (std::size_t b = 0; b < builds.size() && !hung; ++b) {
            for (const Finding &f : play_each_way(r, shells[b], ways, {}, limits)) {
                hung = hung || f.hung;
                const auto same = std::find_if(found.begin(), found.end(), [&](const auto &seen) {
                    return same_fault(seen.second.problem, f.problem) && seen.second.ways == f.ways;
                });
                if (same != found.end())
                    same->first = "";
                else
                    found.push_back({builds.size() > 1 ? builds[b].name : "", f});
            }
        }
        const std::string name = shorter(r.name());
        if (found.empty())
            checks.check(::testing::AssertionSuccess(), name);
        for (const auto &[build_name, f] : found)
            checks.check(::testing::AssertionFailure() << shorter(f.problem),
                         name + ", " + f.ways + (build_name.empty() ? "" : ", " + build_name));
    }
    const std::string ways = terminal ? "through a pipe and on a terminal" : "through a pipe";
    const std::string built = builds.size() > 1
                                  ? "built as the programs are and with the sanitizers"
                                  : "built as the programs are";
    const std::string cases =
        std::to_string(lab.runs.size()) + (lab.runs.size() == 1 ? " case" : " cases");
    if (checks.failed() == 0 && not_run == 0)
        return {State::passes, "lab " + lab.name + ": every check passes: " + cases + ", " + ways +
                                   ", " + built + ".\n"};
    std::string report = "lab " + lab.name + ": " + std::to_string(checks.failed()) + " of " +
                         std::to_string(checks.cases()) + " checks failed.\n" + checks.details() +
                         "\n";
    if (not_run > 0)
        report +=
            (hung ? "The check stopped at the case that did not end: "
                  : "The check stopped after its " + std::to_string(check_time.count()) + " s: ") +
            std::to_string(not_run) + " of the " + cases + " did not run.\n";
    return {State::fails, report};
}

} // namespace testsupport
