// Shared by the tests of the parts chosen note by note: the instruments of
// the fixture songs (synthesised voices in an XM), the writing of their
// lines, and the reading, analysis and queries of the parts chosen.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/parts.h"
#include "analysed.h"
#include "sound_fixtures.h"
#include "xm_sample_fixture.h"
#include "xmwriter.h"

namespace parts_fixture {

using namespace sound_fixtures;

enum { ROWS = 64 };

// Instruments 1-6: kick, snare, hat (a bright one, an octave up), bass (a
// saw heard at C-2), lead (a square heard at C-4), pad (saws heard at C-3);
// 7 a second lead, a saw heard at C-5; 8 a guitar of four plucked samples,
// each on its own keys and tuned to them; 9 a drum kit of a kick, a snare, a
// hat and a tom, each on a key of its own; 10 a kick whose boom is nearly
// periodic, as a kick tuned to be played at several pitches is; 11 a deep
// bass, a saw an octave below the bass (heard at C-1).
enum { KICK = 1, SNARE, HAT, BASS, LEAD, PAD, SECOND_LEAD, GUITAR, KIT, TUNED_KICK, DEEP_BASS };

// An instrument of the one sample of `sound`.
inline XW_INSTRUMENT instrument(const SAMPLE_SOUND &sound, int relative_note = 0)
{
    XW_INSTRUMENT i;
    i.samples = {xw_sample(sound, relative_note)};
    return i;
}

// An instrument of several samples, sample k playing the keys from
// first_keys[k] (XM note numbers from 0 for C-0) to the next one's.
inline XW_INSTRUMENT keyboard_instrument(const std::vector<XW_SAMPLE> &samples, const std::vector<int> &first_keys)
{
    XW_INSTRUMENT i;
    i.samples = samples;
    i.keyboard.assign(96, 0);
    for (size_t k = 0; k < first_keys.size(); k++)
        for (int key = first_keys[k]; key < 96; key++)
            i.keyboard[key] = (int)k;
    return i;
}

// Four plucks a little different in colour, each tuned to sound the key it
// is played at (recorded a third, a fifth and an octave up and moved down).
inline XW_INSTRUMENT guitar()
{
    const double periods[] = {64, 64 / 1.26, 64 / 1.5, 32};
    const int tuning[] = {0, -4, -7, -12};
    std::vector<XW_SAMPLE> samples;
    for (int k = 0; k < 4; k++)
        samples.push_back(xw_sample(pluck(periods[k], 0.2 * k, 1500, 8000), tuning[k]));
    return keyboard_instrument(samples, {0, 51, 55, 59});  // C-4 and below, D#4, G-4, B-4 and above
}

// Kick on C-4, snare on D-4, hat on F#4, tom (a short sine that holds its
// pitch as it dies) on A-4.
inline XW_INSTRUMENT drum_kit()
{
    XW_INSTRUMENT kit = keyboard_instrument(
        {xw_sample(kick()), xw_sample(snare()), xw_sample(bright_hat(), 12), xw_sample(pluck(24, 0, 300, 1500))},
        {0, 50, 54, 57});
    return kit;
}

// A sine falling from 0.012 to 0.008 cycles per frame as it dies within a
// fifth of a second: short, its pitch falling, its energy low, as a plucked
// synth bass's can be.
inline SAMPLE_SOUND tuned_kick()
{
    std::vector<int16_t> f;
    double phase = 0;
    for (int i = 0; i < 3000; i++) {
        phase += 0.008 + 0.004 * std::exp(-i / 800.0);
        f.push_back(to_frame(std::sin(2 * M_PI * phase) * std::exp(-i / 500.0)));
    }
    return one_shot(f);
}

inline XW_MODULE song(int channels, int patterns)
{
    XW_MODULE m;
    m.channels = channels;
    for (int p = 0; p < patterns; p++) {
        m.order.push_back((unsigned char)p);
        m.patterns.push_back(xw_pattern(ROWS, channels));
    }
    m.instruments = {instrument(kick()), instrument(snare()), instrument(bright_hat(), 12), instrument(saw(128)),
                     instrument(square(32)), instrument(pad(64)), instrument(saw(16)), guitar(), drum_kit(),
                     instrument(tuned_kick()), instrument(saw(256))};
    return m;
}

// Notes every `step` rows from `first` to `last`, cycling through `names`.
inline void line(XW_PATTERN *p, int ch, int instrument, std::vector<const char *> names, int step, int first = 0,
          int last = ROWS)
{
    for (int row = first, i = 0; row < last; row += step, i++)
        p->at(row, ch) = xw_cell(names[i % names.size()], instrument);
}

inline void beat(XW_PATTERN *p, int kick_ch, int snare_ch, int hat_ch, int hat_step)
{
    line(p, kick_ch, KICK, {"C-4"}, 8);
    line(p, snare_ch, SNARE, {"C-4"}, 8, 4);
    line(p, hat_ch, HAT, {"C-4"}, hat_step, hat_step == 1 ? 0 : 2);
}

inline const std::vector<const char *> BASS_LINE = {"C-4", "G-4", "F-4", "A#4"};
inline const std::vector<const char *> TUNE = {"C-4", "E-4", "G-4", "A-4", "B-4", "D-4", "F-4", "G#4"};

inline MODULE *read_xm(const XW_MODULE &m)
{
    std::vector<unsigned char> bytes = xw_build(m);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    char reason[512] = "";
    MODULE *mod = f ? module_read_stream(f, "parts.xm", reason, sizeof reason) : nullptr;
    if (f)
        fclose(f);
    EXPECT_NE(mod, nullptr) << reason;
    return mod;
}

inline std::string run_analysis(MODULE *mod, PARTS_CHOICE parts = PARTS_TABLE)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    analyse(mod, "fixture", out, parts);
    fclose(out);
    std::string report(text, size);
    free(text);
    return report;
}

// The share (whole percent) of voice `voice`'s notes that `part` shows.
inline int shown(int voice, SCENE_PART part)
{
    for (const VOICE_PARTS &v : song_voice_parts)
        if (v.voice == voice)
            return v.notes ? (int)(100 * v.shown[part] / v.notes) : -1;
    return -1;
}

inline int channel_at(int pattern, int row, SCENE_PART part)
{
    const ROW_PARTS *r = row_parts(&song_parts, pattern, row);
    return r ? r->channel[part] : -2;
}

inline int kinds_at(int pattern, int row)
{
    const ROW_PARTS *r = row_parts(&song_parts, pattern, row);
    return r ? r->drum_kinds : -1;
}
}  // namespace parts_fixture
