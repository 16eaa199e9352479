// The video's measures, shared by the encoder, the renderer's steps and the
// tests: frames come in at the scene's picture size, 60 a second, and each frame
// lasts exactly SOUND_SAMPLES_PER_FRAME sample frames of the video's sound
// (sound_format.h).
#pragma once

#include "playback/sound_format.h"
#include "scene/picture_size.h"

enum {
    VIDEO_SOURCE_W = PICTURE_WIDTH,
    VIDEO_SOURCE_H = PICTURE_HEIGHT,
    VIDEO_FPS = 60,
    SOUND_SAMPLES_PER_FRAME = VIDEO_SAMPLE_RATE / VIDEO_FPS,  // sample frames: 800
    VIDEO_MAX_SCALE = 3  // the output is at most 1920 x 1440
};

// A frame must end on a sample boundary, or picture and sound drift apart.
static_assert(VIDEO_SAMPLE_RATE % VIDEO_FPS == 0, "a whole number of sample frames per frame");
