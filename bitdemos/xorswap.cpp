// xorswap: exchanges two integers by exclusive or, without a third variable.

#include "common/output.h"
#include "common/streams.h"

#include <cstdio>

int main() {
    choose_buffering();
    int a = 3;
    int b = 4;
    int write_error = 0;

    std::printf("a: %d; b: %d\n", a, b);
    write_error = first_write_error(write_error);
    a = a ^ b;
    b = b ^ a;
    a = a ^ b;
    std::printf("a: %d; b: %d\n", a, b);
    write_error = first_write_error(write_error);
    return finish_output("xorswap", 0, 0, write_error);
}
