// The sound both players make: mono, signed 16-bit samples at SAMPLE_RATE.
// The live player asks DUMB for it, the offline player renders it, and the
// video encoder writes it to the video's sound track; all read the rate here.
#pragma once

enum { SAMPLE_RATE = 44100 };  // samples per second
