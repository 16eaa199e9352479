// The parts chosen note by note, on XM files written with synthesised
// voices and read back: the traps of real songs (a kit over three channels,
// a bass that moves between channels, a lead that rests while another voice
// takes the tune, a pad whose low notes lie under the bass, a bass in
// power chords, a hat on every row, a multi-sampled guitar playing the tune
// and a drum kit in one instrument), each part's note lengths, the report's voice lines and the
// four-channel MOD that keeps its table unless asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/parts.h"
#include "modwriter.h"
#include "sound_fixtures.h"
#include "xmwriter.h"
#include "analysed.h"

using namespace sound_fixtures;

namespace {

enum { ROWS = 64 };

// Instruments 1-6: kick, snare, hat (a bright one, an octave up), bass (a
// saw heard at C-2), lead (a square heard at C-4), pad (saws heard at C-3);
// 7 a second lead, a saw heard at C-5; 8 a guitar of four plucked samples,
// each on its own keys and tuned to them; 9 a drum kit of a kick, a snare, a
// hat and a tom, each on a key of its own.
enum { KICK = 1, SNARE, HAT, BASS, LEAD, PAD, SECOND_LEAD, GUITAR, KIT };

XW_INSTRUMENT instrument(const SAMPLE_SOUND &sound, int relative_note = 0)
{
    XW_SAMPLE s;
    s.data16 = sound.frames;
    if (sound.loop_end > sound.loop_start) {
        s.loop_start = (int)sound.loop_start;
        s.loop_length = (int)(sound.loop_end - sound.loop_start);
    }
    s.relative_note = relative_note;
    XW_INSTRUMENT i;
    i.samples = {s};
    return i;
}

XW_SAMPLE xw_sample(const SAMPLE_SOUND &sound, int relative_note = 0)
{
    XW_SAMPLE s;
    s.data16 = sound.frames;
    if (sound.loop_end > sound.loop_start) {
        s.loop_start = (int)sound.loop_start;
        s.loop_length = (int)(sound.loop_end - sound.loop_start);
    }
    s.relative_note = relative_note;
    return s;
}

// An instrument of several samples, sample k playing the keys from
// first_keys[k] (XM note numbers from 0 for C-0) to the next one's.
XW_INSTRUMENT keyboard_instrument(const std::vector<XW_SAMPLE> &samples, const std::vector<int> &first_keys)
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
XW_INSTRUMENT guitar()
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
XW_INSTRUMENT drum_kit()
{
    XW_INSTRUMENT kit = keyboard_instrument(
        {xw_sample(kick()), xw_sample(snare()), xw_sample(bright_hat(), 12), xw_sample(pluck(24, 0, 300, 1500))},
        {0, 50, 54, 57});
    return kit;
}

XW_MODULE song(int channels, int patterns)
{
    XW_MODULE m;
    m.channels = channels;
    for (int p = 0; p < patterns; p++) {
        m.order.push_back((unsigned char)p);
        m.patterns.push_back(xw_pattern(ROWS, channels));
    }
    m.instruments = {instrument(kick()), instrument(snare()), instrument(bright_hat(), 12), instrument(saw(128)),
                     instrument(square(32)), instrument(pad(64)), instrument(saw(16)), guitar(), drum_kit()};
    return m;
}

// Notes every `step` rows from `first` to `last`, cycling through `names`.
void line(XW_PATTERN *p, int ch, int instrument, std::vector<const char *> names, int step, int first = 0,
          int last = ROWS)
{
    for (int row = first, i = 0; row < last; row += step, i++)
        p->at(row, ch) = xw_cell(names[i % names.size()], instrument);
}

void beat(XW_PATTERN *p, int kick_ch, int snare_ch, int hat_ch, int hat_step)
{
    line(p, kick_ch, KICK, {"C-4"}, 8);
    line(p, snare_ch, SNARE, {"C-4"}, 8, 4);
    line(p, hat_ch, HAT, {"C-4"}, hat_step, hat_step == 1 ? 0 : 2);
}

const std::vector<const char *> BASS_LINE = {"C-4", "G-4", "F-4", "A#4"};
const std::vector<const char *> TUNE = {"C-4", "E-4", "G-4", "A-4", "B-4", "D-4", "F-4", "G#4"};

// Kick, snare and hat each on a channel of their own, beside a bass and a lead.
XW_MODULE kit_over_three_channels()
{
    XW_MODULE m = song(5, 1);
    beat(&m.patterns[0], 0, 1, 2, 4);
    line(&m.patterns[0], 3, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 4, LEAD, TUNE, 2);
    return m;
}

// The bass plays on channel 1 in the first pattern and on channel 3 in the
// second, where channel 1 plays the lead.
XW_MODULE bass_changing_channel()
{
    XW_MODULE m = song(4, 2);
    for (XW_PATTERN &p : m.patterns)
        line(&p, 0, KICK, {"C-4"}, 4);
    line(&m.patterns[0], 1, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 2, LEAD, TUNE, 2);
    line(&m.patterns[1], 3, BASS, BASS_LINE, 4);
    line(&m.patterns[1], 1, LEAD, TUNE, 2);
    return m;
}

// The lead plays the first half on channel 1 and rests; the second lead
// takes the tune on channel 3 for the second half. While the lead plays, the
// second lead strikes a note between its notes now and then: the melody
// stays on the lead.
XW_MODULE lead_resting_while_another_takes_the_tune()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, LEAD, TUNE, 2, 0, 32);
    p.at(32, 1) = xw_cell("===", 0);
    line(&p, 2, BASS, BASS_LINE, 4);
    line(&p, 3, SECOND_LEAD, TUNE, 2, 32);
    line(&p, 3, SECOND_LEAD, {"C-5"}, 8, 1, 32);
    return m;
}

// A pad strikes low three-note chords every 16 rows (C-2 E-2 G-2, heard an
// octave lower) whose lowest note lies under the bass's line (heard from
// C-2).
XW_MODULE pad_under_the_bass()
{
    XW_MODULE m = song(6, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, BASS, BASS_LINE, 4);
    line(&p, 2, LEAD, TUNE, 2);
    line(&p, 3, PAD, {"C-2", "F-2"}, 16);
    line(&p, 4, PAD, {"E-2", "A-2"}, 16);
    line(&p, 5, PAD, {"G-2", "C-3"}, 16);
    return m;
}

// The bass strikes a fifth above its own note on another channel on every
// fourth note, a power chord, and is otherwise the lowest note alone.
XW_MODULE bass_in_power_chords()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KICK, {"C-4"}, 4);
    line(&p, 1, BASS, BASS_LINE, 4);
    line(&p, 2, LEAD, TUNE, 2);
    line(&p, 3, BASS, {"G-4"}, 16);
    return m;
}

// A hat on every row beside the kick and snare.
XW_MODULE hat_on_every_row()
{
    XW_MODULE m = song(5, 1);
    beat(&m.patterns[0], 0, 1, 2, 1);
    line(&m.patterns[0], 3, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 4, LEAD, TUNE, 2);
    return m;
}

// The tune on a guitar whose every note plays a sample of its own, each
// sample at one pitch only, beside a kick and the bass.
XW_MODULE guitar_of_many_samples()
{
    XW_MODULE m = song(3, 1);
    line(&m.patterns[0], 0, KICK, {"C-4"}, 4);
    line(&m.patterns[0], 1, BASS, BASS_LINE, 4);
    line(&m.patterns[0], 2, GUITAR, {"C-4", "E-4", "G-4", "B-4"}, 2);
    return m;
}

// A whole kit in one instrument over two channels: kick and snare on one, the
// hat and a tom now and then on the other; beside the bass and the lead.
XW_MODULE kit_in_one_instrument()
{
    XW_MODULE m = song(4, 1);
    XW_PATTERN &p = m.patterns[0];
    line(&p, 0, KIT, {"C-4", "D-4"}, 4);
    line(&p, 1, KIT, {"F#4", "F#4", "F#4", "A-4"}, 4, 2);
    line(&p, 2, BASS, BASS_LINE, 4);
    line(&p, 3, LEAD, TUNE, 2);
    return m;
}

MODULE *read_xm(const XW_MODULE &m)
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

std::string run_analysis(MODULE *mod, PARTS_CHOICE parts = PARTS_TABLE)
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
int shown(int voice, SCENE_PART part)
{
    for (const VOICE_PARTS &v : song_voice_parts)
        if (v.voice == voice)
            return v.notes ? (int)(100 * v.shown[part] / v.notes) : -1;
    return -1;
}

int channel_at(int pattern, int row, SCENE_PART part)
{
    const ROW_PARTS *r = row_parts(&song_parts, pattern, row);
    return r ? r->channel[part] : -2;
}

int kinds_at(int pattern, int row)
{
    const ROW_PARTS *r = row_parts(&song_parts, pattern, row);
    return r ? r->drum_kinds : -1;
}

enum { LOW = 1 << DRUM_LOW, MIDDLE = 1 << DRUM_MIDDLE, HIGH = 1 << DRUM_HIGH };

struct SHARE { int voice; SCENE_PART part; int percent; };
struct AT { int pattern, row; SCENE_PART part; int channel; };
struct KINDS { int row, kinds; };

}  // namespace

TEST(PartsByNote, EachTrapShowsEveryNoteOfItsPart)
{
    struct Case {
        const char *name;
        std::function<XW_MODULE()> make;
        std::vector<SHARE> shares;
        std::vector<AT> channels;
        std::vector<KINDS> kinds;
    };
    const Case cases[] = {
        {"a kit over three channels", kit_over_three_channels,
         {{KICK, PART_DRUMS, 100}, {SNARE, PART_DRUMS, 100}, {HAT, PART_DRUMS, 100}, {BASS, PART_BASS, 100},
          {LEAD, PART_MELODY, 100}, {LEAD, PART_DRUMS, 0}, {BASS, PART_DRUMS, 0}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 1}, {0, 2, PART_DRUMS, 2}, {0, 1, PART_DRUMS, NO_PART_CHANNEL}},
         {{0, LOW}, {4, MIDDLE}, {2, HIGH}, {1, 0}}},
        {"a bass line changing channel between patterns", bass_changing_channel,
         {{BASS, PART_BASS, 100}, {LEAD, PART_BASS, 0}, {LEAD, PART_MELODY, 100}, {BASS, PART_MELODY, 0}},
         {{0, 0, PART_BASS, 1}, {1, 0, PART_BASS, 3}, {0, 2, PART_MELODY, 2}, {1, 2, PART_MELODY, 1},
          {0, 2, PART_BASS, NO_PART_CHANNEL}},
         {}},
        {"a lead resting while a second voice takes the tune", lead_resting_while_another_takes_the_tune,
         {{LEAD, PART_MELODY, 100}, {SECOND_LEAD, PART_MELODY, 80}, {BASS, PART_MELODY, 0}},
         {{0, 30, PART_MELODY, 1}, {0, 9, PART_MELODY, NO_PART_CHANNEL}, {0, 32, PART_MELODY, 3},
          {0, 62, PART_MELODY, 3}, {0, 32, PART_BASS, 2}},
         {}},
        {"a pad whose low notes lie under the bass", pad_under_the_bass,
         {{BASS, PART_BASS, 100}, {PAD, PART_BASS, 0}, {PAD, PART_MELODY, 0}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 1}, {0, 16, PART_BASS, 1}, {0, 0, PART_MELODY, 2}},
         {}},
        {"a bass in power chords now and then", bass_in_power_chords,
         {{BASS, PART_BASS, 80}, {BASS, PART_MELODY, 0}, {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_BASS, 1}, {0, 4, PART_BASS, 1}},
         {}},
        {"a hat on every row", hat_on_every_row,
         {{HAT, PART_DRUMS, 100}, {KICK, PART_DRUMS, 100}, {SNARE, PART_DRUMS, 100}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 1}, {0, 5, PART_DRUMS, 2}},
         {{0, LOW | HIGH}, {4, MIDDLE | HIGH}, {5, HIGH}, {63, HIGH}}},
        {"a multi-sampled guitar playing the tune", guitar_of_many_samples,
         {{GUITAR, PART_MELODY, 100}, {GUITAR, PART_DRUMS, 0}, {BASS, PART_BASS, 100}, {KICK, PART_DRUMS, 100}},
         {{0, 2, PART_MELODY, 2}, {0, 6, PART_MELODY, 2}},
         {{2, 0}, {6, 0}}},
        {"a drum kit in one instrument", kit_in_one_instrument,
         {{KIT, PART_DRUMS, 100}, {KIT, PART_MELODY, 0}, {KIT, PART_BASS, 0}, {BASS, PART_BASS, 100},
          {LEAD, PART_MELODY, 100}},
         {{0, 0, PART_DRUMS, 0}, {0, 4, PART_DRUMS, 0}, {0, 2, PART_DRUMS, 1}, {0, 14, PART_DRUMS, 1}},
         {{0, LOW}, {4, MIDDLE}, {2, HIGH}, {14, MIDDLE}, {1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MODULE *mod = read_xm(c.make());
        if (!mod)
            continue;
        std::string report = run_analysis(mod);
        ASSERT_FALSE(song_parts.by_channel) << report;
        for (const SHARE &s : c.shares)
            EXPECT_EQ(shown(s.voice, s.part), s.percent) << "voice " << s.voice << " part " << s.part << "\n" << report;
        for (const AT &a : c.channels)
            EXPECT_EQ(channel_at(a.pattern, a.row, a.part), a.channel)
                << "pattern " << a.pattern << " row " << a.row << " part " << a.part;
        for (const KINDS &k : c.kinds)
            EXPECT_EQ(kinds_at(0, k.row), k.kinds) << "row " << k.row;
        module_free(mod);
    }
}

// A part's note lasts to the part's next note, or its own end: the lead's
// last note before its rest ends at the key off, the bass's at the pattern's
// end, a drum hit at the next hit on any channel.
TEST(PartsByNote, LengthsRunToThePartsNextNoteOrTheNotesEnd)
{
    MODULE *mod = read_xm(lead_resting_while_another_takes_the_tune());
    ASSERT_NE(mod, nullptr);
    run_analysis(mod);
    struct { int row; SCENE_PART part; int length; } cases[] = {
        {28, PART_MELODY, 2}, {30, PART_MELODY, 2}, {32, PART_MELODY, 2}, {60, PART_BASS, 4},
        {62, PART_MELODY, 2}, {0, PART_DRUMS, 4},
    };
    for (const auto &c : cases) {
        const ROW_PARTS *r = row_parts(&song_parts, 0, c.row);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->length[c.part], c.length) << "row " << c.row << " part " << c.part;
    }
    module_free(mod);
}

// The report keeps its lines, names the channel carrying most of each part
// and adds one line per voice with notes, after the channel lines.
TEST(PartsByNote, ReportNamesTheChannelsAndEachVoice)
{
    MODULE *mod = read_xm(bass_changing_channel());
    ASSERT_NE(mod, nullptr);
    std::string report = run_analysis(mod);
    for (const char *line : {"Bass channel: 1\n", "Drum channel: 0\n", "Melody channel: 1\n",
                             "Voice 1: drum, notes 32, shown as drums 100%, bass 0%, melody 0%, arpeggio 0%\n",
                             "Voice 4: pitched, notes 32, shown as drums 0%, bass 100%, melody 0%, arpeggio 0%\n",
                             "Voice 5: pitched, notes 64, shown as drums 0%, bass 0%, melody 100%, arpeggio 0%\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    EXPECT_EQ(report.find("Voice 2:"), std::string::npos) << "a voice without notes has no line\n" << report;
    EXPECT_LT(report.find("Channel 3 sound"), report.find("Voice 1:"));
    EXPECT_LT(report.find("Voice 5:"), report.find("END OF ANALYSIS"));
    module_free(mod);
}

// A four-channel MOD keeps its table and its report unless --parts sound
// asks for the parts note by note, which adds the voice lines.
TEST(PartsByNote, FourChannelModKeepsItsTableUnlessAskedForSound)
{
    MW_MODULE m;
    m.order = {0};
    m.patterns.resize(1);
    const SAMPLE_SOUND sounds[] = {kick(), snare(), saw(256, 16), square(16)};
    for (int i = 0; i < 4; i++) {
        m.samples[i].data = mw_8bit(sounds[i].frames);
        if (sounds[i].loop_end > sounds[i].loop_start)
            m.samples[i].loop_length = (int)sounds[i].frames.size() & ~1;
    }
    const char *bass[] = {"C-2", "G-2", "F-2", "A#1"};
    for (int row = 0; row < 64; row++) {
        m.patterns[0].cell[row][0] = row % 8 == 0 ? mw_cell("C-2", 1) : row % 8 == 4 ? mw_cell("C-2", 2) : MW_CELL{};
        m.patterns[0].cell[row][1] = row % 4 ? MW_CELL{} : mw_cell(bass[row / 4 % 4], 3);
        m.patterns[0].cell[row][2] = row % 2 ? MW_CELL{} : mw_cell(row % 4 ? "E-2" : "C-2", 4);
    }
    std::vector<unsigned char> bytes = mw_build(m);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    char reason[512] = "";
    MODULE *mod = module_read_stream(f, "four.mod", reason, sizeof reason);
    fclose(f);
    ASSERT_NE(mod, nullptr) << reason;
    std::string table = run_analysis(mod);
    EXPECT_TRUE(song_parts.by_channel);
    EXPECT_EQ(table.find("Voice "), std::string::npos) << table;
    EXPECT_EQ(table, run_analysis(mod, PARTS_TABLE));
    std::string sound = run_analysis(mod, PARTS_SOUND);
    EXPECT_FALSE(song_parts.by_channel);
    EXPECT_NE(sound.find("Voice 1: drum, notes 8, shown as drums 100%"), std::string::npos) << sound;
    EXPECT_NE(sound.find("Voice 3: pitched, notes 16, shown as drums 0%, bass 100%"), std::string::npos) << sound;
    // Every line of the table's report is still there, by its label (the
    // values may differ: the roles come from the sound).
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = table.substr(at, end - at);
        std::string label = "\n" + line.substr(0, line.find(':') + 1);
        EXPECT_NE(("\n" + sound).find(label), std::string::npos) << label;
    }
    module_free(mod);
}

// A drum's kind comes from its attack's spectrum at the rate a note plays it:
// the kick low, the snare in the middle, a bright hat high, and the same
// sample sounds lower or higher as the note moves it.
TEST(PartsByNote, DrumKindsBySoundAtTheRatePlayed)
{
    struct { const char *name; SAMPLE_SOUND sound; double rate; DRUM_KIND kind; } cases[] = {
        {"kick at 8363", kick(), 8363, DRUM_LOW},
        {"kick three octaves up", kick(), 8363 * 8, DRUM_MIDDLE},
        {"snare at 8363", snare(), 8363, DRUM_MIDDLE},
        {"snare at 16726", snare(), 16726, DRUM_MIDDLE},
        {"bright hat at 16726", bright_hat(), 16726, DRUM_HIGH},
        {"bright hat two octaves down", bright_hat(), 16726 / 4.0, DRUM_MIDDLE},
        {"noise at 44100", noise_burst(2000, 300), 44100, DRUM_HIGH},
    };
    for (const auto &c : cases) {
        VOICE_PROFILE p = voice_profile(&c.sound);
        EXPECT_EQ(drum_kind(&p, c.rate), c.kind)
            << c.name << ": below " << DRUM_LOW_HZ << " Hz " << voice_energy_below(&p, c.rate, DRUM_LOW_HZ)
            << ", centroid " << voice_centroid_hz(&p, c.rate) << " Hz";
    }
    VOICE_PROFILE none = voice_profile(nullptr);
    EXPECT_EQ(drum_kind(&none, 8363), DRUM_MIDDLE);
    EXPECT_EQ(drum_kind(nullptr, 8363), DRUM_MIDDLE);
    // The bands hold the whole energy: everything lies below half the rate.
    VOICE_PROFILE hat_profile = voice_profile(&cases[4].sound);
    EXPECT_NEAR(voice_energy_below(&hat_profile, 16726, 16726 / 2.0), 1.0, 1e-6);
    EXPECT_EQ(voice_energy_below(&hat_profile, 0, 200), 0);
}
