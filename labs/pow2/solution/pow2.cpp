// pow2: tells whether each of a few numbers is a power of two, by the test
// n AND (n - 1): subtracting 1 from a power of two clears its one set bit and
// sets every bit below it, so that the two share no bit.

#include "common/streams.h"

#include <cstdio>

int main() {
    start_streams("pow2");
    constexpr int candidates[] = {1, 2, 3, 1024, 640000000, 1073741824, 2147483647};

    for (const int candidate : candidates) {
        if (candidate > 0 && (candidate & (candidate - 1)) == 0)
            std::printf("%d is a power of 2\n", candidate);
        else
            std::printf("%d is not a power of 2\n", candidate);
    }
    return end_streams(0);
}
