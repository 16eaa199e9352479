// What an XM read shows and plays: the dump, the analysis on an XM, and the
// positions the player plays against the record's patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "playback/song.h"
#include "xm_read_fixture.h"
#include "analysed.h"

// The whole dump of a small XM: header lines, names, order list and each
// pattern at its length in XM's notation, a key off as "===".
TEST(XmDump, ShowsAnXmExactly)
{
    XW_MODULE m = song({1, 0}, {2, 3}, 2);
    m.title = "dump\x1b";
    m.instruments[1].name = "lead";
    m.instruments[1].samples[0].name = "lead wave";
    m.patterns[0].at(0, 0) = xw_cell("C-4", 1, 0x40, 0xA, 0x0F);
    m.patterns[0].at(1, 1) = xw_cell("===", 0);
    m.patterns[1].at(2, 1) = xw_cell("A#7", 2, 0, 0, 0x37);
    READ_RESULT r = read_bytes(xw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    testing::internal::CaptureStdout();
    module_print_dump(r.mod);
    std::string out = testing::internal::GetCapturedStdout();
    module_free(r.mod);
    EXPECT_EQ(out, "Title: dump.\n\n"
                   "Tracker: xmwriter\n"
                   "Channels: 2\n"
                   "Patterns: 2\n"
                   "Instruments: 2\n"
                   "Samples: 2\n"
                   "Restart position: 0\n"
                   "Frequencies: linear\n"
                   "Speed: 6\n"
                   "Tempo: 125\n\n"
                   "Instrument 1 text: bass\n"
                   "Instrument 2 text: lead\n"
                   "Sample 1 text: bass\n"
                   "Sample 2 text: lead wave\n"
                   "\nPatterns played: 2\n"
                   "Pattern order:  1  0 \n\n"
                   "Number of patterns: 2\n"
                   "Pattern data:\n"
                   "Pattern 0\n"
                   "Channel 0\tChannel 1\n"
                   "C-4 01 40 A0F\t--- .. .. ...\t\n"
                   "--- .. .. ...\t=== .. .. ...\t\n"
                   "Pattern 1\n"
                   "Channel 0\tChannel 1\n"
                   "--- .. .. ...\t--- .. .. ...\t\n"
                   "--- .. .. ...\t--- .. .. ...\t\n"
                   "--- .. .. ...\tA#7 02 .. 037\t\n"
                   "\nEND OF MODULE DATA\n");
}

// The analysis on an XM: roles from octaves, note names, instruments and 0xy
// arpeggios, wherever the channels are; a key off ends a note's length.
TEST(XmAnalysis, RolesAndNoteLengths)
{
    XW_MODULE m = song({0, 1}, {32, 48}, 4);
    const char *melody[] = {"C-5", "D-5", "E-5", "G-5", "A-5", "C-6"};
    for (int p = 0; p < 2; p++) {
        XW_PATTERN &pat = m.patterns[p];
        for (int r = 0; r < pat.rows; r += 8) {
            pat.at(r, 3) = xw_cell(r % 16 ? "G-2" : "C-2", 1);             // bass: the lowest octave
            pat.at(r + 4, 0) = xw_cell("C-5", 2);                          // drum: one note name
            pat.at(r + 2, 1) = xw_cell("E-4", 1, 0, 0, 0x47);              // arpeggios
            pat.at(r + 6, 2) = xw_cell(melody[(r / 8) % 6], 2);            // melody
        }
    }
    m.patterns[0].at(5, 3) = xw_cell("===", 0);  // the bass note of row 0 ends at row 5
    READ_RESULT r = read_bytes(xw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    analyse(r.mod, "fixture.xm", nullptr);
    EXPECT_EQ(channel_roles.bass, 3);
    EXPECT_EQ(channel_roles.drum, 0);
    EXPECT_EQ(channel_roles.arpeggio, 1);
    EXPECT_EQ(channel_roles.melody, 2);
    EXPECT_EQ(marked(r.mod, 0, 0, 3)->length, 5);
    EXPECT_EQ(marked(r.mod, 0, 8, 3)->length, 8);
    EXPECT_EQ(marked(r.mod, 1, 46, 2)->length, 2);  // to the end of the 48-row pattern
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][3], 10u);
    EXPECT_EQ(channel_stats.distinct_instruments[3], 1u);
    // Drawn at the MOD heights of the note heard: the lead's tone (16 frames
    // a cycle at 8363 Hz) sounds an octave above its tuning, so XM's C-5 is
    // heard as C-6, a MOD's octave 4. Without sample data, as written: XM's
    // octave 5 is a MOD's 3.
    EXPECT_EQ(module_picture_octave(r.mod, marked(r.mod, 0, 4, 0)), 4);
    r.mod->samples.clear();
    analyse(r.mod, "fixture.xm", nullptr);
    EXPECT_EQ(module_picture_octave(r.mod, marked(r.mod, 0, 4, 0)), 3);
    module_free(r.mod);
}

namespace {

// The positions the player plays, in the order it plays them, over `seconds` of
// its render, each (order, row) once per visit.
std::vector<std::pair<int, int>> player_visits(const std::vector<unsigned char> &bytes, double seconds)
{
    std::vector<std::pair<int, int>> visits;
    std::string path = testing::TempDir() + "sivrel_player_visits.xm";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path;
        if (f)
            fclose(f);
        return visits;
    }
    fclose(f);
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    SONG *song = mod ? song_open(mod, path.c_str(), 44100, 1, reason, sizeof reason) : nullptr;
    module_free(mod);
    std::remove(path.c_str());
    if (!song) {
        ADD_FAILURE() << "the player cannot load the module: " << reason;
        return visits;
    }
    int16_t samples[64];
    for (long n = 0; n < (long)(seconds * 44100); n += 64) {
        song_render(song, samples, 64);
        PLAYER_REPORT report = song_report(song);
        std::pair<int, int> at = {report.order, report.row};
        if (visits.empty() || visits.back() != at)
            visits.push_back(at);
    }
    song_close(song);
    return visits;
}

}  // namespace

// The player's reported order is the song position the record's order list
// numbers, and it plays each position's pattern for the rows the record
// gives it: patterns of 1 to 256 rows and one held with no packed data.
// libopenmpt passes over a position naming a pattern the file lacks.
TEST(XmPositions, ThePlayerPlaysTheRecordsPatternsRowByRow)
{
    XW_MODULE m = song({0, 1, 2, 9, 3, 4, 1, 255, 0}, {5, 1, 200, 17, 30}, 3);
    m.speed = 1;  // a row a tick: every row is seen between two renders
    m.tempo = 255;
    for (XW_PATTERN &p : m.patterns)
        p.at(0, 0) = xw_cell("C-4", 1);
    m.patterns[4].packed_size = 0;
    std::vector<unsigned char> bytes = xw_build(m);
    READ_RESULT r = read_bytes(bytes);
    ASSERT_NE(r.mod, nullptr) << r.error;
    std::vector<std::pair<int, int>> expected;
    for (int position = 0; position < r.mod->song_length; position++) {
        int pattern = module_pattern_at(r.mod, position);
        if (pattern >= (int)r.mod->patterns.size())
            continue;
        for (int row = 0; row < module_pattern_rows(r.mod, pattern); row++)
            expected.push_back({position, row});
    }
    module_free(r.mod);
    std::vector<std::pair<int, int>> played = player_visits(bytes, 25);
    ASSERT_GE(played.size(), expected.size());
    for (size_t k = 0; k < expected.size(); k++)
        ASSERT_EQ(played[k], expected[k]) << "visit " << k;
}
