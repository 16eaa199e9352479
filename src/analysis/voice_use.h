// How each voice is used over the whole song, for the parts note by note:
// a drum, a bass, a lead or a pad. Not for use outside src/analysis.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/note_parts.h"

enum {
    VOICE_NUMBERS = 256,       // a cell's instrument byte
    LINE_NOTES = 8,            // a voice with fewer pitched notes carries no bass line
    BASS_BELOW_MIDDLE_C = 12   // a line whose median heard note lies this far below middle C is a bass
};

// A voice striking chords this often (a share of its pitched notes) plays
// chords or pads, not a line.
constexpr double CHORD_SHARE = 0.35;
// A bass voice's notes are often the lowest sounding when they start.
constexpr double BASS_LOWEST_SHARE = 0.3;

struct VOICE_STATS {
    uint32_t notes = 0, drums = 0, pitched = 0, chorded = 0;
    uint32_t lowest = 0;  // pitched notes that start as the lowest pitched note sounding
    std::vector<double> heard;
    bool names[NOTE_NAMES] = {};
    int distinct_names = 0;
    double median = NAN;
    VOICE_USE use = USE_NONE;
};

// The end of the run of notes starting at `i` that share its pattern and row.
size_t row_end(const std::vector<SONG_NOTE> &notes, size_t i);

// A note that can carry a line: no drum, and heard.
inline bool is_line_note(const SONG_NOTE &n) { return !n.drum && !std::isnan(n.heard); }

// True for two heard notes that make a chord: apart, and not by whole
// octaves (a voice doubled at the unison or the octave plays one line).
bool chord_apart(double a, double b);

// Each voice's counts, by voice number, over `notes` of a module of `channels`
// channels, and then its use.
std::vector<VOICE_STATS> voice_stats(const std::vector<SONG_NOTE> &notes, int channels);
void judge_voices(const MODULE *mod, std::vector<VOICE_STATS> *stats);
