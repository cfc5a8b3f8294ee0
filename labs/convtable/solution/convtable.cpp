// convtable: converts five CHF amounts into BTC at the rate the user enters,
// and each BTC amount into whole satoshis.

#include "common/real.h"
#include "common/streams.h"
#include "convtable/quotient.h"

#include <cmath>
#include <cstdio>

// 1 BTC is 100 million satoshis, and no more than 21 million BTC will ever
// be: an amount beyond that is no amount of satoshis.
constexpr double satoshis_per_btc = 1e8;
constexpr double all_btc = 21e6;

// A quotient is rarely whole, so the satoshis are rounded to the nearest one.
// llround gives no defined number for a NaN, an infinity or a value past the
// range of long long, so the amount is checked first, and a dash stands for
// it: the comparison fails for a NaN too.
void print_satoshis(double btc) {
    if (std::fabs(btc) <= all_btc)
        std::printf("%lld sat\n", std::llround(btc * satoshis_per_btc));
    else
        std::puts("- sat");
}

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
        const double btc = btc_for(value, umrechnungsfaktor);
        std::printf("%d CHF     <-->     %f BTC     ", value, btc);
        print_satoshis(btc);
    }
    return end_streams(0);
}
