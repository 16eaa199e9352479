// Voice profiles. The envelope comes from the energy of blocks of frames over
// the sample; the pitch from the YIN difference function over one bounded
// window (after the attack, or the loop repeated), computed through an FFT so
// that a window costs the same whatever pitch it holds.
#include "analysis/voice_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/fft.h"
#include "analysis/voice_pitch.h"

namespace {

enum {
    ENVELOPE_BLOCK = 256,            // frames per energy block
    ENVELOPE_MOST_FRAMES = 1 << 20,  // the envelope never looks further into a sample
    SHORTEST_SOUND = 16              // fewer frames are no voice at all
};

const double NOMINAL_RATE = 8363;        // frames per second taken for a sample whose tuning is 0 or absurd
const double MIDDLE_C_HZ = 261.6255653;  // what a sample played at its middle C rate is taken to sound at
const double SILENT_BLOCK_ENERGY = ENVELOPE_BLOCK * 16.0 * 16.0;  // a block quieter than RMS 16 (of 32767) is silence
const double DECAY_ENERGY_RATIO = 251.0;  // 24 dB below the loudest block: the sound has died away
const double PITCH_APERIODICITY = 0.3;    // a window less periodic than this has no pitch to trust
const double PLAIN_NOISE = 0.4;           // a window this aperiodic is noise, however it is played
const double SUSTAINED = 1e6;             // `seconds` of a looped voice: it sounds as long as the note
const double STEADY_WINDOW_SECONDS = 0.12;  // windows long enough for four periods of a 35 Hz bass
const double STEADY_PERIODIC = 0.2;         // a window less aperiodic than this holds a pitch
const double SAME_PITCH = 0.03;             // periods within 3% (half a semitone) are one pitch
enum { STEADY_MOST_WINDOWS = 12 };          // windows, half overlapping, from the loudest block on

// The loop, when it holds two frames or more inside the data.
bool has_loop(const SAMPLE_SOUND *s, size_t *start, size_t *end)
{
    size_t size = s->frames.size();
    *end = s->loop_end < size ? s->loop_end : size;
    *start = s->loop_start;
    return *start < *end && *end - *start >= 2;
}

// The sum of the squares of frames [start, end): an integer, exact in a
// double for up to ENVELOPE_MOST_FRAMES frames (2^20 squares below 2^30 each
// stay under 2^53), so summing in integers gives what a double sum frame by
// frame would.
double energy_of(const int16_t *frames, size_t start, size_t end)
{
    int64_t sum = 0;
    for (size_t i = start; i < end; i++)
        sum += (int32_t)frames[i] * frames[i];
    return (double)sum;
}

// Energy per frame of the loop (at most ENVELOPE_MOST_FRAMES of it).
double loop_energy(const SAMPLE_SOUND *s, size_t start, size_t end)
{
    if (end - start > (size_t)ENVELOPE_MOST_FRAMES)
        end = start + ENVELOPE_MOST_FRAMES;
    return energy_of(s->frames.data(), start, end) / (double)(end - start);
}

double middle_c_rate(const SAMPLE_SOUND *s)
{
    double rate = s->middle_c_rate;
    return std::isfinite(rate) && rate >= 1 ? rate : NOMINAL_RATE;
}

struct ENVELOPE {
    size_t loudest_block;
    double loudest_energy;
    size_t sounding_frames;  // from the loudest block to the fall of 24 dB, or to the end
};

ENVELOPE envelope(const std::vector<int16_t> &frames)
{
    size_t size = frames.size() < (size_t)ENVELOPE_MOST_FRAMES ? frames.size() : (size_t)ENVELOPE_MOST_FRAMES;
    std::vector<double> energy((size + ENVELOPE_BLOCK - 1) / ENVELOPE_BLOCK, 0.0);
    for (size_t b = 0; b < energy.size(); b++)
        energy[b] = energy_of(frames.data(), b * ENVELOPE_BLOCK, std::min(size, (b + 1) * ENVELOPE_BLOCK));
    ENVELOPE e = {0, 0.0, 0};
    for (size_t b = 0; b < energy.size(); b++)
        if (energy[b] > e.loudest_energy) {
            e.loudest_energy = energy[b];
            e.loudest_block = b;
        }
    size_t end = energy.size();
    for (size_t b = e.loudest_block + 1; b < energy.size(); b++)
        if (energy[b] * DECAY_ENERGY_RATIO < e.loudest_energy) {
            end = b;
            break;
        }
    size_t end_frame = end * ENVELOPE_BLOCK < frames.size() ? end * ENVELOPE_BLOCK : frames.size();
    e.sounding_frames = end_frame - e.loudest_block * ENVELOPE_BLOCK;
    return e;
}

// The frames whose pitch is measured: the loop, repeated to fill the window
// when it is shorter; otherwise from just after the loudest block, moved back
// so that a short sample still fills what it can.
std::vector<double> pitch_window(const SAMPLE_SOUND *s, const ENVELOPE &e, bool sustains)
{
    const std::vector<int16_t> &f = s->frames;
    std::vector<double> window;
    window.reserve(PROFILE_WINDOW);
    size_t loop_start, loop_end;
    if (sustains && has_loop(s, &loop_start, &loop_end)) {
        size_t loop = loop_end - loop_start;
        for (size_t i = 0; i < PROFILE_WINDOW; i++)
            window.push_back(f[loop_start + i % loop] / 32768.0);
        return window;
    }
    size_t start = e.loudest_block * ENVELOPE_BLOCK + ENVELOPE_BLOCK / 2;
    size_t want = PROFILE_WINDOW;
    if (start + want > f.size())
        start = f.size() > want ? f.size() - want : 0;
    for (size_t i = start; i < f.size() && window.size() < want; i++)
        window.push_back(f[i] / 32768.0);
    return window;
}

// Frames in a steadiness window: the power of two nearest
// STEADY_WINDOW_SECONDS at the sample's middle C rate, halved until the
// `sounding` frames hold three half-overlapping windows (but not below
// SHORTEST_WINDOW): one window alone shows no pitch holding.
size_t steadiness_window(const SAMPLE_SOUND *s, size_t sounding)
{
    double target = STEADY_WINDOW_SECONDS * middle_c_rate(s);
    size_t window = SHORTEST_WINDOW;
    while (window < target && window < (size_t)ENVELOPE_MOST_FRAMES)
        window *= 2;
    if (window > SHORTEST_WINDOW && window - target > target - window / 2.0)
        window /= 2;
    while (2 * window > sounding && window > SHORTEST_WINDOW)
        window /= 2;
    return window;
}

struct STEADINESS {
    double share;   // of the windows, those holding the median pitch
    double period;  // that median pitch's period in frames; 0 when no window held a pitch
};

// The share of the windows over a voice's sound (from its loudest block to
// its fall of 24 dB) that hold a pitch within SAME_PITCH of their median
// pitch. A window that holds no pitch counts against it.
STEADINESS pitch_steadiness(const SAMPLE_SOUND *s, const ENVELOPE &e)
{
    const std::vector<int16_t> &f = s->frames;
    size_t start = e.loudest_block * ENVELOPE_BLOCK;
    size_t end = std::min(f.size(), start + e.sounding_frames);
    size_t window = steadiness_window(s, end - start);
    std::vector<double> periods;
    int windows = 0;
    std::vector<double> x(window);
    for (size_t at = start; at < end && at + window <= f.size() && windows < STEADY_MOST_WINDOWS;
         at += window / 2) {
        for (size_t i = 0; i < window; i++)
            x[i] = f[at + i] / 32768.0;
        PITCH pitch = measure_pitch(x);
        windows++;
        if (pitch.period >= 2 && pitch.aperiodicity < STEADY_PERIODIC)
            periods.push_back(pitch.period);
    }
    if (periods.empty())
        return {0.0, 0.0};
    std::vector<double> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    double median = sorted[sorted.size() / 2];
    int steady = 0;
    for (double period : periods)
        steady += std::fabs(period / median - 1) < SAME_PITCH;
    return {(double)steady / windows, median};
}

// The attack's spectrum: up to PROFILE_WINDOW frames from the loudest block
// on, under a Hann window, zero-padded to the pitch's FFT size (so the two
// share their twiddles), summed into octave bands.
void attack_spectrum(const SAMPLE_SOUND *s, const ENVELOPE &e, VOICE_PROFILE *p)
{
    const std::vector<int16_t> &f = s->frames;
    size_t start = e.loudest_block * ENVELOPE_BLOCK;
    size_t n = std::min((size_t)PROFILE_WINDOW, f.size() - start);
    if (n < SHORTEST_WINDOW)
        return;
    // The Hann window of the last length asked for (nearly always
    // PROFILE_WINDOW), and each bin's octave band: both kept per thread.
    static thread_local std::vector<double> hann;
    if (hann.size() != n) {
        hann.resize(n);
        for (size_t i = 0; i < n; i++)
            hann[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (double)i / (double)n);
    }
    const size_t size = 2 * PROFILE_WINDOW;
    static thread_local std::vector<int> band_of;
    if (band_of.empty())
        for (size_t bin = 0; bin <= size / 2; bin++) {
            int band = bin ? (int)std::floor(-std::log2((double)bin / (double)size / 0.5)) : 0;
            band_of.push_back(std::min(std::max(band, 0), SPECTRUM_BANDS - 1));
        }
    static thread_local std::vector<double> windowed;
    windowed.resize(n);
    for (size_t i = 0; i < n; i++)
        windowed[i] = f[start + i] / 32768.0 * hann[i];
    static thread_local FFT_SCRATCH x;
    x.size(size);
    fft_of_real(windowed.data(), n, x.re.data(), x.im.data(), size);
    double total = 0, weighted = 0, bands[SPECTRUM_BANDS] = {};
    for (size_t bin = 1; bin <= size / 2; bin++) {
        double power = x.re[bin] * x.re[bin] + x.im[bin] * x.im[bin], cycles = (double)bin / (double)size;
        bands[band_of[bin]] += power;
        total += power;
        weighted += power * cycles;
    }
    if (total <= 0)
        return;
    for (int b = 0; b < SPECTRUM_BANDS; b++)
        p->bands[b] = (float)(bands[b] / total);
    p->centroid = weighted / total;
}

// Looped voices sustain: only plain noise in a loop is a drum. A voice that
// plays once is a drum when it is noisy, when it dies within a quarter of a
// second, or when it is somewhat noisy and dies within 0.6 s.
bool is_percussive(const VOICE_PROFILE &p)
{
    if (p.looped)
        return p.aperiodicity > 0.6;
    return p.aperiodicity > 0.35 || p.seconds < 0.25 || (p.aperiodicity > 0.15 && p.seconds < 0.6);
}

}  // namespace

VOICE_PROFILE voice_profile(const SAMPLE_SOUND *s)
{
    VOICE_PROFILE p = {false, false, false, 0.0, 1.0, 0.0, 0.0};
    // A synthesised voice is what its instrument says: a sustained tone
    // heard at its tuning, or a struck drum, noisy and short.
    if (s && s->synthesised != NOT_SYNTHESISED) {
        bool drum = s->synthesised != SYNTHESISED_PITCHED;
        p = {true, !drum, drum, 0.0, drum ? 1.0 : 0.0, drum ? VOICE_STRUCK_SECONDS / 4 : SUSTAINED, 0.0};
        p.synthesised = s->synthesised;
        return p;
    }
    if (!s || !s->readable || s->frames.size() < SHORTEST_SOUND)
        return p;
    ENVELOPE e = envelope(s->frames);
    if (e.loudest_energy < SILENT_BLOCK_ENERGY)
        return p;
    // A loop as quiet as the sound has died away to (a drum's tail, looped
    // to end it cleanly) sustains nothing.
    size_t loop_start, loop_end;
    p.known = true;
    p.looped = has_loop(s, &loop_start, &loop_end) &&
               loop_energy(s, loop_start, loop_end) * ENVELOPE_BLOCK * DECAY_ENERGY_RATIO >= e.loudest_energy;
    p.seconds = p.looped ? SUSTAINED : (double)e.sounding_frames / middle_c_rate(s);
    PITCH pitch = measure_pitch(pitch_window(s, e, p.looped));
    p.aperiodicity = pitch.aperiodicity;
    p.percussive = is_percussive(p);
    attack_spectrum(s, e, &p);
    if (pitch.period >= 2 && pitch.aperiodicity < PITCH_APERIODICITY)
        p.fundamental = 1.0 / pitch.period;
    if (p.percussive && !p.looped) {
        // A stab whose noisy attack hid its pitch from the one window still
        // shows it in the windows that hold it.
        STEADINESS steady = pitch_steadiness(s, e);
        p.steadiness = steady.share;
        if (p.fundamental == 0 && steady.share >= VOICE_STEADY)
            p.fundamental = 1.0 / steady.period;
    }
    return p;
}

bool voice_is_drum(const VOICE_PROFILE *p, int pitches_played, double top_pitch_share)
{
    if (!p || !p->known)
        return false;
    if (!p->looped && p->seconds < VOICE_STRUCK_SECONDS &&
        (pitches_played <= 1 || (top_pitch_share >= VOICE_STRUCK_SHARE && p->steadiness < VOICE_STEADY)))
        return true;
    if (!p->percussive)
        return false;
    if (p->steadiness >= VOICE_STEADY)
        return pitches_played <= 1;
    return p->aperiodicity >= PLAIN_NOISE || pitches_played < VOICE_LINE_PITCHES;
}

double voice_energy_below(const VOICE_PROFILE *p, double frames_per_second, double hz)
{
    if (!p || !(frames_per_second > 0) || !(hz > 0))
        return 0;
    // Band k spans 0.5 / 2^(k+1) to 0.5 / 2^k cycles per frame: in Hz, its
    // top is frames_per_second / 2^(k+1).
    double below = 0;
    for (int k = 0; k < SPECTRUM_BANDS; k++) {
        double top = frames_per_second / std::exp2(k + 1), bottom = top / 2;
        if (k == SPECTRUM_BANDS - 1)
            bottom = 0;
        if (hz >= top)
            below += p->bands[k];
        else if (hz > bottom)
            below += p->bands[k] * (bottom > 0 ? std::log2(hz / bottom) : hz / top);
    }
    return below;
}

double voice_centroid_hz(const VOICE_PROFILE *p, double frames_per_second)
{
    return p && frames_per_second > 0 ? p->centroid * frames_per_second : 0;
}

std::vector<VOICE_PROFILE> voice_profiles(const MODULE *mod)
{
    std::vector<VOICE_PROFILE> profiles;
    profiles.reserve(mod->samples.size());
    for (const SAMPLE_SOUND &s : mod->samples)
        profiles.push_back(voice_profile(&s));
    return profiles;
}

double voice_heard_note(const VOICE_PROFILE *profile, const SAMPLE_SOUND *sample, double frames_per_second,
                        int middle_c)
{
    if (!std::isfinite(frames_per_second) || frames_per_second <= 0)
        return NAN;
    double semitones;
    if (profile && profile->fundamental > 0)
        semitones = 12 * std::log2(profile->fundamental * frames_per_second / MIDDLE_C_HZ);
    else if (sample)
        semitones = 12 * std::log2(frames_per_second / middle_c_rate(sample));
    else
        return NAN;
    return middle_c + semitones;
}
