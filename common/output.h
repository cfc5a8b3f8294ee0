// The end of every program: that its output really arrived, and what input
// could not be read; and the first failure of each stream, kept for the end.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// Exit status for input that could not be read or output that could not be
// written: distinct from every status a program gives on its own.
inline constexpr int io_failure_status = 2;

// The C library's words for an errno value, as the "C" locale that the
// programs run in has them. Newer glibc versions look for a translation in
// strerror even there, and take storage from the heap for the search; the
// description that they would translate is the same text, and needs none.
inline const char *reason_text(int reason) {
#ifdef __GLIBC__
    if (const char *text = strerrordesc_np(reason))
        return text;
#endif
    return std::strerror(reason);
}

// One line on standard error: the program, what failed and, where it is
// known, why (`reason`, an errno value; 0 or less for a reason not known).
// A reason that did not happen is worse than none.
inline void report_failure(const char *program, const char *what, int reason) {
    if (reason > 0)
        std::fprintf(stderr, "%s: %s error: %s\n", program, what, reason_text(reason));
    else
        std::fprintf(stderr, "%s: %s error\n", program, what);
}

// Marks a read or write that failed without leaving its reason in errno.
inline constexpr int unknown_failure = -1;

// The first failure on `stream`: `seen` if an earlier one failed already,
// else, if the call just made on it failed, its errno (unknown_failure if it
// left none), else 0. Called right after every call that may read or write
// there, before any other call can change errno: the stream keeps only an
// error flag, and a failure's reason is gone once the next call that sets
// errno has run.
inline int first_failure(std::FILE *stream, int seen) {
    if (seen != 0 || !std::ferror(stream))
        return seen;
    return errno != 0 ? errno : unknown_failure;
}

// The first read of standard input, and the first write to standard output,
// that failed (see first_failure).
inline int first_read_error(int seen) {
    return first_failure(stdin, seen);
}

inline int first_write_error(int seen) {
    return first_failure(stdout, seen);
}

// Flushes standard output and gives `status` back if all of it was written
// and no read failed. Otherwise, after the last output, it reports each
// failure on standard error, the failed read (`read_error`: 0 for none, else
// as first_read_error gives it) first, then the first failed write
// (`write_error`, as first_write_error gives it, or this final flush's own),
// and gives io_failure_status: a lost input or output is never reported as
// success. A program that kept every write's failure in `write_error` has
// the reason of each lost output named.
inline int finish_output(const char *program, int status, int read_error = 0, int write_error = 0) {
    // A failure that a program did not keep is left without a reason, rather
    // than given one that some other call left in errno.
    errno = 0;
    std::fflush(stdout);
    write_error = first_write_error(write_error);
    if (read_error != 0)
        report_failure(program, "read", read_error);
    if (write_error != 0)
        report_failure(program, "write", write_error);
    return read_error != 0 || write_error != 0 ? io_failure_status : status;
}
