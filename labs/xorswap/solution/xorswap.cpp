// xorswap: exchanges two integers by exclusive or, without a third variable,
// and shows what the exchange does to an integer exchanged with itself.

#include "common/streams.h"

#include <cstdio>

// Exchanges *x and *y by three exclusive ors. Where both point to one int,
// the first sets it to 0, and the other two leave it 0.
void xor_swap_unguarded(int *x, int *y) {
    *x = *x ^ *y;
    *y = *y ^ *x;
    *x = *x ^ *y;
}

// The same exchange, safe for one int given twice: exchanged with itself, it
// keeps its value.
void xor_swap(int *x, int *y) {
    if (x != y)
        xor_swap_unguarded(x, y);
}

int main() {
    start_streams("xorswap");
    int a = 3;
    int b = 4;

    std::printf("a: %d; b: %d\n", a, b);
    xor_swap(&a, &b);
    std::printf("a: %d; b: %d\n", a, b);

    xor_swap(&a, &a);
    std::printf("a exchanged with itself, guarded: %d\n", a);
    // Last, since it loses a's value.
    xor_swap_unguarded(&a, &a);
    std::printf("a exchanged with itself, unguarded: %d\n", a);
    return end_streams(0);
}
