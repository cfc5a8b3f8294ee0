// convtable_n: converts CHF amounts into BTC at the rate the user enters, in
// as many rows as the user asks for; the number of rows is held in a variable.

#include "common/input.h"
#include "common/real.h"
#include "common/streams.h"
#include "convtable/quotient.h"

#include <cstdio>

int main() {
    start_streams("convtable_n");
    int rows = 5;
    int value = 0;
    int row = 0;
    double umrechnungsfaktor = 0.0;

    std::fputs("Enter conversion rate (1.00 BTC -> CHF): ", stdout);
    // Input that is not a number leaves the rate at 0.0; the table follows all the same.
    const scanned_real rate = read_real();
    if (rate.found)
        umrechnungsfaktor = rate.value;

    std::fputs("Enter number of rows (1-20): ", stdout);
    // Any other answer, or none, keeps the five rows. The bounds are checked
    // on the number as it was read: one too large for an int must not arrive
    // cut down to a small, acceptable value.
    const scanned_integer wanted = read_integer();
    if (wanted.found && 1 <= wanted.value && wanted.value <= 20)
        rows = static_cast<int>(wanted.value);

    for (row = 1; row <= rows; ++row) {
        value += 200;
        std::printf("%d CHF     <-->     %f BTC \n", value, btc_for(value, umrechnungsfaktor));
    }
    return end_streams(0);
}
