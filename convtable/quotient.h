// Both conversion tables compute their amounts here.
#pragma once

#include <cmath>
#include <limits>

// A rate of zero must give inf, not a trap: IEEE 754 division makes it so.
static_assert(std::numeric_limits<double>::is_iec559);

// Gives the BTC that `chf` buys at `rate` CHF a BTC. IEEE 754 leaves the sign of a
// NaN that arithmetic gives to the machine: some pass the operand's NaN on,
// others (RISC-V) give a positive one. A NaN rate is therefore handed on as
// it was read, and keeps its sign everywhere. No other printed byte rests on
// such a choice: every other quotient is correctly rounded, its sign fixed.
inline double btc_for(int chf, double rate) {
    return std::isnan(rate) ? rate : static_cast<double>(chf) / rate;
}
