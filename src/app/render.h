// The offline renderer's steps, shared by sivrel-render and the tools that
// check its frames: the sound pass, which notes what the player reports at
// every frame's instant, and the drawing of one frame from such a report.
#pragma once
#include <allegro.h>

#include <cstdint>
#include <vector>

#include "playback/player.h"

// The picture datafile beside the running executable (found through
// /proc/self/exe, or `argv0` when that cannot be read).
void render_datafile_path(char *path, int size, const char *argv0);

// Starts Allegro without a display and loads the picture datafile at `path`
// with the program's checks. False with one line in `problem` when it fails.
bool render_load_pictures(const char *path, char *problem, int size);

// Renders `frames` frames' worth of the open offline player's sound (735
// samples a frame) into `sound`, noting in `reports` what the player reports
// at the start of each frame.
void render_sound_pass(long frames, std::vector<int16_t> *sound, std::vector<PLAYER_REPORT> *reports);

// Draws the next frame onto `page` as the program draws it, with the clock fed
// `player` (the report for this frame's instant), then moves the clock on by
// one frame's ticks. Call clock_start before the first frame.
void render_draw_frame(BITMAP *page, const PLAYER_REPORT &player);

// The datafile's palette (6 bits a channel) as a screen shows it, 8 bits a channel.
void render_screen_palette(uint8_t out[256][3]);
