// The parts chosen note by note beyond the traps: each part's note lengths,
// the report's voice lines, the four-channel MOD that keeps its table unless
// asked, and the kinds of drum by sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modwriter.h"
#include "parts_songs.h"

using namespace parts_fixture;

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
