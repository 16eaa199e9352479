// Palette conversion of one 640x480 frame (the renderer's share of the video
// work per frame): to RGB24, against a plain per-byte loop as a yardstick,
// and to yuv420p enlarged 1, 2 and 3 times.
//
// Run: build/bench/bench_video
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "video/frame_convert.h"

namespace {

// Fills one byte per pixel, each a palette index. The fixed seed gives the benchmarks here the
// same picture on every run, so their times can be compared.
std::vector<uint8_t> random_frame()
{
    std::mt19937 random(1);
    std::vector<uint8_t> f((size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H);
    for (uint8_t &p : f)
        p = (uint8_t)random();
    return f;
}

void palette(uint8_t rgb[256][3])
{
    for (int i = 0; i < 256; i++) {
        rgb[i][0] = (uint8_t)i;
        rgb[i][1] = (uint8_t)(255 - i);
        // The cast keeps the low 8 bits, so blue wraps: entry 40 gives 280, stored as 24, beside
        // red 40 and green 215.
        rgb[i][2] = (uint8_t)(i * 7);
    }
}

void BM_FrameToRgb24(benchmark::State &state)
{
    std::vector<uint8_t> frame = random_frame();
    uint8_t rgb_palette[256][3];
    palette(rgb_palette);
    uint32_t lookup[256];
    // Built before the loop, so the timing covers the conversion alone and not the making of the
    // table.
    palette_lookup(rgb_palette, lookup);
    // One byte more than a frame: lookup entries are four bytes wide but a pixel takes three, so
    // storing a whole entry for the last pixel would end one byte past the frame.
    std::vector<uint8_t> rgb(RGB24_FRAME_BYTES + 1);
    for (auto _ : state) {
        frame_to_rgb24(frame.data(), VIDEO_SOURCE_W, lookup, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        // Makes the compiler treat the buffer as read, so the pixel stores cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.SetBytesProcessed(state.iterations() * (int64_t)RGB24_FRAME_BYTES);
}

// The obvious loop: three byte stores per pixel.
void BM_PlainLoop(benchmark::State &state)
{
    std::vector<uint8_t> frame = random_frame();
    uint8_t rgb_palette[256][3];
    palette(rgb_palette);
    std::vector<uint8_t> rgb(RGB24_FRAME_BYTES);
    for (auto _ : state) {
        // Goes back to the start each pass, since the inner loop moves it through the whole
        // buffer.
        uint8_t *out = rgb.data();
        for (int y = 0; y < VIDEO_SOURCE_H; y++)
            for (int x = 0; x < VIDEO_SOURCE_W; x++) {
                const uint8_t *c = rgb_palette[frame[(size_t)y * VIDEO_SOURCE_W + x]];
                *out++ = c[0];
                *out++ = c[1];
                *out++ = c[2];
            }
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)RGB24_FRAME_BYTES);
}

// Arg: scale.
void BM_FrameToYuv420p(benchmark::State &state)
{
    const int scale = (int)state.range(0);
    std::vector<uint8_t> frame = random_frame();
    uint8_t rgb_palette[256][3];
    palette(rgb_palette);
    YUV_LOOKUP lookup;
    palette_yuv_lookup(rgb_palette, &lookup);
    std::vector<uint8_t> yuv(yuv420p_frame_bytes(scale));
    for (auto _ : state) {
        frame_to_yuv420p(frame.data(), VIDEO_SOURCE_W, lookup, scale, yuv.data());
        benchmark::DoNotOptimize(yuv.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // Counts output bytes, which grow with the square of the scale, while an item stays one frame.
    state.SetBytesProcessed(state.iterations() * (int64_t)yuv.size());
}

BENCHMARK(BM_FrameToYuv420p)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_FrameToRgb24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
