// convtable: converts five CHF amounts into BTC at the rate the user enters.

#include "common/input.h"
#include "common/output.h"
#include "common/prompt.h"
#include "common/real.h"
#include "common/streams.h"
#include "convtable/quotient.h"

#include <cstdio>

int main() {
    choose_buffering();
    int value = 0;
    int row = 0;
    double umrechnungsfaktor = 0.0;

    int write_error = 0;
    show_prompt("Enter conversion rate (1.00 BTC -> CHF): ", write_error);
    // Input that is not a number leaves the rate at 0.0; the table follows all the same.
    standard_input in;
    const scanned_real rate = scan_real(in);
    const int read_error = first_read_error(0);
    if (rate.found)
        umrechnungsfaktor = rate.value;

    for (row = 1; row <= 5; ++row) {
        value += 200;
        std::printf("%d CHF     <-->     %f BTC \n", value, btc_for(value, umrechnungsfaktor));
        write_error = first_write_error(write_error);
    }
    return finish_output("convtable", 0, read_error, write_error);
}
