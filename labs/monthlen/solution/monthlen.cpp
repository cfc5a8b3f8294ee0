// monthlen: asks for a month and a year and tells how many days the month has,
// and how many the whole year.

#include "common/input.h"
#include "common/streams.h"

#include <cstdio>

int istSchaltjahr(int jahr) {
    if (jahr % 400 == 0)
        return 1;
    if (jahr % 100 == 0)
        return 0;
    return jahr % 4 == 0 ? 1 : 0;
}

// The month lengths of a common year. Only February varies, by the leap-year
// rule, so it is looked up apart.
constexpr int month_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int tageProMonat(int jahr, int monat) {
    if (monat < 1 || monat > 12)
        return 0;
    if (monat == 2)
        return istSchaltjahr(jahr) ? 29 : 28;
    return month_lengths[monat - 1];
}

// A year's days are its twelve months' days: the sum asks the leap-year rule
// through February, as the month's line does, and needs no rule of its own.
int tageImJahr(int jahr) {
    int tage = 0;
    for (int monat = 1; monat <= 12; ++monat)
        tage += tageProMonat(jahr, monat);
    return tage;
}

// Asks for one number and gives it back if it lies within the bounds, else 0.
// A number too large for an int counts as out of bounds instead of arriving
// cut down to a small, acceptable value.
int gibIntWert(const char *label, int lower, int upper) {
    std::printf("Enter %s :", label);
    const scanned_integer number = read_integer();
    if (number.found && lower <= number.value && number.value <= upper)
        return static_cast<int>(number.value);
    return 0;
}

int main() {
    start_streams("monthlen");
    const int monat = gibIntWert("Monat", 1, 12);
    const int jahr = gibIntWert("Jahr", 1600, 9999);
    std::printf("Monat: %d, Jahr: %d \n", monat, jahr);
    std::printf("%d ist %s Schaltjahr\n", jahr, istSchaltjahr(jahr) ? "ein" : "kein");
    std::printf("Der Monat %02d-%d hat %d Tage.\n", monat, jahr, tageProMonat(jahr, monat));
    std::printf("Das Jahr %d hat %d Tage.\n", jahr, tageImJahr(jahr));
    return end_streams(0);
}
