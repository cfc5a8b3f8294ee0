// What the kernel knows of a program while it runs, read from /proc: unlike
// a screen, it does not lag behind, and unlike a pause in the output, it is
// no guess.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace testsupport {

// The name by which /proc shows the open file of descriptor `fd` of this
// process, as "pipe:[4711]"; the same name stands for the pipe's other end.
std::string open_file_name(int fd);

// Whether the child `pid` has ended (it may not have been waited for yet).
bool has_ended(pid_t pid);

// Whether `pid` or one of its descendants sleeps in a read of the open file
// named `file` ("/dev/pts/3", "pipe:[4711]"): it waits for input there, and
// prints nothing more until it gets some.
bool asleep_reading(pid_t pid, const std::string &file);

// The signals that the process `pid` blocks, and those that it catches with
// a handler of its own, bit n - 1 standing for signal n. Behind an emulator
// these are the emulator's, which handles every signal for its program.
struct SignalSets {
    std::uint64_t blocked = 0;
    std::uint64_t caught = 0;
};
SignalSets signal_sets(pid_t pid);

} // namespace testsupport
