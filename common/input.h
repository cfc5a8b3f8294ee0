// The programs read each answer through a reader here, which first shows what
// the program printed and ends the program if the read fails (see
// streams.h). The readers of numbers read standard input or a text alike.
#pragma once

#include "common/streams.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Reads one character of standard input. After a failed read nothing more is
// read: the C library would ask the device again, and a device that failed
// once may still deliver bytes, which an input that really ended never does.
inline int read_char() {
    return std::ferror(stdin) ? EOF : std::getchar();
}

// Reads with `read`, and ends the program if the read fails, naming the
// reason that the failing read left.
template <typename Reader> auto read_input(Reader read) {
    errno = 0;
    const auto result = read();
    if (std::ferror(stdin))
        stream_failed("read", errno);
    return result;
}

// Reads one answer with `read`: what the program printed is shown first, so
// that it stands on the screen or in the pipe while the read waits.
template <typename Reader> auto read_answer(Reader read) {
    show_output();
    return read_input(read);
}

// Reads an answer with the C library's scan.
[[gnu::format(scanf, 1, 2)]] inline int scan_answer(const char *format, ...) {
    va_list targets;
    va_start(targets, format);
    const int converted = read_answer([&] { return std::vscanf(format, targets); });
    va_end(targets);
    return converted;
}

// Reads an answer of one character.
inline int read_answer_char() {
    return read_answer(read_char);
}

// Reads up to the end of the current line and past it. What the program
// printed is shown first: the rest of the line may be long in coming, from
// a keyboard (a line that Ctrl-D handed over) as from a pipe.
inline void discard_line() {
    read_answer([] {
        int c = read_char();
        while (c != EOF && c != '\n')
            c = read_char();
        return c;
    });
}

// A reader takes its characters from standard input, or from a text in
// storage such as a command-line argument. Either gives one character at a
// time, as an unsigned char or EOF at its end, and takes back the last one.
struct standard_input {};

struct text_input {
    const char *text;
    std::size_t used = 0; // characters taken so far
};

inline int next_char(standard_input) {
    return read_char();
}

// Only the character just read comes back: glibc steps back over it in its
// buffer, where any other, or one before the buffer's start, would need
// storage from the heap.
inline void unread_char(standard_input, int c) {
    if (c != EOF)
        std::ungetc(c, stdin);
}

inline int next_char(text_input &in) {
    const unsigned char c = static_cast<unsigned char>(in.text[in.used]);
    if (c == '\0')
        return EOF;
    ++in.used;
    return c;
}

inline void unread_char(text_input &in, int c) {
    if (c != EOF)
        --in.used;
}

// These tell white space and digits as the "C" locale does, whatever the
// library.
constexpr bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Every number starts alike: white space is skipped, then a sign is taken if
// there is one.
struct number_start {
    bool negative;
    int next; // the first character after the sign
};

template <typename Input> number_start read_number_start(Input &in) {
    int c = next_char(in);
    while (is_space(c))
        c = next_char(in);
    const bool negative = c == '-';
    if (c == '-' || c == '+')
        c = next_char(in);
    return {negative, c};
}

struct scanned_integer {
    bool found;      // false: no digits where the number should start
    long long value; // the number, held at the nearest end of the range of long long
};

// Reads a decimal number as glibc's scan "%lld" does: white space skipped,
// a sign, the digits; the character after them stays unread, and a sign
// without digits is used up. The C standard leaves undefined what a number
// too large for long long gives; here, as in glibc, it is read whole and held
// at the end of the range that it passes.
template <typename Input> scanned_integer scan_integer(Input &in) {
    const auto [negative, first] = read_number_start(in);
    int c = first;
    if (!is_digit(c)) {
        unread_char(in, c);
        return {false, 0};
    }
    const unsigned long long limit =
        negative ? 0ull - static_cast<unsigned long long>(LLONG_MIN) : LLONG_MAX;
    unsigned long long magnitude = 0;
    for (; is_digit(c); c = next_char(in)) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    unread_char(in, c);
    return {true, static_cast<long long>(negative ? 0ull - magnitude : magnitude)};
}

// Reads a decimal number answered on standard input.
inline scanned_integer read_integer() {
    return read_answer([] {
        standard_input in;
        return scan_integer(in);
    });
}

struct scanned_int {
    bool found; // false: the text is no int
    int value;
};

// Reads a command-line argument that is a decimal int and nothing more, as
// a program takes numbers from its command line: white space before it and
// a sign are taken, as "%d" takes them. A text with anything after the
// digits, or a number out of the range of int, is none.
inline scanned_int int_argument(const char *text) {
    text_input in{text};
    const scanned_integer n = scan_integer(in);
    if (!n.found || next_char(in) != EOF || n.value < INT_MIN || n.value > INT_MAX)
        return {false, 0};
    return {true, static_cast<int>(n.value)};
}
