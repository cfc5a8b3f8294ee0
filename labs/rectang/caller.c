/* The rectang lab's caller: prints what the module says of the three sides
 * given on its command line. Plain C, built by the C compiler against the
 * module's header and linked with its object alone. */
#include "rectang.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

/* Reads text, a whole decimal int, into *side; gives 0 if it is none. */
static int read_side(const char *text, int *side) {
    char *end = NULL;
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX)
        return 0;
    *side = (int)value;
    return 1;
}

int main(int argc, char **argv) {
    int a = 0, b = 0, c = 0;
    if (argc != 4 || !read_side(argv[1], &a) || !read_side(argv[2], &b) ||
        !read_side(argv[3], &c)) {
        fprintf(stderr, "usage: caller A B C, three sides that are ints\n");
        return 2;
    }
    printf("Rectangular(%d, %d, %d) = %d\n", a, b, c, Rectangular(a, b, c));
    printf("Hypotenuse(%d, %d, %d) = %d\n", a, b, c, Hypotenuse(a, b, c));
    return 0;
}
