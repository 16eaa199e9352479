// Channel statistics and the choice of the bass, drum, arpeggio and melody channels.
#pragma once
#include <cstdint>
#include "module/module.h"

// Written by analyze_mod only, read-only afterwards.
extern uint32_t notecount[129][5];  // [pattern or 128 = totals][channel or 4 = all]
extern uint32_t pitchcount[4];      // mean octave of the channel's notes, in hundredths
extern uint32_t arpcount[4];        // cells with effect 0 and a non-zero parameter
extern uint32_t smpcount[4][32];    // [ch][s] sample s used; [ch][31] ends as distinct count
extern uint32_t diffcount[13][4];   // [name][ch] name used; [12][ch] distinct names

extern unsigned char chan_bass, chan_perc, chan_arp, chan_melody, chan_max, chan_min;

// Index 0-3 of the largest / smallest value; ties go to the lowest index.
int big(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int lil(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Counts, stores note lengths into the cells' len, picks the channel roles and
// prints the report. Expects mod->n_pattern <= 127 (read_mod guarantees it);
// patterns above 127 are never visited, and sample numbers above 31 are left
// out of smpcount. Resets every statistic it reports, so it may run again.
void analyze_mod(MODULE *mod);
