// Roles chosen by how channels sound, on modules whose samples are
// synthesised: drums, bass and melody found where the written notes mislead
// (a bass tuned up and written high, a drum kit played through one
// instrument's keyboard, drums over two channels, MOD samples without
// tuning), the report's lines per channel, and the heard notes the picture
// draws. Files read back: test_roles_files.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "roles_fixture.h"
#include "sound_fixtures.h"

using namespace sound_fixtures;

namespace {

// One pattern of `rows` rows, played once.
MODULE song(MODULE_NOTATION notation, int channels, int rows = ROWS)
{
    MODULE mod;
    mod.notation = notation;
    mod.channels = channels;
    mod.song_length = 1;
    mod.order[0] = 0;
    mod.patterns.push_back({rows, 0});
    CELL empty = {NO_NOTE, 0, 0, NO_VOLUME, 0, 0, 0, 0};
    mod.cells.assign((size_t)rows * channels, empty);
    if (notation == NOTATION_MOD) {
        mod.middle_c = 24;
        mod.instrument_slots = 31;
    } else {
        mod.middle_c = 48;
        mod.octaves_above_mod = 2;
        mod.instrument_slots = 128;
    }
    return mod;
}

void put(MODULE *mod, int row, int ch, int note, int octave, int instrument)
{
    CELL *c = module_cell_to_write(mod, 0, row, ch);
    c->note = (unsigned char)note;
    c->octave = (unsigned char)octave;
    c->instrument = (unsigned char)instrument;
}

// Notes every `step` rows from `first`, cycling through `names` at `octave`;
// only the first names its instrument when `name_once` (the channel keeps it).
void line(MODULE *mod, int ch, int instrument, int octave, std::vector<int> names, int step, int first = 0,
          bool name_once = false)
{
    for (int row = first, i = 0; row < module_pattern_rows(mod, 0); row += step, i++)
        put(mod, row, ch, names[i % names.size()], octave, name_once && i ? 0 : instrument);
}

// Every instrument plays its own sample (instrument n, sample n - 1) at the note written.
void plain_keyboards(MODULE *mod)
{
    mod->keyboards.resize(mod->samples.size());
    for (size_t i = 0; i < mod->samples.size(); i++)
        for (int n = 0; n < KEYBOARD_NOTES; n++) {
            mod->keyboards[i].sample[n] = (short)i;
            mod->keyboards[i].note[n] = (unsigned char)n;
        }
}

// Samples 1-6: kick, snare, hat, bass (a saw of 128 frames: C-2 at 8363),
// lead (a square of 32 frames: middle C) and pad (saws of 64 frames: C-3).
void standard_samples(MODULE *mod)
{
    mod->samples = {kick(), snare(), hat(), saw(128), square(32), pad(64)};
}
enum { KICK = 1, SNARE, HAT, BASS, LEAD, PAD };

void lead_line(MODULE *mod, int ch, int octave) { line(mod, ch, LEAD, octave, {C, E, G, A, B, D, F, Gs}, 2); }

// Each voice on its own channel; the bass names its instrument once.
MODULE one_voice_a_channel()
{
    MODULE mod = song(NOTATION_XM, 6);
    standard_samples(&mod);
    plain_keyboards(&mod);
    lead_line(&mod, 0, 4);
    line(&mod, 1, KICK, 4, {C}, 8);
    line(&mod, 1, SNARE, 4, {C}, 8, 4);
    line(&mod, 2, HAT, 4, {C}, 2);
    line(&mod, 3, BASS, 4, {C, G, F, C}, 4, 0, true);
    line(&mod, 4, PAD, 4, {C, F}, 16);
    return mod;
}

// The bass sample is a saw of 1,024 frames tuned two octaves up and written
// at octave 6: by the written octave the highest channel, heard the lowest
// (C-3). The lead is written at octave 4, the pad at 5.
MODULE bass_tuned_up_written_high()
{
    MODULE mod = song(NOTATION_XM, 4);
    standard_samples(&mod);
    mod.samples[BASS - 1] = saw(1024, 8);
    mod.samples[BASS - 1].middle_c_rate = 8363 * 4;
    plain_keyboards(&mod);
    line(&mod, 0, BASS, 6, {C, C, G, As}, 4);
    lead_line(&mod, 1, 4);
    line(&mod, 2, PAD, 5, {C, F, G, C}, 8);
    line(&mod, 3, KICK, 4, {C}, 4);
    return mod;
}

// One instrument plays the kit through its keyboard (C kick, D snare, F#
// hat, A# hat again): its channel has the most note names, while the bass
// plays two and the pad one.
MODULE drum_kit_on_one_instrument()
{
    MODULE mod = song(NOTATION_XM, 4);
    standard_samples(&mod);
    plain_keyboards(&mod);
    INSTRUMENT_KEYBOARD &kit = mod.keyboards[KICK - 1];
    const struct { int note, sample; } keys[] = {{C, KICK}, {D, SNARE}, {Fs, HAT}, {As, HAT}};
    for (auto k : keys)
        kit.sample[4 * NOTE_NAMES + k.note] = (short)(k.sample - 1);
    line(&mod, 0, PAD, 4, {C}, 16);
    line(&mod, 1, BASS, 4, {C, G}, 4);
    line(&mod, 2, KICK, 4, {C, Fs, D, As, C, Fs, D, Fs}, 2);
    line(&mod, 3, LEAD, 4, {C, E, G}, 4);
    return mod;
}

// A kick on channel 0 and snare and hats on channel 1, in an eight-channel MOD.
MODULE drums_over_two_channels()
{
    MODULE mod = song(NOTATION_MOD, 8);
    standard_samples(&mod);
    line(&mod, 0, KICK, 2, {C}, 8);
    line(&mod, 1, HAT, 2, {C}, 2);
    line(&mod, 1, SNARE, 2, {C}, 8, 4);
    line(&mod, 2, BASS, 2, {C, Ds, G, As}, 4);
    lead_line(&mod, 3, 2);
    line(&mod, 4, PAD, 2, {C, F}, 16);
    return mod;
}

// Kick and snare on the beat rows on channel 2; on channel 1 a busier hat
// that plays only between the beats.
MODULE kick_and_snare_on_the_beat_hat_off_it()
{
    MODULE mod = song(NOTATION_XM, 5);
    standard_samples(&mod);
    plain_keyboards(&mod);
    lead_line(&mod, 0, 4);
    line(&mod, 1, HAT, 4, {C}, 2, 1);
    line(&mod, 2, KICK, 4, {C}, 8);
    line(&mod, 2, SNARE, 4, {C}, 8, 4);
    line(&mod, 3, BASS, 4, {C, G, F, C}, 4);
    line(&mod, 4, PAD, 4, {C, F}, 16);
    return mod;
}

// A six-channel MOD of the standard samples, all at the Amiga's rate with no
// tuning, the bass a saw of 256 frames.
MODULE untuned_mod()
{
    MODULE mod = song(NOTATION_MOD, 6);
    standard_samples(&mod);
    mod.samples[BASS - 1] = saw(256, 16);
    for (SAMPLE_SOUND &s : mod.samples)
        s.middle_c_rate = 8287;
    return mod;
}

// A six-channel MOD whose samples all play at the Amiga's rate with no
// tuning: the bass, a saw of 256 frames, written at octave 3; the lead, a
// square of 16 frames, written at octave 1. Heard, the bass is two octaves
// below the lead.
MODULE mod_samples_without_tuning()
{
    MODULE mod = untuned_mod();
    mod.samples[LEAD - 1] = square(16);
    mod.samples[LEAD - 1].middle_c_rate = 8287;
    line(&mod, 0, HAT, 2, {C}, 2);
    line(&mod, 1, LEAD, 1, {C, E, G, B, D, A}, 2);
    line(&mod, 2, BASS, 3, {C, G, F}, 4);
    line(&mod, 3, KICK, 2, {C}, 8);
    return mod;
}

// A six-channel MOD whose bass, a saw of 256 frames at the Amiga's rate,
// written at C-2, sounds at 32 Hz: an octave below the MOD's C-0. The pad
// (a saw of 64 frames) is written an octave lower, at C-1, and sounds two
// octaves above the bass.
MODULE mod_bass_heard_below_c0()
{
    MODULE mod = untuned_mod();
    line(&mod, 0, KICK, 2, {C}, 4);
    line(&mod, 1, PAD, 1, {C, F, G, C}, 8);
    line(&mod, 2, BASS, 2, {C, C, G, As}, 4);
    lead_line(&mod, 3, 2);
    return mod;
}

// A bass of long notes, one every 32 rows of a 256-row pattern, below
// strings playing every row and a lead every other row: it carries a line
// however busy the channels beside it.
MODULE bass_of_long_notes_beside_busy_strings()
{
    MODULE mod = song(NOTATION_XM, 4, 256);
    standard_samples(&mod);
    plain_keyboards(&mod);
    line(&mod, 0, PAD, 4, {C, E, G, C, F, A}, 1);
    lead_line(&mod, 1, 5);
    line(&mod, 2, BASS, 3, {C, F, G, C}, 32);
    line(&mod, 3, KICK, 4, {C}, 4);
    return mod;
}

}  // namespace

TEST(RolesBySound, FindEachPartWhereTheWrittenNotesMislead)
{
    struct Case { const char *name; std::function<MODULE()> make; int drum, bass, melody; };
    const Case cases[] = {
        {"one voice a channel, the bass naming its instrument once", one_voice_a_channel, 2, 3, 0},
        {"bass tuned two octaves up and written high", bass_tuned_up_written_high, 3, 0, 1},
        {"drum kit on one instrument's keyboard", drum_kit_on_one_instrument, 2, 1, 3},
        {"drums over two channels: the busier one", drums_over_two_channels, 1, 2, 3},
        {"MOD samples without tuning", mod_samples_without_tuning, 0, 2, 1},
        {"kick and snare on the beat, a busier hat off it", kick_and_snare_on_the_beat_hat_off_it, 2, 3, 0},
        {"MOD bass heard below C-0, a pad written lower", mod_bass_heard_below_c0, 0, 2, 3},
        {"a bass of long notes beside busy strings", bass_of_long_notes_beside_busy_strings, 3, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MODULE mod = c.make();
        std::string report = run_analysis(&mod);
        EXPECT_EQ(channel_roles.drum, c.drum) << report;
        EXPECT_EQ(channel_roles.bass, c.bass) << report;
        EXPECT_EQ(channel_roles.melody, c.melody) << report;
        const int roles[] = {channel_roles.drum, channel_roles.bass, channel_roles.melody, channel_roles.arpeggio};
        for (int i = 0; i < 4; i++)
            for (int j = i + 1; j < 4; j++)
                EXPECT_NE(roles[i], roles[j]) << "two roles on one channel while others are free\n" << report;
    }
}

// The written rules would have put the bass on the lead (the lowest written
// octave) and the drums on the pad (the fewest note names): the report says
// what the choice used instead.
TEST(RolesBySound, ReportTellsEachChannelsSound)
{
    MODULE mod = bass_tuned_up_written_high();
    std::string report = run_analysis(&mod);
    EXPECT_NE(report.find("Channel 0 sound: percussive 0%, median heard note G3, lower quartile C3, notes 16\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Channel 3 sound: percussive 100%, median heard note --, lower quartile --, notes 16\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Bass channel: 0\nDrum channel: 3\n"), std::string::npos) << report;
    EXPECT_LT(report.find("Channel 3 sound"), report.find("END OF ANALYSIS"));
    // Below C-0 the octave goes negative.
    MODULE low = mod_bass_heard_below_c0();
    report = run_analysis(&low);
    EXPECT_NE(report.find("Channel 2 sound: percussive 0%, median heard note G-1, lower quartile C-1, notes 16\n"),
              std::string::npos)
        << report;
}

// The picture draws the note heard: the bass written at octave 6 (MOD octave
// 4) sounds at C-3 (MOD octave 1).
TEST(RolesBySound, CellsKeepTheNoteHeardForThePicture)
{
    MODULE mod = bass_tuned_up_written_high();
    run_analysis(&mod);
    const CELL *bass = marked(&mod, 0, 0, 0), *lead = marked(&mod, 0, 2, 1);
    EXPECT_EQ(module_cell(&mod, 0, 0, 0)->heard_note, 0) << "the module's own cell is as the file has it";
    EXPECT_EQ(bass->heard_note, 1 + 36);
    EXPECT_EQ(module_picture_octave(&mod, bass), 1);
    EXPECT_EQ(module_picture_note(bass), C);
    EXPECT_EQ(module_picture_octave(&mod, lead), 2);  // written C-4 ... E-4 and heard there
    EXPECT_EQ(module_picture_note(lead), E);
    // A bass heard below C-0 is drawn by its note name at the lowest octave.
    MODULE low = mod_bass_heard_below_c0();
    run_analysis(&low);
    const CELL *heard_g = marked(&low, 0, 8, 2);
    EXPECT_EQ(module_picture_note(heard_g), G);
    EXPECT_EQ(module_picture_octave(&low, heard_g), 0);
    // Run again without sample data: nothing is heard, everything is drawn as written.
    mod.samples.clear();
    run_analysis(&mod);
    EXPECT_EQ(marked(&mod, 0, 0, 0)->heard_note, 0);
    EXPECT_EQ(module_picture_octave(&mod, marked(&mod, 0, 0, 0)), 4);
}

// A four-channel MOD keeps its table and its report, samples or not, and its
// cells are drawn as written.
TEST(RolesBySound, FourChannelModKeepsItsTable)
{
    MODULE mod = song(NOTATION_MOD, 4);
    standard_samples(&mod);
    line(&mod, 0, HAT, 2, {C}, 2);
    line(&mod, 1, LEAD, 1, {C, E, G, B, D, A}, 2);
    line(&mod, 2, BASS, 3, {C, G, F}, 4);
    line(&mod, 3, KICK, 2, {C, D, E, F, G}, 8);
    std::string with_samples = run_analysis(&mod);
    CHANNEL_ROLES roles = channel_roles;
    mod.samples.clear();
    std::string without = run_analysis(&mod);
    EXPECT_EQ(with_samples, without);
    // Field by field: the record's padding holds whatever its stack held.
    EXPECT_EQ(roles.bass, channel_roles.bass);
    EXPECT_EQ(roles.drum, channel_roles.drum);
    EXPECT_EQ(roles.arpeggio, channel_roles.arpeggio);
    EXPECT_EQ(roles.melody, channel_roles.melody);
    EXPECT_EQ(roles.most_notes, channel_roles.most_notes);
    EXPECT_EQ(roles.fewest_notes, channel_roles.fewest_notes);
    ASSERT_EQ(roles.status_channel_count, channel_roles.status_channel_count);
    for (int i = 0; i < roles.status_channel_count; i++)
        EXPECT_EQ(roles.status_channels[i], channel_roles.status_channels[i]);
    EXPECT_EQ(with_samples.find(" sound: "), std::string::npos);
    for (const CELL &c : mod.cells)
        EXPECT_EQ(c.heard_note, 0);
}
