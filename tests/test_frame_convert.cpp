// Palette frames to RGB24 and to yuv420p: the conversions the encoder hands
// ffmpeg, and the enlargement the scaled-encode tests expect of ffmpeg built
// on the RGB one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

namespace {

// BT.709 limited range in floating point, straight from the definition.
struct REFERENCE_YUV {
    double y, cb, cr;
};

REFERENCE_YUV reference_yuv(const uint8_t rgb[3])
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + 219 * luma, 128 + 224 * (b - luma) / 1.8556, 128 + 224 * (r - luma) / 1.5748};
}

struct YUV_CASE {
    const char *what;
    std::vector<std::vector<uint8_t>> colours;  // the palette's first entries; the rest black
    // The palette index of scene pixel (x, y).
    uint8_t (*pattern)(int x, int y);
};

// Counts the samples of `yuv` (frame_to_yuv420p of `pixels` at `scale`) more
// than 1 away from the reference: luma per output pixel, chroma the mean of
// the reference chroma of the 2 x 2 output pixels each sample covers.
int samples_off(const std::vector<uint8_t> &pixels, int pitch, const uint8_t palette[256][3], int scale,
                const std::vector<uint8_t> &yuv)
{
    const int w = VIDEO_SOURCE_W * scale, h = VIDEO_SOURCE_H * scale;
    auto at = [&](int x, int y) { return reference_yuv(palette[pixels[(size_t)(y / scale) * pitch + x / scale]]); };
    int off = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            off += std::fabs(yuv[(size_t)y * w + x] - at(x, y).y) > 1;
    const uint8_t *cb = yuv.data() + (size_t)w * h, *cr = cb + (size_t)w * h / 4;
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) {
            double want_cb = 0, want_cr = 0;
            for (int k = 0; k < 4; k++) {
                const REFERENCE_YUV c = at(2 * x + k % 2, 2 * y + k / 2);
                want_cb += c.cb / 4;
                want_cr += c.cr / 4;
            }
            const size_t i = (size_t)y * (w / 2) + x;
            off += (std::fabs(cb[i] - want_cb) > 1) + (std::fabs(cr[i] - want_cr) > 1);
        }
    return off;
}

}  // namespace

TEST(FrameToYuv420p, EveryScaleMatchesBt709LimitedRangeWithChromaAveragedOverEach2x2Block)
{
    const std::vector<YUV_CASE> cases = {
        {"flat mid grey", {{128, 128, 128}}, [](int, int) -> uint8_t { return 0; }},
        {"the extremes in 8-pixel blocks: black, white, red, green, blue, yellow, cyan, magenta",
         {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
          {255, 0, 255}},
         [](int x, int y) -> uint8_t { return (uint8_t)((x / 8 + y / 8 * 3) % 8); }},
        {"one-pixel checkerboard of red and blue", {{220, 30, 30}, {30, 30, 220}},
         [](int x, int y) -> uint8_t { return (uint8_t)((x + y) % 2); }},
        {"single bright pixels on every third column and row, on dark blue", {{10, 20, 60}, {250, 240, 20}},
         [](int x, int y) -> uint8_t { return (uint8_t)(x % 3 == 1 && y % 3 == 2); }},
        {"all 256 entries, random colours, one pixel each", {},
         [](int x, int y) -> uint8_t { return (uint8_t)(x * 7 + y * 13); }},
    };
    std::mt19937 random(11);
    const int pitch = VIDEO_SOURCE_W + 8;  // rows with padding the conversion must skip
    for (const YUV_CASE &c : cases) {
        uint8_t palette[256][3] = {};
        for (size_t i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                palette[i][k] = c.colours.empty() ? (uint8_t)random() : i < c.colours.size() ? c.colours[i][k] : 0;
        std::vector<uint8_t> pixels((size_t)pitch * VIDEO_SOURCE_H, 255);
        for (int y = 0; y < VIDEO_SOURCE_H; y++)
            for (int x = 0; x < VIDEO_SOURCE_W; x++)
                pixels[(size_t)y * pitch + x] = c.pattern(x, y);
        YUV_LOOKUP lookup;
        palette_yuv_lookup(palette, &lookup);
        for (int scale = 1; scale <= VIDEO_MAX_SCALE; scale++) {
            std::vector<uint8_t> yuv(yuv420p_frame_bytes(scale) + 1, 0xEE);
            frame_to_yuv420p(pixels.data(), pitch, lookup, scale, yuv.data());
            EXPECT_EQ(yuv.back(), 0xEE) << c.what << ", scale " << scale << ": wrote past the frame";
            yuv.pop_back();
            EXPECT_EQ(samples_off(pixels, pitch, palette, scale, yuv), 0) << c.what << ", scale " << scale;
        }
    }
}
