// Palette frames to RGB24: the conversion the encoder hands ffmpeg, and the
// enlargement the scaled-encode tests expect of ffmpeg built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "video/frame_convert.h"
#include "video_test_support.h"

using video_test::enlarged;

TEST(FrameToRgb24, EachPixelBecomesAScaleByScaleBlockOfItsPaletteColour)
{
    std::mt19937 random(7);
    uint8_t palette[256][3];
    for (auto &entry : palette)
        for (uint8_t &c : entry)
            c = (uint8_t)random();
    uint32_t lookup[256];
    palette_lookup(palette, lookup);
    const int pitch = VIDEO_SOURCE_W + 24;  // rows with padding the conversion must skip
    std::vector<uint8_t> pixels((size_t)pitch * VIDEO_SOURCE_H);
    for (uint8_t &p : pixels)
        p = (uint8_t)random();
    std::vector<uint8_t> converted(RGB24_FRAME_BYTES + 1, 0xEE);
    frame_to_rgb24(pixels.data(), pitch, lookup, converted.data());
    const std::string frame((const char *)converted.data(), RGB24_FRAME_BYTES);

    // Scale 1 is the conversion itself; larger scales the tests' enlargement of it.
    for (int scale = 1; scale <= VIDEO_MAX_SCALE; scale++) {
        const int w = VIDEO_SOURCE_W * scale, h = VIDEO_SOURCE_H * scale;
        const std::string rgb = scale == 1 ? frame : enlarged(frame, scale);
        ASSERT_EQ(rgb.size(), (size_t)w * h * 3);
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t *want = palette[pixels[(size_t)(y / scale) * pitch + x / scale]];
                const char *got = &rgb[((size_t)y * w + x) * 3];
                wrong += memcmp(want, got, 3) != 0;
            }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
}
