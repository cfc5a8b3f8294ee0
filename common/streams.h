// Every program sets up its standard input and output here, shows its output
// where the user must see it, and ends here. The first read or write that
// fails ends the program at once, with one line on standard error, so what
// reached the output is always the beginning of what it would have shown,
// never a whole with a hole in it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A read may take this many bytes of standard input ahead of what the program
// has used. It is fixed here, so that what a pipe's next reader gets, and how
// much of a typed line the program takes, do not depend on the C library. A
// terminal keeps at most 4096 bytes of a typed line, so a typed line is read
// whole.
inline constexpr std::size_t input_read_ahead = 4096;

// The C library keeps a few bytes at the start of a buffer given to setvbuf
// for characters pushed back, and reads nothing into them. The build measures
// how many (cmake/pushback.cmake). A program built by hand takes glibc's 0;
// on another library it then reads a little less far ahead from a pipe than
// the build's programs do, and nothing else differs.
#ifndef DEMOS_INPUT_PUSHBACK_ROOM
#define DEMOS_INPUT_PUSHBACK_ROOM 0
#endif
inline constexpr std::size_t input_pushback_room = DEMOS_INPUT_PUSHBACK_ROOM;

// Standard output is written only where the program shows what it printed:
// before it reads an answer, at its end, and where a figure fills a buffer of
// its own. A pass prints a few hundred bytes, far below this buffer, so no
// print between two of those points can fill it and make the C library
// write on its own, where a failure would go unseen until later.
inline constexpr std::size_t output_buffer_size = std::size_t{1} << 16;

// A program that cannot read its input or write its output ends with this
// status, which differs from every status that it gives on its own.
inline constexpr int io_failure_status = 2;

// The error lines name the program, which gives its name where it starts.
inline const char *&program_name() {
    static const char *name = "";
    return name;
}

// Gives the C library's words for an errno value, in the "C" locale that the
// programs run in. glibc's strerror looks for a translation even there, and
// newer versions take storage from the heap for the search; the description
// that it would translate is the same text, and needs none. The build tells
// whether the library has it.
inline const char *reason_text(int reason) {
#if DEMOS_HAVE_STRERRORDESC_NP
    if (const char *text = strerrordesc_np(reason))
        return text;
#endif
    return std::strerror(reason);
}

// Ends the program after a read or a write (`what`) that failed, naming the
// errno that the failing call left (`reason`), or none where it left none.
// Nothing buffered is written any more: the output stops where it failed.
[[noreturn]] inline void stream_failed(const char *what, int reason) {
    if (reason != 0)
        std::fprintf(stderr, "%s: %s error: %s\n", program_name(), what, reason_text(reason));
    else
        std::fprintf(stderr, "%s: %s error\n", program_name(), what);
    std::_Exit(io_failure_status);
}

// Buffers both standard streams in full, in static storage of the program's
// own, before anything is read or written. Left to itself, a C library takes
// standard input's buffer from the heap, in a size of its own, and writes a
// terminal's output line by line, wherever a line ends.
inline void start_streams(const char *program) {
    program_name() = program;
    static char output[output_buffer_size];
    std::setvbuf(stdout, output, _IOFBF, sizeof output);
    static char input[input_pushback_room + input_read_ahead];
    std::setvbuf(stdin, input, _IOFBF, sizeof input);
}

// Writes `size` bytes after what is buffered, and all of it at once. The
// stream's error flag, not the return values, tells whether it arrived:
// some libraries' fflush returns 0 after an earlier write failed.
inline void write_output(const char *bytes, std::size_t size) {
    if (std::ferror(stdout))
        stream_failed("write", 0); // no check saw that write fail: its reason is gone
    errno = 0;
    if (size > 0)
        std::fwrite(bytes, 1, size, stdout);
    std::fflush(stdout);
    if (std::ferror(stdout))
        stream_failed("write", errno);
}

// Writes what the program has printed so far.
inline void show_output() {
    write_output(nullptr, 0);
}

// Every program ends here: its output is written and standard output is
// closed, or the program fails. Some file systems (network ones, for one)
// report a failed write only when the file is closed.
inline int end_streams(int status) {
    show_output();
    errno = 0;
    if (std::fclose(stdout) != 0)
        stream_failed("write", errno);
    return status;
}
