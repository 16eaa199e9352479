// The parts the scene shows, row by row of every pattern: for the bass, the
// melody and the arpeggio the cell that starts the part's note on a row, and
// the drum hits by kind. Worked out once per song by the analysis.
#pragma once
#include <cstddef>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"

enum SCENE_PART { PART_BASS, PART_DRUMS, PART_ARPEGGIO, PART_MELODY, SCENE_PARTS };
enum DRUM_KIND { DRUM_LOW, DRUM_MIDDLE, DRUM_HIGH, DRUM_KINDS };  // kick; snare/tom/clap; hats/cymbals
enum { NO_PART_CHANNEL = -1 };

struct ROW_PARTS {
    // The channel whose cell starts the part's note on this row, or
    // NO_PART_CHANNEL. For the drums, one channel struck on this row (the
    // status line shows its cell).
    signed char channel[SCENE_PARTS];
    unsigned short length[SCENE_PARTS];  // rows the note lasts: to the part's next note or its end
    unsigned char drum_kinds;            // bit (1 << DRUM_KIND) for each kind struck on this row
};

struct SONG_PARTS {
    // True for the four-channel table (the default for a four-channel MOD):
    // each part is one channel's cells, drawn exactly as before.
    bool by_channel = true;
    int channel_of[SCENE_PARTS] = {};  // by_channel: the channels; else the one carrying most of each part
    std::vector<size_t> first_row;     // per pattern number: index into rows of its row 0
    std::vector<ROW_PARTS> rows;       // every pattern's rows, in pattern order
};

// The parts of a row (NULL for a row the module does not hold, or when by_channel).
const ROW_PARTS *row_parts(const SONG_PARTS *parts, int pattern, int row);
// Fills `parts` as the four-channel table's: each part one channel's cells.
void parts_by_channel(const MODULE *mod, const CHANNEL_ROLES *roles, SONG_PARTS *parts);
