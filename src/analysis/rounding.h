// Rounding to the nearest whole number as std::lround does (halves away
// from zero), without a library call: the walks round a few numbers per
// note, and the call was much of their cost. Not for use outside src/analysis.
#pragma once
#include <cmath>

// std::lround(x) for every x: exact, the halves away from zero; values past
// 2^52 in size and NaN go to std::lround itself.
inline long round_to_whole(double x)
{
    if (!(std::fabs(x) < 4503599627370496.0))
        return std::lround(x);
    long whole = (long)x;  // toward zero
    double fraction = x - (double)whole;  // exact below 2^52
    // Comparisons, not branches: the fractions of heard notes fall anywhere.
    return whole + (long)(fraction >= 0.5) - (long)(fraction <= -0.5);
}
