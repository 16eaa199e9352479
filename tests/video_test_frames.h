// The synthetic pictures and sound the video tests encode: frames whose
// bars move and whose checkerboard a smoothing scaler would blur, their
// palette, and a stereo tone whose channels differ.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/video_format.h"

namespace video_test {

// The palette of the synthetic frames: a blue-grey ramp at 0-15, a red bar
// colour at 200, a yellow one at 201, arbitrary colours elsewhere.
struct Palette {
    uint8_t rgb[256][3];
};

// The palette of the synthetic frames.
inline Palette test_palette()
{
    Palette p;
    for (int i = 0; i < 256; i++) {
        p.rgb[i][0] = (uint8_t)(i * 37);
        p.rgb[i][1] = (uint8_t)(i * 91);
        p.rgb[i][2] = (uint8_t)(i * 13);
    }
    for (int i = 0; i < 16; i++) {
        p.rgb[i][0] = (uint8_t)(40 + i * 8);
        p.rgb[i][1] = (uint8_t)(60 + i * 8);
        p.rgb[i][2] = (uint8_t)(100 + i * 9);
    }
    const uint8_t red[3] = {220, 30, 30}, yellow[3] = {240, 220, 40};
    memcpy(p.rgb[200], red, 3);
    memcpy(p.rgb[201], yellow, 3);
    return p;
}

// Frame n: sixteen horizontal bands, a red bar 96 pixels wide moving right
// 16 pixels a frame, a yellow bar 64 pixels high moving down 8 a frame, and
// below row CHECKER_ROW a still checkerboard of single pixels, the detail a
// smoothing scaler would blur.
const int CHECKER_ROW = 420;

inline std::vector<uint8_t> test_frame(long n)
{
    std::vector<uint8_t> f((size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H);
    for (int y = 0; y < VIDEO_SOURCE_H; y++)
        for (int x = 0; x < VIDEO_SOURCE_W; x++) {
            uint8_t c = (uint8_t)(y / 30);
            if (((x - n * 16) % VIDEO_SOURCE_W + VIDEO_SOURCE_W) % VIDEO_SOURCE_W < 96)
                c = 200;
            if (((y - n * 8) % VIDEO_SOURCE_H + VIDEO_SOURCE_H) % VIDEO_SOURCE_H < 64)
                c = 201;
            if (y >= CHECKER_ROW)
                c = (x + y) % 2 ? 2 : 13;
            f[(size_t)y * VIDEO_SOURCE_W + x] = c;
        }
    return f;
}

// Peaks of the two tones of `sine`: left and right differ, so a swap, a
// mix or a misread interleaving shows in each channel's level.
const double LEFT_PEAK = 8000, RIGHT_PEAK = 3000;

// `seconds` of interleaved stereo: 440 Hz on the left, 660 Hz on the right.
inline std::vector<int16_t> sine(double seconds)
{
    static_assert(VIDEO_SOUND_CHANNELS == 2, "left and right");
    const size_t frames = (size_t)std::lround(seconds * VIDEO_SAMPLE_RATE);
    std::vector<int16_t> s(2 * frames);
    for (size_t i = 0; i < frames; i++) {
        const double t = (double)i / VIDEO_SAMPLE_RATE;
        s[2 * i] = (int16_t)std::lround(LEFT_PEAK * std::sin(2 * M_PI * 440 * t));
        s[2 * i + 1] = (int16_t)std::lround(RIGHT_PEAK * std::sin(2 * M_PI * 660 * t));
    }
    return s;
}

}  // namespace video_test
