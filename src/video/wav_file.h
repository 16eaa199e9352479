// The sound track as ffmpeg reads it: a WAV file of mono signed 16-bit
// samples at SAMPLE_RATE.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes a WAV file to `fd` holding exactly `wanted` samples: the first of
// `samples` (`count` of them), then silence if they run out. False with one
// line in `reason` naming `path` on a write error or a length a WAV cannot hold.
bool write_wav_exact(int fd, const char *path, const int16_t *samples, long count, long wanted, char *reason,
                     size_t size);
