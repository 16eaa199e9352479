// Playback through DUMB: the module is rendered into an Allegro audio stream.
// The handles stay inside player.cpp; the frame loop sees only what it reports.
#pragma once
#include "module/module.h"

// What the player reports after a poll. Without a player (no module loaded,
// no sound device, or the song's renderer ended) tempo and speed are 0 and
// order and row are -1, which the clock reads as "no change".
struct PLAYER_REPORT {
    int tempo;
    int speed;
    int order;  // song position being rendered
    int row;    // row within that position's pattern
};

typedef struct DUMB_IT_SIGRENDERER DUMB_IT_SIGRENDERER;

// What DUMB's song renderer `song` reports; the no-player values when NULL.
PLAYER_REPORT player_report_of(DUMB_IT_SIGRENDERER *song);

// Loads the module file `filename`, which `mod` was read from, into DUMB.
// False when DUMB cannot play it.
bool player_load(const MODULE *mod, const char *filename);

// Starts playing the module loaded; without one or without a sound device
// the player stays silent and reports as above.
void player_start();

// Stops the player and releases the module; safe to call when none started.
void player_stop();

// Tops up the stream when it has room for another buffer, then reports the
// player as it was at the sample being heard now: the no-player values until
// the song is heard.
PLAYER_REPORT player_poll();

// Samples of the row player_poll last reported that have been heard, counted
// from where the player was first seen in that row; -1 without a report.
long long player_heard_row_samples();
