// daycalc: the weekday of a date given as YEAR-MONTH-DAY on the command line,
// and the day's number within its year.

#include "common/input.h"
#include "common/streams.h"

#include <cassert>
#include <cstdint>
#include <cstdio>

struct date {
    int year;
    int month;
    int day;
};

int is_leap_year(date d) {
    if (d.year % 400 == 0)
        return 1;
    if (d.year % 100 == 0)
        return 0;
    return d.year % 4 == 0 ? 1 : 0;
}

// The month lengths of a common year. Only February varies, by the leap-year
// rule, so it is looked up apart.
constexpr int month_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int get_month_length(date d) {
    if (d.month < 1 || d.month > 12)
        return 0;
    if (d.month == 2)
        return is_leap_year(d) ? 29 : 28;
    return month_lengths[d.month - 1];
}

// A day below 1 is rejected like a day past the month's end. That rejects
// every month outside 1..12 too, whose length is 0.
int is_valid_date(date d) {
    const int n = get_month_length(d);
    if (n < d.day || d.day < 1)
        return 0;
    std::printf("Länge Monat: %d\n", get_month_length(d));
    std::printf("Länge Monat: %d\n", n);
    std::printf("Tag: %d\n", d.day);
    std::printf("Monat: %d\n", d.month);
    std::printf("Jahr: %d\n", d.year);
    return 1;
}

// The months before the date's month add their lengths, which the table and
// the leap-year rule give, and the day adds itself: 1 January is day 1. Only
// a valid date comes here, so the sum stays within 366.
int day_of_year(date d) {
    int days = d.day;
    for (int month = 1; month < d.month; ++month)
        days += get_month_length({d.year, month, 1});
    return days;
}

// The year before, as two's-complement arithmetic wraps it round: before the
// smallest int comes the largest.
constexpr int year_before(int year) {
    return year == INT32_MIN ? INT32_MAX : year - 1;
}

// This is Zeller's congruence, which counts March as the first month, with
// divisions that truncate.
// Only the year before can leave the range of int. A valid date has a month
// of 1 to 12 and a day of 1 to 31, so every other sum stays within 38
// million of 0.
constexpr int calculate_weekday(date d) {
    const int m = (d.month + 9) % 12 + 1;
    const int y = d.month <= 2 ? year_before(d.year) : d.year;
    const int yy = y % 100;
    const int cc = y / 100;
    const int t = (13 * m - 1) / 5;
    const int s = d.day + t + yy + yy / 4 + cc / 4 - 2 * cc;
    const int w = s % 7;
    return (w + 7) % 7;
}

static_assert(calculate_weekday({2024, 2, 29}) == 4);
static_assert(calculate_weekday({2023, 3, 1}) == 3);
static_assert(calculate_weekday({2000, 1, 1}) == 6);

void print_weekday(int day) {
    constexpr const char *names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (day < 0 || day > 6)
        assert(!"day is out-of-range");
    else
        std::fputs(names[day], stdout);
}

constexpr bool fits_int(long long n) {
    return n >= INT32_MIN && n <= INT32_MAX;
}

// Reads "%d-%d-%d": three numbers, each joined to the next by a hyphen right
// after its last digit. A number that does not fit an int is refused instead
// of kept as whatever part of it a conversion would store.
int scan_date(const char *text, date *d) {
    text_input in{text};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && next_char(in) != '-')
            return 0;
        const scanned_integer n = scan_integer(in);
        if (!n.found || !fits_int(n.value))
            return 0;
        numbers[i] = static_cast<int>(n.value);
    }
    *d = {numbers[0], numbers[1], numbers[2]};
    return 1;
}

int main(int argc, char **argv) {
    start_streams("daycalc");
    date d{};
    if (argc < 2 || !scan_date(argv[1], &d) || !is_valid_date(d)) {
        std::puts("Fehler");
        return end_streams(1);
    }
    std::printf("%04d-%02d-%02d is a ", d.year, d.month, d.day);
    print_weekday(calculate_weekday(d));
    std::putchar('\n');
    std::printf("Tag des Jahres: %d\n", day_of_year(d));
    return end_streams(0);
}
