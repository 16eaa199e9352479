// The module rendered offline through DUMB, from the start of the song at
// volume 1.0, as fast as the processor allows, for the sound track of a video:
// stereo as the module pans its channels, VIDEO_SOUND_CHANNELS samples a
// sample frame (left, right) at VIDEO_SAMPLE_RATE.
#pragma once
#include <cstdint>

#include "playback/player.h"
#include "playback/sound_format.h"

// Loads the module file `filename`, which `mod` was read from, into DUMB and
// starts rendering from the start of the song. False when DUMB cannot load it.
bool offline_player_open(const MODULE *mod, const char *filename);

// Seconds the song lasts once through, as DUMB's run-through measures it;
// 0 when it could not tell.
double offline_player_song_seconds();

// Renders the next `frames` sample frames (signed 16 bits, interleaved left
// and right: VIDEO_SOUND_CHANNELS x `frames` samples) into `out`. Past the end
// of the song DUMB plays it again; should it stop, the rest is silence.
void offline_player_render(int16_t *out, long frames);

// Like offline_player_render, but stops right after the sample frame at which
// the player's position (order and row) changes, so that the caller learns
// where each row starts to the sample frame. Returns the sample frames
// rendered: `frames`, or fewer when the position changed.
long offline_player_render_to_row_change(int16_t *out, long frames);

// The player's tempo, speed, order and row after the sample frames rendered
// so far, as the live player reports them.
PLAYER_REPORT offline_player_report();

// Stops rendering and releases the module; safe to call when none is open.
void offline_player_close();
