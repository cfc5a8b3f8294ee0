// casebits: the case of an ASCII letter is bit 5; masks clear or set it.

#include "common/output.h"
#include "common/streams.h"

#include <cstdio>

int main() {
    choose_buffering();
    const char word[8] = "sREedEv";
    int write_error = 0;

    // Stops before the terminating zero, which would print nothing useful.
    for (const char *p = word; p < word + sizeof word - 1; ++p) {
        std::printf("UPPERCASE: %c\n", *p & 0x5F);
        write_error = first_write_error(write_error);
        std::printf("LOWERCASE: %c\n", static_cast<char>(*p | 0x20));
        write_error = first_write_error(write_error);
    }
    return finish_output("casebits", 0, 0, write_error);
}
