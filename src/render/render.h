// The offline renderer's steps, shared by sivrel-render and the tools that
// check its frames: the sound pass, which notes what the player reports at
// every frame's instant, and the drawing of one frame from such a report.
#pragma once
#include <allegro.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "playback/clock.h"
#include "playback/offline_player.h"
#include "scene/scene.h"

// Starts Allegro without a display and loads the picture datafile at `path`
// with the program's checks. False with one line in `problem` when it fails.
bool render_load_pictures(const char *path, char *reason, size_t size);

// What one frame shows: the player's report for the row that the frame's
// first sample frame falls in, and the pattern ticks at that sample frame:
// 60 x the row plus the share of the row already played x 60.
struct FRAME_CUE {
    PLAYER_REPORT player;
    long long pattern_ticks;
};

// Where a row starts: the index of its first sample frame and what the
// player reports while it plays.
struct ROW_START {
    long sample;  // sample frame
    PLAYER_REPORT player;
};

// Renders `frames` frames' worth of `player`'s sound into
// `sound`: SOUND_SAMPLES_PER_FRAME sample frames a frame, interleaved left and
// right as the offline player renders them. Notes where every row starts, to
// the sample frame, and from that each frame's cue in `cues`. Looks at `stop`
// (may be NULL) before each frame's sound: once it is set, returns false at
// once with `cues` empty.
bool render_sound_pass(OFFLINE_PLAYER *player, long frames, std::vector<int16_t> *sound, std::vector<FRAME_CUE> *cues,
                       const volatile sig_atomic_t *stop = nullptr);

// The cue of each frame of `frames` from the row starts of its sound (in
// order, the first at sample frame 0), each row lasting until the next starts.
std::vector<FRAME_CUE> render_frame_cues(const std::vector<ROW_START> &starts, long frames);

// Draws the next frame of `song` onto `page` as the program draws it, with
// its clock set to `cue`, updating `scene`. A fresh song (clock_start) and a
// fresh SCENE_STATE{} before the first frame.
void render_draw_frame(BITMAP *page, SCENE_STATE *scene, CLOCKED_SONG *song, const FRAME_CUE &cue);

// The datafile's palette (6 bits a channel) as a screen shows it, 8 bits a channel.
void render_screen_palette(uint8_t out[256][3]);
