/* The straightforward painter that shapes is measured against: the same two
   loops and ring test, one printf per asterisk and one putchar per blank and
   line end, as a C program is first written. It reads the shape, the size
   and the colour (0, 1 or 2), and draws the one figure. */
#include <math.h>
#include <stdio.h>

static void paint(int shape, int size, const char *color) {
    const double r = size / 2.0;
    for (int row = 0; row <= r + r; row++) {
        for (int col = 0; col <= r + r; col++) {
            if (shape == 1) {
                printf("%s*\033[0m", color);
            } else if (shape == 0) {
                const double d = sqrt((col - r) * (col - r) + (row - r) * (row - r));
                if (d > r - 0.5 && d < r + 0.5)
                    printf("%s*\033[0m", color);
                else
                    putchar(' ');
            }
        }
        putchar('\n');
    }
}

int main(void) {
    const char *colors[] = {"\033[31m", "\033[32m", "\033[33m"};
    int shape, size, color;
    if (scanf("%d %d %d", &shape, &size, &color) != 3 || color < 0 || color > 2)
        return 1;
    paint(shape, size, colors[color]);
    return 0;
}
