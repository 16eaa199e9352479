// One song being rendered by the player that plays it: DUMB for the
// four-channel MOD it loads, libopenmpt for every other module. The live and
// the offline players see only this record and its functions; which library
// is behind it shows only in song_library. Each record owns all it holds, so
// songs open and close one after another in one process with nothing left over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "module/module.h"

// What the player reports after a poll. Without a player (no module loaded,
// or the song's renderer ended) tempo and speed are 0 and order and row are
// -1, which the clock reads as "no change".
struct PLAYER_REPORT {
    int tempo;
    int speed;
    int order;  // song position being rendered
    int row;    // row within that position's pattern
};

enum SONG_LIBRARY { SONG_LIBRARY_DUMB, SONG_LIBRARY_OPENMPT };

struct SONG;

// The library that is to play `mod`: DUMB for a four-channel MOD whose song
// ends within the bound DUMB's run-through copes with, libopenmpt for the rest.
SONG_LIBRARY song_library_for(const MODULE *mod);

// Opens the module file `filename`, which `mod` was read from, to render at
// `sample_rate` sample frames a second, `channels` (1 or 2) samples a frame,
// from the start of the song, playing it again whenever it ends. A
// four-channel MOD that DUMB refuses goes to libopenmpt. NULL, with `reason`
// naming the file, when no player can play it.
SONG *song_open(const MODULE *mod, const char *filename, int sample_rate, int channels, char *reason,
                size_t size);

// The same from the file's bytes as they are (the fuzz targets and tests).
SONG *song_open_bytes(const MODULE *mod, const std::vector<unsigned char> &file, int sample_rate, int channels,
                      char *reason, size_t size);

// The library playing `song`.
SONG_LIBRARY song_library(const SONG *song);

// Renders the next `frames` sample frames (signed 16 bits, the channels
// interleaved) into `out`. Returns the frames the song gave; should its
// renderer stop, the rest is silence and 0 comes back from then on.
long song_render(SONG *song, int16_t *out, long frames);

// The player's tempo, speed, order and row after the frames rendered so far;
// the no-player values for NULL or once the renderer has stopped.
PLAYER_REPORT song_report(const SONG *song);

// Seconds the song lasts once through, as its player measures it (DUMB's
// run-through, libopenmpt's duration); 0 when it cannot tell.
double song_seconds(const SONG *song);

// Sample frames rendered since the song was opened, silence included.
long long song_rendered(const SONG *song);

// Goes on from the first row of song position `order`. False, with the song
// where it was, for an order outside the song.
bool song_seek_order(SONG *song, int order);

// The frame (counted as song_rendered counts) at which the song first started
// over or stopped: -1 until it has.
long long song_end_frame(const SONG *song);

// Releases everything the song holds; NULL is fine.
void song_close(SONG *song);

// Releases what the libraries keep for all songs, at the program's end.
void song_libraries_exit();
