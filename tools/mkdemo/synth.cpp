#include "synth.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Tuning: a sample played at period 428 (C-2) runs at about 8287 samples per
// second. Every pitched instrument repeats every 32 samples (or loops over a
// whole number of such cycles), so all of them agree on the pitch of a note.
static const int CYCLE = 32;
static const double C2_RATE = 8287.0;
static const double PI = 3.14159265358979323846;

// Our own generator, so the noise does not depend on the C library.
static uint32_t prng_state = 0x2F6E2B1Du;

static double noise()
{
    prng_state ^= prng_state << 13;
    prng_state ^= prng_state >> 17;
    prng_state ^= prng_state << 5;
    return (double)(prng_state & 0xFFFF) / 32767.5 - 1.0;
}

// Scales `wave` so its largest excursion is `peak` and rounds to 8 bits.
static std::vector<int8_t> to_bytes(const std::vector<double> &wave, double peak)
{
    double top = 1e-9;
    for (double v : wave)
        top = std::fmax(top, std::fabs(v));
    std::vector<int8_t> out;
    for (double v : wave)
        out.push_back((int8_t)std::floor(v / top * peak + 0.5));
    return out;
}

// Fades the last `n` values to zero so a one-shot sample ends without a click.
static void fade_tail(std::vector<double> &wave, int n)
{
    int size = (int)wave.size();
    for (int i = 0; i < n && i < size; i++)
        wave[size - 1 - i] *= (double)i / n;
}

// Sum of harmonics 1-15 of a wave that completes `cycles` periods every
// `span` samples. The organ takes fixed drawbar-like weights; otherwise a saw
// with its odd harmonics stressed (half way to a square), rolled off above
// harmonic `bright`. Harmonic 15 stays below half the sample rate for up to
// 129 cycles per 4096 samples, so nothing folds back.
static double harmonics(double t, double cycles, double span, double bright, bool organ)
{
    double sum = 0;
    for (int k = 1; k <= 15; k++) {
        double w;
        if (organ) {
            static const double bars[16] = {0, 1.0, 0.45, 0.35, 0.2, 0.12, 0.1, 0, 0.06};
            w = k < 16 ? bars[k] : 0;
        } else {
            w = (k & 1 ? 1.0 : 0.7) / k / std::sqrt(1 + std::pow(k / bright, 4));
        }
        if (w != 0)
            sum += w * std::sin(2 * PI * k * cycles * t / span + (organ ? 0.3 * k : 0));
    }
    return sum;
}

// Plucked bass: a saw leaning to square whose brightness and level fall over
// 24 cycles, then one steady cycle that loops.
static MW_SAMPLE make_bass()
{
    const int attack = 24 * CYCLE;
    std::vector<double> wave;
    for (int t = 0; t < attack + CYCLE; t++) {
        double pos = t < attack ? (double)t / attack : 1.0;
        double bright = 11.0 * std::pow(3.5 / 11.0, pos);
        double level = 0.62 + 0.38 * (1 - pos) * (1 - pos);
        wave.push_back(level * harmonics(t, 1, CYCLE, bright, false));
    }
    MW_SAMPLE s;
    s.name = "bass";
    s.data = to_bytes(wave, 118);
    s.loop_start = attack;
    s.loop_length = CYCLE;
    return s;
}

// Kick: a sine swept from about 160 Hz down to 48 Hz, softly saturated, with a
// short noise click on top. Played at C-2.
static MW_SAMPLE make_kick()
{
    std::vector<double> wave;
    double phase = 0;
    for (int t = 0; t < 2800; t++) {
        double s = t / C2_RATE;
        double freq = 48 + 115 * std::exp(-s / 0.035);
        phase += 2 * PI * freq / C2_RATE;
        double body = std::tanh(1.8 * std::sin(phase)) * std::exp(-s / 0.17);
        double click = t < 60 ? 0.35 * noise() * std::exp(-t / 12.0) : 0;
        wave.push_back(body + click);
    }
    fade_tail(wave, 400);
    MW_SAMPLE s;
    s.name = "kick";
    s.data = to_bytes(wave, 124);
    return s;
}

// Snare: two decaying body tones under a brighter, slower noise burst. Made
// for playing at C-3, twice the C-2 rate, for more top end.
static MW_SAMPLE make_snare()
{
    const double rate = 2 * C2_RATE;
    std::vector<double> wave;
    double prev = 0, low = 0;
    for (int t = 0; t < 3800; t++) {
        double s = t / rate;
        double body = (0.6 * std::sin(2 * PI * 185 * s) + 0.3 * std::sin(2 * PI * 330 * s)) *
                      std::exp(-s / 0.045);
        double w = noise();
        low += 0.55 * ((w - prev) - low);
        prev = w;
        wave.push_back(0.9 * body + 0.8 * low * std::exp(-s / 0.075));
    }
    fade_tail(wave, 600);
    MW_SAMPLE s;
    s.name = "snare";
    s.data = to_bytes(wave, 120);
    return s;
}

// Hi-hat: high-passed noise with a fast (closed) or slow (open) decay; for C-3.
static MW_SAMPLE make_hat(const char *name, int length, double decay)
{
    const double rate = 2 * C2_RATE;
    std::vector<double> wave;
    double prev = 0, prev_hp = 0;
    for (int t = 0; t < length; t++) {
        double w = noise();
        double hp = w - prev;
        double hp2 = hp - 0.5 * prev_hp;
        prev = w;
        prev_hp = hp;
        wave.push_back(hp2 * std::exp(-t / rate / decay));
    }
    fade_tail(wave, length / 4);
    MW_SAMPLE s;
    s.name = name;
    s.data = to_bytes(wave, 110);
    return s;
}

// A voice of three slightly detuned oscillators (127, 128 and 129 cycles per
// 4096 samples, so the loop holds whole periods of each); the attack part
// runs the same oscillators through a level/brightness envelope, so the
// loop joins it seamlessly.
static MW_SAMPLE make_chorus_voice(const char *name, int attack, int rise_len, bool organ,
                                   double detuned)
{
    const int span = 128 * CYCLE;
    std::vector<double> wave;
    for (int t = 0; t < attack + span; t++) {
        double pos = t < attack ? (double)t / attack : 1.0;
        double fall = (1 - pos) * (1 - pos) * (1 - pos);
        double bright = 6.0 + 8.0 * fall;
        double level = organ ? 0.45 + 0.55 * fall : 0.85 + 0.15 * fall;
        double rise = t < rise_len ? (double)t / rise_len : 1.0;
        double v = harmonics(t, 128, span, bright, organ) +
                   detuned * harmonics(t, 129, span, bright, organ) +
                   detuned * harmonics(t + 1000, 127, span, bright, organ);
        wave.push_back(rise * level * v);
    }
    MW_SAMPLE s;
    s.name = name;
    s.data = to_bytes(wave, 118);
    s.loop_start = attack;
    s.loop_length = span;
    return s;
}

void make_samples(MW_MODULE &m)
{
    m.samples[SMP_BASS - 1] = make_bass();
    m.samples[SMP_KICK - 1] = make_kick();
    m.samples[SMP_SNARE - 1] = make_snare();
    m.samples[SMP_HAT - 1] = make_hat("closed hat", 1400, 0.018);
    m.samples[SMP_OPEN_HAT - 1] = make_hat("open hat", 5000, 0.11);
    m.samples[SMP_LEAD - 1] = make_chorus_voice("lead", 1024, 24, false, 0.5);
    m.samples[SMP_CHORD - 1] = make_chorus_voice("chord", 3072, 80, true, 0.45);
    // Levels balance the parts by their loudness: bass and drums
    // carry the groove, the lead sits on top, the chords stay behind it, and
    // the full mix peaks near -1.7 dB at the player's volume of 1.
    m.samples[SMP_BASS - 1].volume = 36;
    m.samples[SMP_KICK - 1].volume = 60;
    m.samples[SMP_SNARE - 1].volume = 48;
    m.samples[SMP_HAT - 1].volume = 32;
    m.samples[SMP_OPEN_HAT - 1].volume = 26;
    m.samples[SMP_LEAD - 1].volume = 50;
    m.samples[SMP_CHORD - 1].volume = 36;
}
