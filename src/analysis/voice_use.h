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
constexpr double BASS_LOWEST_SHARE = 0.25;

// A kick tuned to be played at a few pitches sounds like a short synth bass
// (a falling pitch, its energy low); how it is used tells them apart. A bass
// line moves with the harmony: its note names are those of the chords and
// the tune sounding above it. A kick struck on the beat ignores them. So a
// low voice of KICK_NOTES pitched notes or more, played at KICK_PITCHES
// pitches at most, KICK_BEAT_SHARE of them on a beat row, that shares its
// note name with a voice sounding as it starts for fewer than
// KICK_HARMONY_SHARE of its notes that start under another voice, is a
// kick: but only where another low line does follow the harmony for
// HARMONY_FOLLOWED_SHARE of its notes, which shows that the song's low
// voices are heard in tune with the rest. Either kind must have
// KICK_ACCOMPANIED_SHARE of its notes start under another voice, or there is
// too little harmony to judge by.
enum {
    BEAT_ROWS = 4,       // the grid nearly every tracker song is written on, and its kick and snare keep
    KICK_NOTES = 32,
    KICK_PITCHES = 4,
    HEARD_BELOW_C0 = 120 // the lowest heard note counted by pitch, in semitones below C-0
};
constexpr double KICK_BEAT_SHARE = 0.6, KICK_HARMONY_SHARE = 0.15, HARMONY_FOLLOWED_SHARE = 0.5,
                 KICK_ACCOMPANIED_SHARE = 0.5;

struct VOICE_STATS {
    uint32_t notes = 0, drums = 0, pitched = 0, chorded = 0;
    uint32_t lowest = 0;  // pitched notes that start as the lowest pitched note sounding
    uint32_t on_beat = 0;    // pitched notes on a beat row
    uint32_t accompanied = 0;  // pitched notes starting while another voice's pitched note sounds
    uint32_t in_harmony = 0;   // of those, notes whose note name another voice sounding holds
    std::vector<uint32_t> at_pitch;  // pitched notes by whole heard semitone, from HEARD_BELOW_C0 below C-0
    std::vector<double> heard;       // its pitched notes' heard notes, in no order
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
// The distinct whole semitones a voice's pitched notes are heard at.
int pitches_played(const VOICE_STATS &v);
// By voice number, true for the voices of `stats` that are tuned kicks
// (above): their notes are drums however they are tuned.
std::vector<bool> tuned_kicks(const MODULE *mod, const std::vector<VOICE_STATS> &stats);
void judge_voices(const MODULE *mod, std::vector<VOICE_STATS> *stats);
