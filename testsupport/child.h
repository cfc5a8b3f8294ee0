// A program that a test starts as its child: starting it, reading what it
// prints, ending it in time. What run.h and terminal.h share.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// Throws, naming `what` and the reason errno gives.
[[noreturn]] void fail(const std::string &what);

std::chrono::milliseconds time_left(Clock::time_point deadline);

// Makes reads and writes on the open descriptor `fd` fail at once where they
// would wait.
void set_nonblocking(int fd);

// Starts `command` with the given descriptors as its standard input, output
// and error; -1 leaves that stream closed. SIGPIPE ends it, as a shell
// leaves it, unless `sigpipe_ignored`, as under `trap '' PIPE`.
pid_t spawn(const std::vector<std::string> &command, int in, int out, int err,
            bool sigpipe_ignored = false);

// Appends what can be read from `fd` now; false once the stream has ended
// (at its end, or EIO on a terminal whose program has closed its side).
bool read_available(int fd, std::string &into);

// Waits for the child until `deadline`; kills it if it has not ended by
// then. Gives the wait status, and sets `timed_out` if it had to kill.
int wait_until(pid_t pid, Clock::time_point deadline, bool &timed_out);

} // namespace testsupport
