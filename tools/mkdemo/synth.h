// Instrument samples of the demo module, synthesised from a fixed seed so the
// module comes out byte for byte the same on every build.
#pragma once
#include "modwriter.h"

// Sample numbers as the patterns use them (sample slot + 1).
enum {
    SMP_BASS = 1,
    SMP_KICK,
    SMP_SNARE,
    SMP_HAT,
    SMP_OPEN_HAT,
    SMP_LEAD,
    SMP_CHORD
};

// Fills the sample slots of `m` with the instruments above; other slots stay empty.
void make_samples(MW_MODULE &m);
