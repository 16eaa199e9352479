// Palette frames to the RGB24 frames ffmpeg reads. The frames go to ffmpeg at
// their own size: enlarging them is ffmpeg's scale filter's job (see
// ffmpeg_command.h), so the conversion has one size only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/video_format.h"

// Bytes of one converted frame.
constexpr size_t RGB24_FRAME_BYTES = (size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H * 3;

// Builds the lookup table for frame_to_rgb24: entry i holds the bytes R, G, B,
// 0 of palette entry i in memory order.
void palette_lookup(const uint8_t palette[256][3], uint32_t lookup[256]);

// Converts a 640 x 480 frame of palette indices (`pitch` bytes from one row
// to the next) to packed RGB24. `rgb` must hold RGB24_FRAME_BYTES + 1 bytes:
// each pixel is stored as 4 bytes whose 4th the next pixel overwrites, and
// the last byte is scratch.
void frame_to_rgb24(const uint8_t *pixels, int pitch, const uint32_t lookup[256], uint8_t *rgb);
