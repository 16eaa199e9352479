// The module rendered offline through DUMB, with the live player's settings
// (mono, volume 1.0, SAMPLE_RATE, from the start of the song), as fast as the
// processor allows: for rendering a video of the scene.
#pragma once
#include <cstdint>

#include "playback/player.h"
#include "playback/sound_format.h"

// Loads `filename` into DUMB and starts rendering from the start of the song.
// False when DUMB cannot load it.
bool offline_player_open(const char *filename);

// Seconds the song lasts once through, as DUMB's run-through measures it;
// 0 when it could not tell.
double offline_player_song_seconds();

// Renders the next `count` samples (signed 16 bits, mono) into `out`. Past the
// end of the song DUMB plays it again; should it stop, the rest is silence.
void offline_player_render(int16_t *out, long count);

// Like offline_player_render, but stops right after the sample at which the
// player's position (order and row) changes, so that the caller learns where
// each row starts to the sample. Returns the samples rendered: `count`, or
// fewer when the position changed.
long offline_player_render_to_row_change(int16_t *out, long count);

// The player's tempo, speed, order and row after the samples rendered so far,
// as the live player reports them.
PLAYER_REPORT offline_player_report();

// Stops rendering and releases the module; safe to call when none is open.
void offline_player_close();
