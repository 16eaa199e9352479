// The sound track as ffmpeg reads it: a WAV file of the video's sound
// (sound_format.h), VIDEO_SOUND_CHANNELS signed 16-bit samples a sample frame,
// interleaved, at VIDEO_SAMPLE_RATE.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes a WAV file to `fd` holding exactly `wanted` sample frames: the first
// of `samples` (`count` sample frames, VIDEO_SOUND_CHANNELS samples each),
// then silence if they run out. False with one line in `reason` naming `path`
// on a write error or a length a WAV cannot hold.
bool write_wav_exact(int fd, const char *path, const int16_t *samples, long count, long wanted, char *reason,
                     size_t size);
