#include "child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

using namespace std::chrono_literals;

namespace {

// Once, before the first program starts: a write to a program that has
// ended then fails with EPIPE instead of ending the test.
void ignore_sigpipe() {
    static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    if (!ignored)
        fail("SIGPIPE");
}

} // namespace

void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::chrono::milliseconds time_left(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

void set_nonblocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        fail("fcntl");
}

bool read_available(int fd, std::string &into) {
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// posix_spawn rather than fork: copying a sanitized test's huge address
// space is slow.
pid_t spawn(const std::vector<std::string> &command, int in, int out, int err,
            bool sigpipe_ignored) {
    ignore_sigpipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[] = {in, out, err};
    for (int target = 0; target < 3; ++target) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
        else
            posix_spawn_file_actions_addclose(&actions, target);
    }

    // The program meets a closed pipe as usual, whatever the test ignores,
    // or inherits the test's own SIGPIPE ignored.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!sigpipe_ignored)
        sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        fail(command[0]);
    }
    return pid;
}

// A child that has closed its outputs may still hang: it is waited for in
// short naps, never past the deadline.
int wait_until(pid_t pid, Clock::time_point deadline, bool &timed_out) {
    int wstatus = 0;
    auto nap = 1ms;
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid)
            return wstatus;
        if (done < 0 && errno != EINTR)
            fail("waitpid");
        if (time_left(deadline).count() <= 0)
            break;
        std::this_thread::sleep_for(std::min({nap, time_left(deadline), 20ms}));
        nap *= 2;
    }
    timed_out = true;
    kill(pid, SIGKILL);
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    return wstatus;
}

} // namespace testsupport
