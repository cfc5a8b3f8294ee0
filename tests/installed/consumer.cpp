// Links the installed rectang module from C++, through its header; exits 0 if
// it answers right.
#include <climits>
#include <cstdio>
#include <rectang.h>

int main() {
    const int right =
        Rectangular(5, 12, 13) + Rectangular(3, -4, -5) + Rectangular(0, INT_MAX, INT_MAX);
    const int wrong = Rectangular(1, 1, 1) + Rectangular(0, 0, 5) + Rectangular(INT_MIN, 1, 1);
    if (right != 3 || wrong != 0) {
        std::fprintf(stderr, "rectang answers wrong: %d of 3 right triangles, %d of 0 others\n",
                     right, wrong);
        return 1;
    }
    std::puts("rectang: right answers");
    return 0;
}
