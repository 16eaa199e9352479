// The video's measures, shared by the encoder, the renderer's steps and the
// tests: frames come in at 640 x 480 pixels, 60 a second, and each frame
// lasts exactly SOUND_SAMPLES_PER_FRAME samples of the players' sound.
#pragma once

#include "playback/sound_format.h"

enum {
    VIDEO_SOURCE_W = 640,
    VIDEO_SOURCE_H = 480,
    VIDEO_FPS = 60,
    SOUND_SAMPLES_PER_FRAME = SAMPLE_RATE / VIDEO_FPS,  // 735
    VIDEO_MAX_SCALE = 3  // the output is at most 1920 x 1440
};

// A frame must end on a sample boundary, or picture and sound drift apart.
static_assert(SAMPLE_RATE % VIDEO_FPS == 0, "a whole number of samples per frame");
