// casebits: the case of an ASCII letter is bit 5; masks clear, set or toggle it.

#include "common/streams.h"

#include <cstdio>

int main() {
    start_streams("casebits");
    const char word[8] = "sREedEv";

    // The loop stops before the terminating zero, which is no letter.
    for (const char *p = word; p < word + sizeof word - 1; ++p) {
        std::printf("UPPERCASE: %c\n", *p & 0x5F);
        std::printf("LOWERCASE: %c\n", static_cast<char>(*p | 0x20));
        // Exclusive or flips bit 5 alone: a capital turns small, a small
        // letter capital.
        std::printf("TOGGLED: %c\n", static_cast<char>(*p ^ 0x20));
    }
    return end_streams(0);
}
