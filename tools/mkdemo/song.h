// The patterns and the order list of the demo module.
#pragma once
#include "modwriter.h"

// Channels of the four parts; the program's channel analysis is expected to
// find the same roles.
enum { CH_BASS = 0, CH_DRUMS = 1, CH_CHORDS = 2, CH_MELODY = 3 };

// Writes the patterns and the order list into `m`; false (with a message on
// stderr) if a part is written down wrongly, e.g. a bar of the wrong length.
bool make_song(MW_MODULE &m);
