// Synthesised sample sounds for the voice profile and role tests: drums as
// noise bursts and a falling sine, pitched voices as looped waveforms. All
// deterministic.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "module/module.h"

namespace sound_fixtures {

// A fixed pseudo-random sequence in -1..1.
class Noise {
    uint32_t state_ = 12345;

public:
    double next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return (double)(state_ >> 8) / (double)(1u << 23) - 1.0;
    }
};

inline int16_t to_frame(double v)
{
    double scaled = v * 20000.0;
    return (int16_t)(scaled > 32767 ? 32767 : scaled < -32768 ? -32768 : scaled);
}

inline SAMPLE_SOUND one_shot(std::vector<int16_t> frames)
{
    SAMPLE_SOUND s;
    s.frames = std::move(frames);
    return s;
}

inline SAMPLE_SOUND looped(std::vector<int16_t> frames)
{
    SAMPLE_SOUND s;
    s.loop_start = 0;
    s.loop_end = (uint32_t)frames.size();
    s.frames = std::move(frames);
    return s;
}

// Noise dying away with a time constant of `decay` frames.
inline SAMPLE_SOUND noise_burst(int frames, double decay)
{
    Noise noise;
    std::vector<int16_t> f;
    for (int i = 0; i < frames; i++)
        f.push_back(to_frame(noise.next() * std::exp(-i / decay)));
    return one_shot(f);
}

// A kick: a sine falling from 0.02 to 0.006 cycles per frame, dying fast.
inline SAMPLE_SOUND kick()
{
    std::vector<int16_t> f;
    double phase = 0;
    for (int i = 0; i < 2000; i++) {
        double cycles = 0.006 + 0.014 * std::exp(-i / 200.0);
        phase += cycles;
        f.push_back(to_frame(std::sin(2 * M_PI * phase) * std::exp(-i / 400.0)));
    }
    return one_shot(f);
}

// A snare: noise over a short tone, dying within a fifth of a second.
inline SAMPLE_SOUND snare()
{
    Noise noise;
    std::vector<int16_t> f;
    for (int i = 0; i < 3000; i++)
        f.push_back(to_frame((0.8 * noise.next() + 0.3 * std::sin(2 * M_PI * i / 45.0)) * std::exp(-i / 500.0)));
    return one_shot(f);
}

inline SAMPLE_SOUND hat() { return noise_burst(900, 150.0); }

// A hat as cymbals sound: noise with its low end taken off (each frame less
// the one before), dying within a tenth of a second.
inline SAMPLE_SOUND bright_hat()
{
    Noise noise;
    std::vector<int16_t> f;
    double last = 0;
    for (int i = 0; i < 1200; i++) {
        double v = noise.next();
        f.push_back(to_frame(0.6 * (v - last) * std::exp(-i / 200.0)));
        last = v;
    }
    return one_shot(f);
}

// A plucked string played once: a waveform of `period` frames, the
// fundamental and `overtone` times its second harmonic, dying with a time
// constant of `decay` frames (a guitar's or a piano's note: it holds its
// pitch as it dies).
inline SAMPLE_SOUND pluck(double period, double overtone, double decay, int frames)
{
    std::vector<int16_t> f;
    for (int i = 0; i < frames; i++) {
        double t = 2 * M_PI * i / period;
        f.push_back(to_frame((std::sin(t) + overtone * std::sin(2 * t)) / (1 + overtone) * std::exp(-i / decay)));
    }
    return one_shot(f);
}

// A looped sawtooth of `period` frames, `cycles` periods long.
inline SAMPLE_SOUND saw(int period, int cycles = 32)
{
    std::vector<int16_t> f;
    for (int i = 0; i < period * cycles; i++)
        f.push_back(to_frame(2.0 * (i % period) / period - 1.0));
    return looped(f);
}

// A looped sine of `period` frames (need not be whole).
inline SAMPLE_SOUND sine(double period, int frames)
{
    std::vector<int16_t> f;
    for (int i = 0; i < frames; i++)
        f.push_back(to_frame(std::sin(2 * M_PI * i / period)));
    return looped(f);
}

// A lead: a looped square of `period` frames.
inline SAMPLE_SOUND square(int period)
{
    std::vector<int16_t> f;
    for (int i = 0; i < period * 64; i++)
        f.push_back(to_frame(i % period < period / 2 ? 0.7 : -0.7));
    return looped(f);
}

// A pad: three saws a little apart, looped over a long stretch.
inline SAMPLE_SOUND pad(double period)
{
    std::vector<int16_t> f;
    for (int i = 0; i < 16384; i++) {
        double v = 0;
        for (double detune : {1.0, 1.004, 0.996}) {
            double t = i / (period * detune);
            v += (t - std::floor(t)) * 2 - 1;
        }
        f.push_back(to_frame(v / 3));
    }
    return looped(f);
}

}  // namespace sound_fixtures
