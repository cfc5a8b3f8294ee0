/*
 * Starts one of the suite's programs, natively or behind the build's emulator, and runs it to its
 * end with pipes for its standard input, output and error. Program paths, the wrapper-script
 * folder and command_line turn a name into argument words, and command_for adds a stack limit or
 * preloaded library. run then hands these to spawn, closes the parent's copies of the child's pipe
 * ends, and polls to feed input and gather output until both output pipes close, the deadline
 * passes or the output limit is crossed. Finally it waits for the child, killing it at the
 * deadline.
 */
#include "run.h"

#include "child.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace testsupport {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

// Both ends are close-on-exec, so a program exec'd later keeps only the descriptors that are
// placed on its standard streams.
Pipe make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe2");
    return {fds[0], fds[1]};
}

int open_file(const std::string &path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(path);
    return fd;
}

// Resetting to -1 makes a second call harmless, which run relies on when it closes every end again
// after its loop.
void close_fd(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// getline drops a final empty item: "a,b," gives {"a", "b"}, ",a" gives {"", "a"}, and "" gives
// none.
std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> items;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, separator);)
        items.push_back(item);
    return items;
}

// A file that cannot be opened reads as "".
std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The process id keeps concurrent test processes apart; leftovers of an earlier run under the same
// name are removed first.
Scratch::Scratch(const std::string &name)
    : path(::testing::TempDir() + "demos-" + name + "-" + std::to_string(getpid())) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

Scratch::~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string program(std::string_view name) {
    return std::string(DEMOS_BIN_DIR "/") += name;
}

std::vector<std::string> program_command(const std::string &path) {
    // The emulator's words, each followed by a comma; none in a native build.
    std::vector<std::string> command = {DEMOS_EMULATOR};
    command.push_back(path);
    return command;
}

// With an empty path the command holds the emulator's words plus that path, so more than one word
// means an emulator.
bool emulated() {
    return program_command("").size() > 1;
}

// Behind an emulator, each name becomes a script that execs the emulator with the program, each
// word in single quotes, and passes on its arguments; owner_all leaves it readable, writable and
// executable by its owner only.
std::string program_folder(const std::vector<std::string> &names, const std::string &scratch) {
    if (!emulated())
        return DEMOS_BIN_DIR;
    std::filesystem::create_directories(scratch);
    for (const std::string &name : names) {
        std::string script = "#!/bin/sh\nexec";
        for (const std::string &word : program_command(program(name)))
            script += " '" + word + "'";
        const std::string path = scratch + "/" + name;
        std::ofstream(path) << script << " \"$@\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    return scratch;
}

// A name holding a slash is a path, run as it stands without the emulator.
std::vector<std::string> command_line(std::string_view name, const std::vector<std::string> &args) {
    std::vector<std::string> command = name.find('/') == std::string_view::npos
                                           ? program_command(program(name))
                                           : std::vector<std::string>{std::string(name)};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

namespace {

// The command that runs the program with the options' stack limit and
// preloaded library: a shell that sets the limit, as `ulimit -s` does, and
// env, which sets LD_PRELOAD, start it. Behind an emulator, a limit or a
// library set up so would bind the emulator, so the emulator is asked to set
// them up for the program it runs.
std::vector<std::string> command_for(std::string_view name, const std::vector<std::string> &args,
                                     const RunOptions &options) {
    std::vector<std::string> command = command_line(name, args);
    std::vector<std::string> setup;
    if (emulated() && name.find('/') == std::string_view::npos) {
        if (options.stack_limit > 0)
            setup.insert(setup.end(), {"-s", std::to_string(options.stack_limit)});
        if (!options.preload.empty())
            setup.insert(setup.end(), {"-E", "LD_PRELOAD=" + options.preload});
        // qemu-user's options for its guest stand before the program's path.
        const auto path =
            command.begin() + static_cast<std::ptrdiff_t>(program_command("").size() - 1);
        command.insert(path, setup.begin(), setup.end());
        return command;
    }
    // The limit is in bytes, ulimit -s takes KiB: 8388608 gives "ulimit -s 8192". The "sh" is $0,
    // so "$@" is env or the program with its arguments.
    if (options.stack_limit > 0)
        setup.insert(setup.end(),
                     {"/bin/sh", "-c",
                      "ulimit -s " + std::to_string(options.stack_limit / 1024) + " && exec \"$@\"",
                      "sh"});
    if (!options.preload.empty())
        setup.insert(setup.end(), {"/usr/bin/env", "LD_PRELOAD=" + options.preload});
    command.insert(command.begin(), setup.begin(), setup.end());
    return command;
}

} // namespace

RunResult run(std::string_view name, const std::vector<std::string> &args,
              const RunOptions &options) {
    Pipe in = make_pipe(), out = make_pipe(), err = make_pipe();
    int child_in = in.read, child_out = out.write;
    if (!options.stdin_path.empty())
        child_in = open_file(options.stdin_path, O_RDONLY);
    if (!options.stdout_path.empty())
        child_out = open_file(options.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
    // Closed before the start, so that not even the first write can arrive.
    if (options.stdout_reader_gone)
        close_fd(out.read);
    // All the input is written before the start and the writer closed, so the program reads
    // end-of-file after it and what it leaves stays in the pipe for in.read.
    if (options.keep_unread_input) {
        set_nonblocking(in.write);
        if (write(in.write, options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
            fail("input larger than an empty pipe holds");
        close_fd(in.write);
    }
    const pid_t pid =
        spawn(command_for(name, args, options), options.stdin_closed ? -1 : child_in,
              options.stdout_closed ? -1 : child_out, err.write, options.sigpipe_ignored);
    // The parent's copies of the child's ends must go: an open out.write here would keep out.read
    // from ever seeing end-of-file.
    if (child_in != in.read)
        close_fd(child_in);
    if (child_out != out.write)
        close_fd(child_out);
    // The test's own end of the input keeps what the program leaves unread.
    if (!options.keep_unread_input)
        close_fd(in.read);
    close_fd(out.write);
    close_fd(err.write);
    // With no input the writer closes at once, so the first read gets end-of-file.
    if (options.input.empty())
        close_fd(in.write);
    // Non-blocking, a large input is written as far as the pipe has room, and reads take only what
    // is there.
    for (int fd : {in.write, out.read, err.read})
        if (fd >= 0)
            set_nonblocking(fd);

    RunResult result;
    std::size_t written = 0;
    const auto deadline = Clock::now() + options.timeout;
    while (out.read >= 0 || err.read >= 0) {
        auto left = time_left(deadline);
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        // Checked before each poll, so the output may pass max_output by up to one read before the
        // loop stops.
        if (result.out.size() + result.err.size() > options.max_output) {
            result.overflowed = true;
            break;
        }
        // An end already closed is -1, which poll skips.
        pollfd fds[3] = {{in.write, POLLOUT, 0}, {out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            fail("poll");
        if (in.write >= 0 && fds[0].revents) {
            ssize_t n =
                write(in.write, options.input.data() + written, options.input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A program may end without reading all its input: that is no error.
            if (written == options.input.size() || (n < 0 && errno != EAGAIN && errno != EINTR))
                close_fd(in.write);
        }
        if (out.read >= 0 && fds[1].revents && !read_available(out.read, result.out))
            close_fd(out.read);
        if (err.read >= 0 && fds[2].revents && !read_available(err.read, result.err))
            close_fd(err.read);
    }
    close_fd(in.write);
    close_fd(out.read);
    close_fd(err.read);

    // Past the deadline or the output limit the child is killed at once.
    const auto end = result.timed_out || result.overflowed ? Clock::now() : deadline;
    bool killed = false;
    const int wstatus = wait_until(pid, end, killed);
    // A kill while waiting counts as a timeout, except after an overflow, which is reported as
    // such.
    result.timed_out = result.timed_out || (killed && !result.overflowed);
    if (options.keep_unread_input) {
        while (read_available(in.read, result.unread_input)) {
        }
        close_fd(in.read);
    }
    // A child neither exited nor signalled leaves status and signal as RunResult sets them.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    return result;
}

RunResult run_with_input(std::string_view name, std::string input) {
    RunOptions options;
    options.input = std::move(input);
    return run(name, {}, options);
}

// The order decides which cause is named: a run that both timed out and overflowed is reported as
// timed out.
std::string describe(const RunResult &result) {
    if (result.timed_out)
        return "timed out";
    if (result.overflowed)
        return "printed more than the limit";
    if (result.signal != 0)
        return "killed by signal " + std::to_string(result.signal);
    return "exited with status " + std::to_string(result.status) + ", stderr: " + result.err;
}

} // namespace testsupport
