// shapes: draws a ring, a filled square or a cross of coloured asterisks,
// pass after pass, in the size and colour that the user asks for.

#include "common/input.h"
#include "common/prompt.h"
#include "common/streams.h"
#include "shapes/color_reset.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

constexpr int OVAL = 0;
constexpr int RECTANGLE = 1;
constexpr int CROSS = 2;

constexpr int RED = 0;
constexpr int GREEN = 1;
constexpr int YELLOW = 2;

// The colour codes index this table.
constexpr const char *colors[] = {"\033[31m", "\033[32m", "\033[33m"};

struct shape_spec {
    int shape;
    int size;
};

// A cell holds what one place of the grid prints: an asterisk with its colour
// and reset, a blank, or the line end.
struct cell {
    char bytes[16];
    std::size_t size;
};

// Appends a cell to the figure gathered in `buffer`, of which `used` bytes
// are taken, and gives the bytes taken after it. A full buffer is written
// first, so that a figure of any size needs no more storage. A blank or a
// line end is stored as the one byte it is. An asterisk is copied whole, with
// the bytes past its end that the next cell overwrites: a copy of a size
// known when compiling is a few instructions on most machines, where some C
// libraries take a slow path for every short copy.
std::size_t put(char *buffer, std::size_t used, cell c) {
    if (output_buffer_size - used < sizeof c.bytes) {
        write_output(buffer, used);
        used = 0;
    }
    if (c.size == 1)
        buffer[used] = c.bytes[0];
    else
        std::memcpy(buffer + used, c.bytes, sizeof c.bytes);
    return used + c.size;
}

// The rows and columns run from 0 to size, which equals r + r exactly. They
// are counted in 64 bits, since the largest size has 2^31 of each. Every step of the ring test,
// the square root too, is correctly rounded in IEEE 754 double precision, and
// the build fuses no multiply with its add, so every machine draws the same
// cells.
void paint(shape_spec figure, const char *color) {
    const double r = figure.size / 2.0;
    cell star{};
    star.size =
        static_cast<std::size_t>(std::snprintf(star.bytes, sizeof star.bytes, "%s*\033[0m", color));
    const cell blank{" ", 1}, line_end{"\n", 1};
    static char buffer[output_buffer_size];
    std::size_t used = 0;
    // Any other shape code draws rows without cells.
    const bool has_cells =
        figure.shape == OVAL || figure.shape == RECTANGLE || figure.shape == CROSS;
    for (long long row = 0; row <= figure.size; ++row) {
        for (long long col = 0; has_cells && col <= figure.size; ++col) {
            bool asterisk = true;
            if (figure.shape == OVAL) {
                const double dc = static_cast<double>(col) - r;
                const double dr = static_cast<double>(row) - r;
                const double d = std::sqrt(dc * dc + dr * dr);
                asterisk = d > r - 0.5 && d < r + 0.5;
            }
            // The cross takes the two diagonals: the one from the top left
            // corner, where the row equals the column, and the one from the
            // top right, where the two add up to the size.
            if (figure.shape == CROSS)
                asterisk = row == col || row + col == figure.size;
            used = put(buffer, used, asterisk ? star : blank);
        }
        used = put(buffer, used, line_end);
    }
    write_output(buffer, used);
}

// Reads an answer of any length, so that a number its conversion cannot hold
// arrives as -1 rather than wrapped round to an ordinary answer; numbers
// within [lowest, highest] arrive as their low 32 bits. Where no number is
// read, `answer` stays as it was.
void read_number(int &answer, long long lowest, long long highest) {
    const scanned_integer number = read_integer();
    if (!number.found)
        return;
    answer = number.value < lowest || number.value > highest
                 ? -1
                 : static_cast<int>(static_cast<std::uint32_t>(number.value));
}

int main() {
    start_streams("shapes");
    reset_color_on_signals();
    int answer = -1;
    const char *color = "";
    shape_spec figure{};
    do {
        std::fputs("Geben Sie die gewünschte Form an [OVAL=0 | RECTANGLE=1 | CROSS=2]:", stdout);
        read_number(answer, INT32_MIN, INT32_MAX);
        figure.shape = answer;
        // The size is read unsigned: -1 and 4294967295 both arrive as -1.
        std::fputs("Geben Sie die gewünschte Grösse an:", stdout);
        read_number(answer, INT32_MIN, UINT32_MAX);
        figure.size = answer;
        std::fputs("Geben Sie die gewünschte Farb an [RED=0 | GREEN=1 | YELLOW=2]:", stdout);
        read_number(answer, INT32_MIN, INT32_MAX);
        if (answer == RED || answer == GREEN || answer == YELLOW)
            color = colors[answer];
        paint(figure, color);
    } while (continue_or_quit());
    return end_streams(0);
}
