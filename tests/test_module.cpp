// The MOD reader: decoding, which patterns are read, the format tags, refused
// files, and the bytes handed to the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mod_read_fixture.h"

namespace {

MW_MODULE song(std::vector<unsigned char> order, int patterns)
{
    MW_MODULE m;
    m.order = order;
    m.patterns.resize(patterns);
    for (int p = 0; p < patterns; p++)
        m.patterns[p].cell[1][2] = mw_cell("C-1", p + 1);  // marks which pattern is which
    return m;
}

}  // namespace

// Each entry sits in row r of a one-pattern module; the reader decodes the
// Amiga period into note and octave and keeps sample, effect and parameter.
TEST(Reader, DecodesNoteEntries)
{
    struct {
        MW_CELL entry;  // period, sample, effect, parameter as written
        int note, octave, sample, effect, param;
    } cases[] = {
        {{428, 17, 0xC, 0x40}, 0, 2, 17, 0xC, 0x40},
        {{0, 0, 0, 0}, NO_NOTE, 0, 0, 0, 0},       // empty
        {{0, 3, 0xA, 5}, NO_NOTE, 0, 3, 0xA, 5},   // effect without a note
        {{1712, 1, 0, 0}, 0, 0, 1, 0, 0},          // lowest note
        {{57, 15, 0, 15}, 11, 4, 15, 0, 15},       // highest note
        {{850, 2, 0, 0}, 0, 0, 2, 0, 0},           // not in the table
        {{0, 255, 0, 0}, NO_NOTE, 0, 255, 0, 0},   // sample numbers up to 255
    };
    MW_MODULE m = song({0}, 1);
    int n = (int)(sizeof cases / sizeof cases[0]);
    for (int r = 0; r < n; r++)
        m.patterns[0].cell[r][0] = cases[r].entry;
    READ_RESULT read = read_bytes(mw_build(m));
    ASSERT_NE(read.mod, nullptr) << read.error;
    for (int r = 0; r < n; r++) {
        SCOPED_TRACE("row " + std::to_string(r));
        const CELL *cell = module_cell(read.mod, 0, r, 0);
        EXPECT_EQ(cell->note, cases[r].note);
        EXPECT_EQ(cell->octave, cases[r].octave);
        EXPECT_EQ(cell->instrument, cases[r].sample);
        EXPECT_EQ(cell->effect, cases[r].effect);
        EXPECT_EQ(cell->param, cases[r].param);
        EXPECT_EQ(cell->volume, NO_VOLUME);
        EXPECT_EQ(cell->length, 0);
    }
    module_free(read.mod);
}

TEST(Reader, ReadsEveryPatternUpToTheHighestPlayed)
{
    struct {
        std::vector<unsigned char> order;
        int song_length;
        int patterns_in_file;
        int patterns_held;
    } cases[] = {
        {{0, 3, 1, 3}, 4, 4, 4},  // pattern 2 is read although never played
        {{0, 1, 9}, 2, 2, 2},     // entries past the song length play no part
        {{5}, 0, 1, 1},           // song length 0 still reads pattern 0
    };
    for (const auto &c : cases) {
        MW_MODULE m = song(c.order, c.patterns_in_file);
        m.song_length = c.song_length;
        READ_RESULT r = read_bytes(mw_build(m));
        ASSERT_NE(r.mod, nullptr) << r.error;
        EXPECT_EQ(r.mod->song_length, c.song_length);
        EXPECT_EQ((int)r.mod->patterns.size(), c.patterns_held);
        for (int p = 0; p < c.patterns_held; p++) {
            EXPECT_EQ(module_pattern_rows(r.mod, p), 64);
            EXPECT_EQ(module_cell(r.mod, p, 1, 2)->instrument, p + 1) << "pattern " << p;
        }
        EXPECT_EQ(r.mod->order[2], c.order.size() > 2 ? c.order[2] : 0);
        module_free(r.mod);
    }
}

TEST(Reader, KeepsHeaderBytesAsStored)
{
    MW_MODULE m = song({0}, 1);
    m.title = "twenty characters!!!";
    m.tag = "FLT4";
    m.restart = 0x7F;
    m.samples[4].name = "bass";
    READ_RESULT r = read_bytes(mw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    EXPECT_EQ(r.mod->title, "twenty characters!!!");
    EXPECT_EQ(r.mod->format_tag, "FLT4");
    EXPECT_EQ(r.mod->restart_position, 0x7F);
    ASSERT_EQ(r.mod->sample_names.size(), 31u);
    EXPECT_EQ(r.mod->sample_names[4], "bass");
    EXPECT_EQ(r.mod->channels, 4);
    module_free(r.mod);
}

// A tag announces the channels of every pattern. Counts past 32, or none,
// are refused, naming the count; so is a file with no known tag, which the
// player would read as a 15-sample module.
TEST(Reader, FormatTagsGiveTheChannelCount)
{
    struct Case {
        const char *tag;
        int channels;
    };
    const Case read_cases[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"TDZ4", 4}, {"N.T.", 4},
        {"1CHN", 1}, {"2CHN", 2}, {"6CHN", 6}, {"8CHN", 8}, {"9CHN", 9}, {"04CH", 4},
        {"10CH", 10}, {"16CN", 16}, {"32CN", 32}, {"32CH", 32}, {"TDZ1", 1}, {"TDZ3", 3},
        {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}, {"CD61", 6},
        {"FA04", 4}, {"FA06", 6}, {"FA08", 8}, {"FA02", 2},
    };
    for (const Case &c : read_cases) {
        SCOPED_TRACE(c.tag);
        MW_MODULE m = song({0}, 1);
        m.tag = std::string(c.tag, 4);
        m.channels = c.channels;
        READ_RESULT r = read_bytes(mw_build(m));
        ASSERT_NE(r.mod, nullptr) << r.error;
        EXPECT_EQ(r.mod->channels, c.channels);
        module_free(r.mod);
    }
    // Refused, naming the count the tag announces.
    const Case refused_cases[] = {{"0CHN", 0}, {"33CH", 33}, {"99CN", 99}, {"00CH", 0}};
    for (const Case &c : refused_cases) {
        SCOPED_TRACE(c.tag);
        MW_MODULE m = song({0}, 1);
        m.tag = std::string(c.tag, 4);
        READ_RESULT r = read_bytes(mw_build(m));
        EXPECT_EQ(r.mod, nullptr);
        std::string expected = "fixture.mod has " + std::to_string(c.channels) +
                               " channels; a module of 1 to 32 channels can be shown";
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
        module_free(r.mod);
    }
    struct Unknown {
        const char *tag, *shown;
    };
    const Unknown unknown_cases[] = {{"\0\0\0\0", "\\x00\\x00\\x00\\x00"}, {"ABCD", "ABCD"},
                                     {"xCHN", "xCHN"}, {"1xCH", "1xCH"}, {"TDZx", "TDZx"}, {"FA0x", "FA0x"},
                                     {"m.k.", "m.k."}, {"M.K\n", "M.K\\x0A"}};
    for (const Unknown &c : unknown_cases) {
        SCOPED_TRACE(c.shown);
        MW_MODULE m = song({0}, 1);
        m.tag = std::string(c.tag, 4);
        READ_RESULT r = read_bytes(mw_build(m));
        EXPECT_EQ(r.mod, nullptr);
        std::string expected = "fixture.mod has no known format tag (\"" + std::string(c.shown) + "\" at offset 1080)";
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
        module_free(r.mod);
    }
}

// Every channel's cell lands where it belongs: row by row and channel by
// channel, or for FLT8 as two four-channel halves that make one pattern,
// numbered by its first half in the order list.
TEST(Reader, PatternsOfManyChannels)
{
    struct Case {
        const char *tag;
        int channels;
    };
    for (Case c : {Case{"6CHN", 6}, Case{"8CHN", 8}, Case{"FLT8", 8}, Case{"32CH", 32}, Case{"2CHN", 2}}) {
        SCOPED_TRACE(c.tag);
        MW_MODULE m = song({1, 0}, 2);
        m.tag = c.tag;
        m.channels = c.channels;
        for (int p = 0; p < 2; p++)
            for (int ch = 0; ch < c.channels; ch++)
                m.patterns[p].cell[ch][ch] = mw_cell("C-1", 10 * p + ch + 1);
        m.patterns[1].cell[63][c.channels - 1] = mw_cell("B-3", 99);
        READ_RESULT r = read_bytes(mw_build(m));
        ASSERT_NE(r.mod, nullptr) << r.error;
        EXPECT_EQ(r.mod->order[0], 1);
        EXPECT_EQ(r.mod->order[1], 0);
        ASSERT_EQ((int)r.mod->patterns.size(), 2);
        for (int p = 0; p < 2; p++)
            for (int ch = 0; ch < c.channels; ch++) {
                EXPECT_EQ(module_cell(r.mod, p, ch, ch)->instrument, 10 * p + ch + 1) << p << "/" << ch;
                EXPECT_EQ(module_cell(r.mod, p, ch + 1, ch)->instrument, 0) << p << "/" << ch;
            }
        EXPECT_EQ(module_cell(r.mod, 1, 63, c.channels - 1)->instrument, 99);
        EXPECT_EQ(module_cell(r.mod, 1, 63, c.channels - 1)->note, 11);
        module_free(r.mod);
    }
}

// A pattern's cells walked by row and channel are the cells module_cell
// gives; a pattern not held, or one whose cells the module lacks, has none.
TEST(Reader, PatternCellsAreTheCellsByRowAndChannel)
{
    READ_RESULT r = read_bytes(mw_build(song({0, 1}, 2)));
    ASSERT_NE(r.mod, nullptr) << r.error;
    for (int p = 0; p < 2; p++) {
        const CELL *cells = module_pattern_cells(r.mod, p);
        ASSERT_NE(cells, nullptr) << p;
        for (int row = 0; row < module_pattern_rows(r.mod, p); row++)
            for (int ch = 0; ch < r.mod->channels; ch++)
                ASSERT_EQ(cells + row * r.mod->channels + ch, module_cell(r.mod, p, row, ch)) << p << "/" << row;
    }
    EXPECT_EQ(module_pattern_cells(r.mod, 2), nullptr);
    EXPECT_EQ(module_pattern_cells(r.mod, -1), nullptr);
    r.mod->cells.pop_back();  // the last pattern's last cell lost
    EXPECT_NE(module_pattern_cells(r.mod, 0), nullptr);
    EXPECT_EQ(module_pattern_cells(r.mod, 1), nullptr);
    module_free(r.mod);
}

// Each of these would be read past its end, or into patterns the record cannot hold.
TEST(Reader, RefusesFilesThatDoNotFit)
{
    MW_MODULE two = song({0, 1}, 2);
    std::vector<unsigned char> complete = mw_build(two);
    MW_MODULE long_song = song({0}, 1);
    long_song.song_length = 129;
    MW_MODULE big_pattern = song({0, 128}, 1);
    MW_MODULE eight = song({0, 1}, 2);
    eight.tag = "8CHN";
    eight.channels = 8;
    std::vector<unsigned char> eight_bytes = mw_build(eight);

    struct {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *message_part;
    } cases[] = {
        {"empty", {}, "too short"},
        {"1083 bytes", std::vector<unsigned char>(complete.begin(), complete.begin() + 1083), "too short"},
        {"cut inside the last pattern",
         std::vector<unsigned char>(complete.begin(), complete.begin() + 1084 + 1024 + 1000), "inside pattern 1"},
        {"eight channels cut inside the last pattern",
         std::vector<unsigned char>(eight_bytes.begin(), eight_bytes.begin() + 1084 + 2048 + 2047),
         "inside pattern 1: it needs 5180 bytes"},
        {"song length 129", mw_build(long_song), "song length of 129"},
        {"order entry 128", mw_build(big_pattern), "pattern 128"},
    };
    for (const auto &c : cases) {
        READ_RESULT r = read_bytes(c.bytes, "bad.mod");
        EXPECT_EQ(r.mod, nullptr) << c.what;
        EXPECT_NE(r.error.find("bad.mod"), std::string::npos) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << c.what << ": " << r.error;
    }

    char reason[512];
    EXPECT_EQ(module_read("/nonexistent/quorvela2.mod", reason, sizeof reason), nullptr);
    EXPECT_NE(std::string(reason).find("Cannot open module file /nonexistent/quorvela2.mod"), std::string::npos);

    // fopen succeeds on a directory; the read is what fails.
    EXPECT_EQ(module_read(testing::TempDir().c_str(), reason, sizeof reason), nullptr);
    EXPECT_NE(std::string(reason).find("Is a directory"), std::string::npos) << reason;
}

TEST(Reader, AcceptsTheLargestSongThatFits)
{
    std::vector<unsigned char> order(128);
    for (int i = 0; i < 128; i++)
        order[i] = (unsigned char)(127 - i);
    READ_RESULT r = read_bytes(mw_build(song(order, 128)));
    ASSERT_NE(r.mod, nullptr) << r.error;
    EXPECT_EQ(r.mod->song_length, 128);
    EXPECT_EQ((int)r.mod->patterns.size(), 128);
    EXPECT_EQ(module_cell(r.mod, 127, 1, 2)->instrument, 128);
    module_free(r.mod);
}

// The player places fewer tags than the reader: the bytes it is handed carry
// the equal tag it knows, and an FLT8 file its halves joined, so that it
// reads the very patterns the reader does.
TEST(PlayerImage, RewritesTagsThePlayerDoesNotPlace)
{
    struct Case {
        const char *tag, *placed;
        int channels;
    };
    for (Case c : {Case{"M.K.", "M.K.", 4}, Case{"CD61", "6CHN", 6}, Case{"FA04", "M.K.", 4},
                   Case{"FA06", "6CHN", 6}, Case{"FA08", "8CHN", 8}, Case{"FLT8", "8CHN", 8},
                   Case{"CD81", "CD81", 8}, Case{"FA02", "2CHN", 2}, Case{"05CH", "5CHN", 5},
                   Case{"12CN", "12CH", 12}, Case{"09CN", "9CHN", 9}, Case{"31CN", "31CH", 31},
                   Case{"32CN", "32CN", 32}, Case{"20CH", "20CH", 20}, Case{"TDZ3", "TDZ3", 3},
                   Case{"N.T.", "N.T.", 4}}) {
        SCOPED_TRACE(c.tag);
        MW_MODULE m = song({0, 2, 1}, 3);
        m.samples[0].data.assign(10, 7);  // sample data follows the patterns
        m.tag = c.tag;
        m.channels = c.channels;
        m.patterns[2].cell[5][c.channels - 1] = mw_cell("D-2", 3);
        std::string path = temp_path("image.mod");
        ASSERT_TRUE(mw_write(path.c_str(), m));
        char reason[512];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        ASSERT_NE(mod, nullptr) << reason;
        std::vector<unsigned char> image;
        ASSERT_TRUE(module_file_bytes(path.c_str(), &image, reason, sizeof reason)) << reason;
        module_player_bytes(mod, &image);
        module_free(mod);

        MW_MODULE expected = m;
        expected.tag = c.placed;
        EXPECT_EQ(image, mw_build(expected)) << "the same song, as the player places it";
        std::remove(path.c_str());
    }
}
