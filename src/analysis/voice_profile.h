// Voice profiles: what a sample sounds like, from its frames, loop and tuning.
// Each sample is profiled once; the role choice reads the profiles of the
// voices a channel's notes play.
#pragma once
#include <vector>

#include "module/module.h"

// Frames looked at for the pitch (a window after the attack, or inside the
// loop) and for the attack's spectrum; the octave bands of that spectrum.
enum { PROFILE_WINDOW = 2048, SPECTRUM_BANDS = 12 };

struct VOICE_PROFILE {
    bool known;           // the sample has frames enough to judge, and is not silent
    bool looped;          // a loop of two frames or more inside the data, not 24 dB below the loudest part
    bool percussive;      // a drum: noisy, or dying away fast without a loop
    double fundamental;   // cycles per frame where a pitch was measured, else 0
    double aperiodicity;  // 0 for a perfectly periodic window, about 1 for noise
    double seconds;       // how long it sounds at its middle C rate before falling 24 dB, or ending
    double steadiness;    // of a percussive voice: the share of short windows over its sound that hold
                          // one pitch (a plucked or stabbed note about 1, a kick's falling boom about 0); else 0
    // The spectrum of its attack (from the loudest block on): the share of
    // the energy in each octave band, band k holding 0.5 / 2^(k+1) to
    // 0.5 / 2^k cycles per frame (the last band everything below), and the
    // energy's mean frequency. Where a drum sits: a kick low, a hat high.
    float bands[SPECTRUM_BANDS] = {};
    double centroid = 0;  // cycles per frame
    SYNTHESISED_VOICE synthesised = NOT_SYNTHESISED;  // a voice without frames: what its instrument says it is
};


// The profile of one sample. Reads at most PROFILE_WINDOW frames for the pitch
// and one pass of the frames for the envelope; any sample (empty, unreadable,
// silent, one frame long, a loop past its end, a rate of 0) gives a profile.
VOICE_PROFILE voice_profile(const SAMPLE_SOUND *sample);

// Whether a voice plays drums in a song that plays it at `pitches_played`
// distinct pitches, `top_pitch_share` of its notes at the one it plays most:
// its profile's verdict, except that
// - a voice played once that dies within VOICE_STRUCK_SECONDS and that the
//   song plays at one pitch, or VOICE_STRUCK_SHARE of its notes at one
//   without holding a steady pitch (steadiness under VOICE_STEADY), is a
//   drum: a kick struck on every beat, tuned a little for a fill now and
//   then, whatever its boom sounds like;
// - else a percussive voice that holds one pitch while it sounds (steadiness
//   of VOICE_STEADY or more) and is played at two pitches or more is
//   pitched: a bass stab dies as fast as a kick, but a kick's pitch falls as
//   it dies;
// - another percussive voice that is not plain noise and is played as a line
//   (at VOICE_LINE_PITCHES pitches or more) is pitched: a drum is struck at
//   one or two pitches.
enum { VOICE_LINE_PITCHES = 4 };
constexpr double VOICE_STEADY = 0.7, VOICE_STRUCK_SECONDS = 1.5, VOICE_STRUCK_SHARE = 0.8;
bool voice_is_drum(const VOICE_PROFILE *profile, int pitches_played, double top_pitch_share = 0);

// The share of a voice's attack energy below `hz` when its frames play at
// `frames_per_second` (interpolated within an octave band), and the attack's
// mean frequency in Hz there. 0 for a voice without a spectrum.
double voice_energy_below(const VOICE_PROFILE *profile, double frames_per_second, double hz);
double voice_centroid_hz(const VOICE_PROFILE *profile, double frames_per_second);

// The profiles of every sample of `mod`, by sample index.
std::vector<VOICE_PROFILE> voice_profiles(const MODULE *mod);

// The note number (octave * 12 + note, in the module's numbering, where
// `middle_c` is middle C) that a voice is heard at when its frames play at
// `frames_per_second`: from the measured fundamental, or where none was
// measured, from the rate against the sample's middle C rate. NaN when the
// rate tells nothing. Not clamped to a keyboard: a bass recorded low is heard
// below the module's lowest written note, and below 0.
double voice_heard_note(const VOICE_PROFILE *profile, const SAMPLE_SOUND *sample, double frames_per_second,
                        int middle_c);
