// Channel statistics and the choice of the bass, drum, arpeggio and melody
// channels: the records of the analysis (analysis/song_analysis.h holds them
// together). analysis_run writes them; everything else only reads them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>
#include "module/module.h"

enum {
    NOTE_COUNT_TOTALS = MODULE_MOST_PATTERNS,        // row of note_counts holding the sums over all patterns
    NOTE_COUNT_ALL_CHANNELS = MODULE_MOST_CHANNELS,  // column of note_counts holding the sum over the channels
    INSTRUMENT_NUMBERS = 256,                        // a cell's instrument byte
    STATUS_CHANNELS = 4                              // cells on the status line
};

struct CHANNEL_STATS {
    int channels;  // of the module analysed
    // [pattern or NOTE_COUNT_TOTALS][channel or NOTE_COUNT_ALL_CHANNELS]
    uint32_t note_counts[MODULE_MOST_PATTERNS + 1][MODULE_MOST_CHANNELS + 1];
    uint32_t mean_octave[MODULE_MOST_CHANNELS];     // mean octave of the channel's notes, in hundredths
    uint32_t arpeggio_cells[MODULE_MOST_CHANNELS];  // arpeggio commands, with or without a note
    bool instruments_used[MODULE_MOST_CHANNELS][INSTRUMENT_NUMBERS];  // on the channel's notes
    uint32_t distinct_instruments[MODULE_MOST_CHANNELS];  // numbers 0 to the module's instrument slots
    bool note_names_used[MODULE_MOST_CHANNELS][NOTE_NAMES];
    uint32_t distinct_note_names[MODULE_MOST_CHANNELS];
};

// A heard note number may be negative (a voice recorded low sounds below
// the module's C-0), so "none" is a value no note reaches.
enum : int32_t { NO_HEARD_NOTE = INT32_MIN };

// How each channel sounds: its notes judged by the profiles of the voices
// they play (the sample each note's instrument gives it, and the rate).
// Filled for every module but a four-channel MOD, whose roles come from its
// table; `profiled` is false when no note plays a sample with data, and the
// roles then come from the written notes as before.
struct CHANNEL_SOUND {
    bool profiled;                                         // some note plays a voice with a known profile
    uint32_t rows;                                         // rows walked: every pattern's, once
    uint32_t percussive_notes[MODULE_MOST_CHANNELS];       // notes whose voice is a drum
    uint32_t beat_drum_notes[MODULE_MOST_CHANNELS];        // of those, the ones on a beat row (0, 4, 8... of a pattern)
    uint32_t pitched_notes[MODULE_MOST_CHANNELS];          // the others, with a heard note
    int32_t median_heard_note[MODULE_MOST_CHANNELS];       // of the pitched notes; NO_HEARD_NOTE without any
    int32_t low_heard_note[MODULE_MOST_CHANNELS];          // their lower quartile, which ranks the bass; likewise
    uint32_t distinct_heard_names[MODULE_MOST_CHANNELS];   // note names heard among the pitched notes
};

// One channel per part: the four-channel table's, or the choice by sound;
// the parts note by note (analysis/parts.h) start from it.
struct CHANNEL_ROLES {
    unsigned char bass;         // lowest mean octave; the scene raises hills from it
    unsigned char drum;         // fewest note names (or most instruments); the scene's drums
    unsigned char arpeggio;     // most arpeggio commands, or a free channel
    unsigned char melody;       // the scene's creatures
    unsigned char most_notes;   // reported only
    unsigned char fewest_notes; // reported only
    // The channels whose cells the status line shows, in channel order.
    unsigned char status_channels[STATUS_CHANNELS];
    int status_channel_count;
};

// The roles as the report names them, and the case of the choice it tells.
struct ROLE_CHOICE {
    int bass, drum, arpeggio, melody, most_notes, fewest_notes;
    uint64_t taken_channels;  // bit 1 << ch for every channel taken by a role
    const char *choice_case;  // "Arpeggios OK!\n", "No arpeggios!\n" or "Arpeggio bass/perc!\n"
};

struct SONG_NOTES;

// The cell of `mod` at `pattern`, `row` and `channel` in `cells`, the analysis's
// copy of the module's cells (the same size and order) with its marks: each
// note's length and heard note. An empty cell for anything the module does
// not hold.
const CELL *marked_cell(const MODULE *mod, const std::vector<CELL> &cells, int pattern, int row, int channel);

// The same, to write the marks; NULL for anything the module does not hold.
CELL *marked_cell_to_write(const MODULE *mod, std::vector<CELL> *cells, int pattern, int row, int channel);

// The marked cells of `pattern`, row by row as module_pattern_cells gives
// the module's; NULL where that is NULL or `cells` is not the module's copy.
CELL *marked_pattern_to_write(const MODULE *mod, std::vector<CELL> *cells, int pattern);

// Fills `sound` and `notes` from the voices of `mod`'s notes and writes each
// note's heard note into its cell of `cells` (the marked copy; 0 where none is
// known, and in every cell when no voice has a profile). Each channel keeps
// the last instrument it named for notes that name none; the patterns are
// walked in the order the song first plays them, then those it never plays.
void channel_sound_measure(const MODULE *mod, std::vector<CELL> *cells, CHANNEL_SOUND *sound, SONG_NOTES *notes);

// Index 0-3 of the largest / smallest value; ties go to the lowest index.
int index_of_largest(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int index_of_smallest(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// The parts a four-channel MOD shows: by default its table (each part one
// channel); PARTS_SOUND chooses them note by note, as for every other module.
enum PARTS_CHOICE { PARTS_TABLE, PARTS_SOUND };
