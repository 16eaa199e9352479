// Shared by the sample data tests: modules read in memory, waveforms that use
// every bit, and a decoded sample checked against what was written.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/module.h"

// The record the reader makes of `bytes` (caller frees it); fails the test when refused.
inline MODULE *read_bytes(std::vector<unsigned char> bytes, const char *name = "fixture")
{
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    char reason[512] = "";
    MODULE *mod = f ? module_read_stream(f, name, reason, sizeof reason) : nullptr;
    if (f)
        fclose(f);
    EXPECT_NE(mod, nullptr) << reason;
    return mod;
}

// A waveform that uses every bit: a sweep with a fast wobble, `n` frames.
inline std::vector<int16_t> wave16(size_t n, int seed = 1)
{
    std::vector<int16_t> w;
    for (size_t i = 0; i < n; i++)
        w.push_back((int16_t)(20000 * std::sin(i * 0.01 * seed) + 9000 * std::sin(i * 0.9) + (int)(i * 7919 % 97)));
    return w;
}

// The waveform of wave16 at 8 bits.
inline std::vector<int8_t> wave8(size_t n, int seed = 1)
{
    std::vector<int8_t> w;
    for (int16_t v : wave16(n, seed))
        w.push_back((int8_t)(v >> 8));
    return w;
}

// 8-bit frames as the reader widens them to 16 bits.
inline std::vector<int16_t> scaled(const std::vector<int8_t> &w)
{
    std::vector<int16_t> out;
    for (int8_t v : w)
        out.push_back((int16_t)(v * 256));
    return out;
}

// One decoded sample against what was written.
struct EXPECTED {
    std::vector<int16_t> frames;
    uint32_t loop_start, loop_end;
    int volume;
    double middle_c_rate;
};

// Sample `index` of `mod` is readable and holds what `e` says.
inline void expect_sample(const MODULE *mod, size_t index, const EXPECTED &e)
{
    SCOPED_TRACE("sample index " + std::to_string(index));
    ASSERT_LT(index, mod->samples.size());
    const SAMPLE_SOUND &s = mod->samples[index];
    EXPECT_TRUE(s.readable);
    EXPECT_EQ(s.frames, e.frames);
    EXPECT_EQ(s.loop_start, e.loop_start);
    EXPECT_EQ(s.loop_end, e.loop_end);
    EXPECT_EQ(s.volume, e.volume);
    EXPECT_NEAR(s.middle_c_rate, e.middle_c_rate, e.middle_c_rate * 1e-6);
}
