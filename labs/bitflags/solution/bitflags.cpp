// bitflags: sets, clears, toggles and tests single bits with a shifted mask.

#include "common/streams.h"

#include <cstdio>

int main() {
    start_streams("bitflags");
    unsigned number = 0x77;
    unsigned bit = 0;
    unsigned mask = 0;

    bit = 3;
    mask = 1u << bit;
    number = number | mask;
    std::printf("number after setting bit 3: 0x%02X\n", number);

    // The mask is complemented within the low byte only. It clears bits 8 to
    // 31 too, but none of them is ever set.
    bit = 1;
    mask = (1u << bit) ^ 0xFFu;
    number = number & mask;
    std::printf("number after clearing bit 1: 0x%02X\n", number);

    bit = 0;
    mask = 1u << bit;
    number = number ^ mask;
    std::printf("number after Toggling bit 0: 0x%02X\n", number);

    // AND with the mask keeps the tested bit alone and clears all others, so
    // the result is not 0 exactly when that bit is set.
    constexpr unsigned tested_bits[] = {0, 2, 6};
    for (const unsigned tested : tested_bits) {
        bit = tested;
        mask = 1u << bit;
        if ((number & mask) != 0)
            std::printf("number tested for bit %u: set\n", bit);
        else
            std::printf("number tested for bit %u: clear\n", bit);
    }

    return end_streams(0);
}
