// Whether the ffmpeg the encoder would run can make the video.
#pragma once
#include <cstddef>

// Runs `ffmpeg -hide_banner -encoders` (no shell) and checks that it runs and
// offers the libx264 and aac encoders. `ffmpeg` is a program name looked up on
// PATH or a path. True when it does; otherwise false with one line in `reason`
// (ffmpeg missing, not runnable, failing, or without an encoder).
bool ffmpeg_check(const char *ffmpeg, char *reason, size_t size);
