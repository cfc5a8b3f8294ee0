// convtable: converts five CHF amounts into BTC at the rate the user enters.

#include "common/real.h"
#include "common/streams.h"
#include "convtable/quotient.h"

#include <cstdio>

int main() {
    start_streams("convtable");
    int value = 0;
    int row = 0;
    double umrechnungsfaktor = 0.0;

    std::fputs("Enter conversion rate (1.00 BTC -> CHF): ", stdout);
    // Input that is not a number leaves the rate at 0.0; the table follows all the same.
    const scanned_real rate = read_real();
    if (rate.found)
        umrechnungsfaktor = rate.value;

    for (row = 1; row <= 5; ++row) {
        value += 200;
        std::printf("%d CHF     <-->     %f BTC \n", value, btc_for(value, umrechnungsfaktor));
    }
    return end_streams(0);
}
