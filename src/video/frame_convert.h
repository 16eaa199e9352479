// Palette frames to the raw frames ffmpeg reads: RGB24 at the scene's own
// size for the lossless master (ffmpeg enlarges those; nearest neighbour in
// RGB is exact), and YUV 4:2:0 in BT.709 limited range, enlarged here, for
// the shared video, so ffmpeg has no colour conversion left to do.
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/video_format.h"

// Bytes of one converted RGB24 frame.
constexpr size_t RGB24_FRAME_BYTES = (size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H * 3;

// Builds the lookup table for frame_to_rgb24: entry i holds the bytes R, G, B,
// 0 of palette entry i in memory order.
void palette_lookup(const uint8_t palette[256][3], uint32_t lookup[256]);

// Converts a 640 x 480 frame of palette indices (`pitch` bytes from one row
// to the next) to packed RGB24. `rgb` must hold RGB24_FRAME_BYTES + 1 bytes:
// each pixel is stored as 4 bytes whose 4th the next pixel overwrites, and
// the last byte is scratch.
void frame_to_rgb24(const uint8_t *pixels, int pitch, const uint32_t lookup[256], uint8_t *rgb);

// Each palette colour in BT.709 limited range: luma rounded, and the two
// chroma values kept in 1/64 steps (Cb in the low 16 bits of `cbcr`, Cr in
// the high), so the four of a 2 x 2 block are averaged before rounding and
// their sums cannot carry from one half into the other.
struct YUV_LOOKUP {
    uint8_t y[256];
    uint32_t cbcr[256];
};

void palette_yuv_lookup(const uint8_t palette[256][3], YUV_LOOKUP *lookup);

// Bytes of one yuv420p frame enlarged `scale` times.
size_t yuv420p_frame_bytes(int scale);

// Converts a 640 x 480 frame of palette indices to planar YUV 4:2:0 (Y, then
// Cb, then Cr), every pixel enlarged to a `scale` x `scale` block (scale 1 to
// VIDEO_MAX_SCALE). Each chroma value is the rounded mean of the 2 x 2 output
// pixels it covers, so at even scales, where those four are one scene pixel,
// chroma is that pixel's own. `yuv` holds yuv420p_frame_bytes(scale).
void frame_to_yuv420p(const uint8_t *pixels, int pitch, const YUV_LOOKUP &lookup, int scale, uint8_t *yuv);
