// bitflags: sets, clears and toggles single bits with a shifted mask.

#include "common/output.h"
#include "common/streams.h"

#include <cstdio>

int main() {
    choose_buffering();
    unsigned number = 0x77;
    unsigned bit = 0;
    unsigned mask = 0;
    int write_error = 0;

    bit = 3;
    mask = 1u << bit;
    number = number | mask;
    std::printf("number after setting bit 3: 0x%02X\n", number);
    write_error = first_write_error(write_error);

    // The complement within the low byte only; it clears bits 8 to 31 too,
    // none of which is ever set.
    bit = 1;
    mask = (1u << bit) ^ 0xFFu;
    number = number & mask;
    std::printf("number after clearing bit 1: 0x%02X\n", number);
    write_error = first_write_error(write_error);

    bit = 0;
    mask = 1u << bit;
    number = number ^ mask;
    std::printf("number after Toggling bit 0: 0x%02X\n", number);
    write_error = first_write_error(write_error);

    return finish_output("bitflags", 0, 0, write_error);
}
