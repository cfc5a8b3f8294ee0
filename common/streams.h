// The buffers of both standard streams, standard input's and standard
// output's, in storage of the program's own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <unistd.h>

// How many bytes of standard input a read may take ahead of what the program
// has used: what a pipe's next reader gets, and how much of a typed line the
// program takes, must not depend on the C library. A terminal keeps at most
// 4096 bytes of a typed line, so a typed line is read whole.
inline constexpr std::size_t input_read_ahead = 4096;

// glibc reads into the whole of a buffer that it is given; musl keeps the
// buffer's first 8 bytes for characters pushed back and reads into the rest.
// Another library may do neither, so it is refused rather than guessed at.
// musl names itself by no macro: its build says so (DEMOS_C_LIBRARY_MUSL).
#if defined(__GLIBC__)
inline constexpr std::size_t input_pushback_room = 0;
#elif defined(DEMOS_C_LIBRARY_MUSL)
inline constexpr std::size_t input_pushback_room = 8;
#else
#error "the input buffer's layout is known for glibc and musl only (musl: DEMOS_C_LIBRARY_MUSL)"
#endif

// Both standard streams buffered in static storage of the program's own,
// set up before anything is read or written: left to itself, a library
// takes standard input's buffer from the heap, in a size of its own.
//
// Output is line-buffered on a terminal and fully buffered elsewhere, decided
// here: left to itself, a library may write the first line before it finds
// out that the output is no terminal, and a write that fails so early leaves
// the end an error flag but no reason to report. Input is line-buffered on a
// terminal, as the libraries have it, since glibc then flushes line-buffered
// output before each read.
inline void choose_buffering() {
    static char output[1 << 16];
    std::setvbuf(stdout, output, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof output);
    static char input[input_pushback_room + input_read_ahead];
    std::setvbuf(stdin, input, isatty(STDIN_FILENO) ? _IOLBF : _IOFBF, sizeof input);
}
