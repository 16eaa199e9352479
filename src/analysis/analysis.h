// Channel statistics and the choice of the bass, drum, arpeggio and melody
// channels. analysis_run writes both records; everything else only reads them.
#pragma once
#include <cstdint>
#include <cstdio>
#include "module/module.h"

enum {
    NOTE_COUNT_TOTALS = 128,       // row of note_counts holding the sums over all patterns
    NOTE_COUNT_ALL_CHANNELS = 4,   // column of note_counts holding the sum over the channels
    SAMPLES_DISTINCT = 31,         // slot of samples_used that ends as the distinct count
    NOTE_NAMES_DISTINCT = 12       // row of note_names_used that ends as the distinct count
};

struct CHANNEL_STATS {
    uint32_t note_counts[129][5];     // [pattern or 128 = totals][channel or 4 = all]
    uint32_t mean_octave[4];          // mean octave of the channel's notes, in hundredths
    uint32_t arpeggio_cells[4];       // cells with effect 0 and a non-zero parameter
    uint32_t samples_used[4][32];     // [ch][s] sample s used; [ch][31] ends as the distinct count
    uint32_t note_names_used[13][4];  // [name][ch] name used; [12][ch] distinct names
};

struct CHANNEL_ROLES {
    unsigned char bass;         // lowest mean octave; the scene raises hills from it
    unsigned char drum;         // fewest note names (or most samples); the scene's drums
    unsigned char arpeggio;     // most arpeggio commands, or a free channel
    unsigned char melody;       // lowest channel with no other role; the scene's creatures
    unsigned char most_notes;   // reported only
    unsigned char fewest_notes; // reported only
};

extern CHANNEL_STATS channel_stats;
extern CHANNEL_ROLES channel_roles;

// Index 0-3 of the largest / smallest value; ties go to the lowest index.
int index_of_largest(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int index_of_smallest(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Counts, stores note lengths into the cells' length, picks the channel roles
// and prints the report headed by `module_name` on `report` (none when NULL). Expects mod->last_pattern <=
// 127 (the reader guarantees it); patterns above 127 are never visited, and
// sample numbers above 31 are left out of samples_used. Resets every statistic
// it reports, so it may run again.
void analysis_run(MODULE *mod, const char *module_name, FILE *report = stdout);
