/* How many bytes of a buffer handed to setvbuf the C library keeps for
 * characters pushed back, rather than filling them from the file: standard
 * input is a pipe that holds more than the buffer, one character is read,
 * and what the library took from the pipe is what it filled. Prints the
 * count; fails where the library took more than the buffer holds, or read
 * nothing, which a library that honours the buffer never does. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <unistd.h>

enum { buffer_size = 4096, written = 3 * buffer_size };

int main(void) {
    static char buffer[buffer_size];
    static char bytes[written];
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[0], STDIN_FILENO) < 0)
        return 1;
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = 'x';
    if (write(ends[1], bytes, sizeof bytes) != (ssize_t)sizeof bytes)
        return 1;
    close(ends[1]);
    if (setvbuf(stdin, buffer, _IOFBF, sizeof buffer) != 0 || fgetc(stdin) != 'x')
        return 1;
    /* The rest, straight from the pipe, past the library. */
    size_t left = 0;
    for (ssize_t got; (got = read(ends[0], bytes, sizeof bytes)) > 0;)
        left += (size_t)got;
    const size_t taken = written - left;
    if (taken == 0 || taken > buffer_size)
        return 1;
    printf("%zu\n", buffer_size - taken);
    return 0;
}
