/* How many bytes of a buffer handed to setvbuf the C library keeps for
 * characters pushed back, rather than filling them from the file: standard
 * input is a file that holds more than the buffer, one character is read,
 * and how far the file was read is what the library filled. A file, not a
 * pipe: nothing here may wait, since the build waits for the trial's end.
 * Prints the count; fails where the library took more than the buffer
 * holds, or read nothing, which a library that honours the buffer never
 * does. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <unistd.h>

enum { buffer_size = 4096, written = 3 * buffer_size };

int main(void) {
    static char buffer[buffer_size];
    static char bytes[written];
    FILE *file = tmpfile();
    if (file == NULL)
        return 1;
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = 'x';
    if (fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes || fflush(file) != 0)
        return 1;
    /* Standard input shares the file's offset, which starts over at 0. */
    if (dup2(fileno(file), STDIN_FILENO) < 0 || lseek(STDIN_FILENO, 0, SEEK_SET) != 0)
        return 1;
    if (setvbuf(stdin, buffer, _IOFBF, sizeof buffer) != 0 || fgetc(stdin) != 'x')
        return 1;
    const off_t taken = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (taken <= 0 || taken > buffer_size)
        return 1;
    printf("%ld\n", (long)(buffer_size - taken));
    return 0;
}
