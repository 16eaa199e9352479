// The pitch a window of frames holds, for the voice profiles.
#pragma once
#include <vector>

enum { SHORTEST_WINDOW = 64 };  // fewer frames measure no pitch

struct PITCH {
    double period;  // frames, 0 when none
    double aperiodicity;
};

// The period YIN finds in `x` (frames scaled to -1 .. 1), with the
// normalised difference at it as its aperiodicity: the first dip below the
// threshold, else the deepest; interpolated between lags. None (period 0,
// aperiodicity 1) for fewer than SHORTEST_WINDOW frames.
PITCH measure_pitch(const std::vector<double> &x);
