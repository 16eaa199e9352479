// Palette conversion of one 640x480 frame to RGB24 at scale 1, 2 and 3 (the
// renderer's share of the video work per frame), against a plain per-byte
// loop as a yardstick.
//
// Run: build/bench/bench_video
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/video_encoder.h"

namespace {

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
        rgb[i][2] = (uint8_t)(i * 7);
    }
}

void BM_FrameToRgb24(benchmark::State &state)
{
    const int scale = (int)state.range(0);
    std::vector<uint8_t> frame = random_frame();
    uint8_t rgb_palette[256][3];
    palette(rgb_palette);
    uint32_t lookup[256];
    palette_lookup(rgb_palette, lookup);
    std::vector<uint8_t> rgb(rgb_frame_bytes(scale) + 1);
    for (auto _ : state) {
        frame_to_rgb24(frame.data(), VIDEO_SOURCE_W, lookup, scale, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());  // frames
    state.SetBytesProcessed(state.iterations() * (int64_t)rgb_frame_bytes(scale));
}

// The obvious loop: three byte stores per output pixel, every output row
// converted again.
void BM_PlainLoop(benchmark::State &state)
{
    const int scale = (int)state.range(0);
    std::vector<uint8_t> frame = random_frame();
    uint8_t rgb_palette[256][3];
    palette(rgb_palette);
    std::vector<uint8_t> rgb(rgb_frame_bytes(scale));
    const int w = VIDEO_SOURCE_W * scale, h = VIDEO_SOURCE_H * scale;
    for (auto _ : state) {
        uint8_t *out = rgb.data();
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t *c = rgb_palette[frame[(size_t)(y / scale) * VIDEO_SOURCE_W + x / scale]];
                *out++ = c[0];
                *out++ = c[1];
                *out++ = c[2];
            }
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)rgb_frame_bytes(scale));
}

BENCHMARK(BM_FrameToRgb24)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
