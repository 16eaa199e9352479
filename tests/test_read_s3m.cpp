// The S3M reader: how stored cells decode, which broken files it refuses and
// why, how packed rows are read, AdLib instruments, one written module through
// the dump and the analysis, and the song positions against the ones the
// player reports for an order list with markers.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/voice_profile.h"
#include "module/module.h"
#include "other_trackers.h"
#include "playback/song.h"
#include "s3mwriter.h"
#include "written_module.h"
#include "analysed.h"

namespace {

S3W_SAMPLE tone(const char *name)
{
    S3W_SAMPLE s;
    s.name = name;
    for (int i = 0; i < 64; i++)
        s.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / 32)));
    return s;
}

MODULE *read_bytes(const std::vector<unsigned char> &bytes, const char *name, std::string *reason)
{
    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    char text[512] = "";
    MODULE *mod = module_read_stream(f, name, text, sizeof text);
    fclose(f);
    *reason = text;
    return mod;
}

// One pattern, two samples, four channels.
S3W_MODULE small_song()
{
    S3W_MODULE m;
    m.title = "s3m fixture";
    m.samples = {tone("lead"), tone("bass")};
    m.order = {0};
    m.patterns.resize(1);
    return m;
}

TEST(ReadS3m, StoredCellsDecodeInTheTrackersNotation)
{
    struct Case {
        const char *what;
        S3W_CELL cell;
        const char *text;
    } cases[] = {
        {"note, instrument, volume and effect", s3w_cell("C-4", 1, 64, 1, 6), "C-4 01 64 A06"},
        {"sharp in the highest octave", s3w_cell("A#9", 2), "A#9 02 .. ..."},
        {"lowest octave", s3w_cell("C-0", 1), "C-0 01 .. ..."},
        {"note-cut", {254, 0, -1, 0, 0}, "^^^ .. .. ..."},
        {"volume alone", {255, 0, 0, 0, 0}, "--- .. 00 ..."},
        {"the loudest volume", {255, 0, 64, 0, 0}, "--- .. 64 ..."},
        {"panning, far left (ModPlug's volume column panning)", {255, 0, 128, 0, 0}, "--- .. p00 ..."},
        {"panning, centre", {255, 0, 160, 0, 0}, "--- .. p32 ..."},
        {"panning, far right", {255, 0, 192, 0, 0}, "--- .. p64 ..."},
        {"past the panning: its last two digits", {255, 0, 193, 0, 0}, "--- .. 93 ..."},
        {"effect alone (Jxy, an arpeggio)", {255, 0, -1, 10, 0x37}, "--- .. .. J37"},
        {"a note nibble past B counts on into the next octave", {0x4C, 1, -1, 0, 0}, "C-5 01 .. ..."},
        {"a note byte past B-9", {0xA0, 1, -1, 0, 0}, "--- 01 .. ..."},
        {"an effect past Z", {255, 0, -1, 27, 1}, "--- .. .. ?01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        S3W_MODULE m = small_song();
        m.patterns[0].cell[5][2] = c.cell;
        std::string reason;
        MODULE *mod = read_bytes(s3w_build(m), "cells.s3m", &reason);
        ASSERT_NE(mod, nullptr) << reason;
        char text[CELL_TEXT_BYTES];
        module_format_cell(text, mod, module_cell(mod, 0, 5, 2));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(cell_ends_note(module_cell(mod, 0, 5, 2)), c.cell.note == 254);
        module_free(mod);
    }
}

// Disabled slots take no column: the enabled ones are numbered from 0 in slot
// order, and what a disabled slot holds is not shown.
TEST(ReadS3m, EnabledChannelSlotsBecomeTheColumns)
{
    S3W_MODULE m = small_song();
    m.enable_channels(0);
    m.channel_settings[0] = 0;
    m.channel_settings[3] = 8;
    m.channel_settings[9] = 1;
    m.patterns[0].cell[0][0] = s3w_cell("C-4", 1);
    m.patterns[0].cell[0][3] = s3w_cell("D-4", 1);
    m.patterns[0].cell[0][9] = s3w_cell("E-4", 1);
    m.patterns[0].cell[0][4] = s3w_cell("F-4", 1);  // disabled
    std::string reason;
    MODULE *mod = read_bytes(s3w_build(m), "slots.s3m", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    ASSERT_EQ(mod->channels, 3);
    const int expected[] = {0, 2, 4};  // C, D, E
    for (int ch = 0; ch < 3; ch++)
        EXPECT_EQ(module_cell(mod, 0, 0, ch)->note, expected[ch]) << "channel " << ch;
    module_free(mod);
}

TEST(ReadS3m, BrokenFilesAreRefusedWithTheirFault)
{
    S3W_MODULE song = small_song();
    song.patterns[0].cell[3][1] = s3w_cell("C-4", 1, 20, 1, 3);
    const std::vector<unsigned char> good = s3w_build(song);
    const size_t pointers = 96 + song.order.size();  // instrument then pattern parapointers
    const size_t pattern_at = (size_t)(good[pointers + 4] | good[pointers + 5] << 8) * 16;
    struct Case {
        const char *what;
        void (*spoil)(std::vector<unsigned char> *, size_t pointers, size_t pattern_at);
        const char *reason;
    } cases[] = {
        {"header cut short", [](std::vector<unsigned char> *b, size_t, size_t) { b->resize(80); },
         "is cut short in the S3M header: it needs 96 bytes, it has 80"},
        {"parapointer table cut short", [](std::vector<unsigned char> *b, size_t p, size_t) { b->resize(p + 3); },
         "is cut short in the instrument parapointers"},
        {"too many orders", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[32] = 1; (*b)[33] = 2; },
         "has 513 orders; an S3M holds at most 256"},
        {"too many patterns", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[37] = 1; },
         "has 257 patterns; an S3M holds at most 256"},
        {"too many instruments", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[35] = 1; },
         "has 258 instruments; an S3M holds at most 255"},
        {"instrument outside the file",
         [](std::vector<unsigned char> *b, size_t p, size_t) { (*b)[p] = 0xFF; (*b)[p + 1] = 0xFF; },
         "places instrument 1 at byte 1048560, past its end"},
        {"a sample longer than the file (4 GiB, which the player would set aside)",
         [](std::vector<unsigned char> *b, size_t p, size_t) {
             size_t at = (size_t)((*b)[p] | (*b)[p + 1] << 8) * 16;
             (*b)[at + 0x10] = (*b)[at + 0x11] = (*b)[at + 0x12] = (*b)[at + 0x13] = 0xFF;
         },
         "sample 1 is 4294967295 bytes long, more than the file's"},
        // The player takes a header of any type but 0 that bears the sample
        // mark for a sample's (found by fuzzing: 16 GiB set aside).
        {"a header of type 13 with the sample mark, longer than the file",
         [](std::vector<unsigned char> *b, size_t p, size_t) {
             size_t at = (size_t)((*b)[p] | (*b)[p + 1] << 8) * 16;
             (*b)[at] = 13;
             (*b)[at + 0x10] = 0xC8, (*b)[at + 0x11] = 0x00, (*b)[at + 0x12] = 0x00, (*b)[at + 0x13] = 0xFC;
         },
         "sample 1 is 4227858632 bytes long, more than the file's"},
        {"pattern outside the file",
         [](std::vector<unsigned char> *b, size_t p, size_t) { (*b)[p + 4] = 0xFF; (*b)[p + 5] = 0x7F; },
         "places pattern 0 at byte 524272, past its end"},
        {"file ends inside a pattern's length word",
         [](std::vector<unsigned char> *b, size_t, size_t at) { b->resize(at + 1); },
         "is cut short in pattern 0: it needs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = good;
        c.spoil(&bytes, pointers, pattern_at);
        std::string reason;
        MODULE *mod = read_bytes(bytes, "broken.s3m", &reason);
        EXPECT_EQ(mod, nullptr);
        module_free(mod);
        EXPECT_NE(reason.find("Module file broken.s3m"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// The packed rows are read until the 64th ends, whatever the length word
// before them says (trackers write it wrong); a file that ends first keeps
// the rows it holds, and an entry cut short by the end is not read.
TEST(ReadS3m, PackedRowsAreReadToTheirEndNotToTheirLengthWord)
{
    S3W_MODULE song = small_song();
    song.patterns[0].cell[3][1] = s3w_cell("C-4", 1, 20, 1, 3);
    song.patterns[0].cell[40][2] = s3w_cell("D-5", 2);
    const std::vector<unsigned char> good = s3w_build(song);
    const size_t pointers = 96 + song.order.size();
    const size_t at = (size_t)(good[pointers + 4] | good[pointers + 5] << 8) * 16;
    const size_t row_3_entry = at + 2 + 3;  // rows 0-2 are a zero byte each
    struct Case {
        const char *what;
        void (*spoil)(std::vector<unsigned char> *, size_t at, size_t entry);
        const char *row_3, *row_40;
    } cases[] = {
        {"as written", [](std::vector<unsigned char> *, size_t, size_t) {}, "C-4 01 20 A03", "D-5 02 .. ..."},
        {"a length word of 10",
         [](std::vector<unsigned char> *b, size_t at, size_t) { (*b)[at] = 10, (*b)[at + 1] = 0; }, "C-4 01 20 A03",
         "D-5 02 .. ..."},
        {"a length word of 0", [](std::vector<unsigned char> *b, size_t at, size_t) { (*b)[at] = (*b)[at + 1] = 0; },
         "C-4 01 20 A03", "D-5 02 .. ..."},
        {"the file ends after row 3", [](std::vector<unsigned char> *b, size_t, size_t e) { b->resize(e + 7); },
         "C-4 01 20 A03", "--- .. .. ..."},
        {"the file ends inside row 3's entry", [](std::vector<unsigned char> *b, size_t, size_t e) { b->resize(e + 4); },
         "--- .. .. ...", "--- .. .. ..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = good;
        c.spoil(&bytes, at, row_3_entry);
        std::string reason;
        MODULE *mod = read_bytes(bytes, "rows.s3m", &reason);
        ASSERT_NE(mod, nullptr) << reason;
        char text[CELL_TEXT_BYTES];
        module_format_cell(text, mod, module_cell(mod, 0, 3, 1));
        EXPECT_STREQ(text, c.row_3);
        module_format_cell(text, mod, module_cell(mod, 0, 40, 2));
        EXPECT_STREQ(text, c.row_40);
        module_free(mod);
    }
}

// A row that names a channel twice (patterns that run on into the next one's
// bytes do): the second entry sets only the fields it carries.
TEST(ReadS3m, ASecondEntryForAChannelSetsOnlyItsFields)
{
    S3W_MODULE song = small_song();
    std::vector<unsigned char> bytes = s3w_build(song);
    const size_t pointers = 96 + song.order.size();
    const size_t at = (size_t)(bytes[pointers + 4] | bytes[pointers + 5] << 8) * 16;
    // Row 0: channel 1 with note, instrument and volume, then with a note and an effect.
    const unsigned char row[] = {0x61, 0x40, 1, 33, 0xA1, 0x52, 2, 4, 6};
    bytes.insert(bytes.begin() + (long)at + 2, row, row + sizeof row);
    std::string reason;
    MODULE *mod = read_bytes(bytes, "twice.s3m", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    char text[CELL_TEXT_BYTES];
    module_format_cell(text, mod, module_cell(mod, 0, 0, 1));
    EXPECT_STREQ(text, "D-5 02 33 D06");
    module_free(mod);
}

// Instruments of types 2-7 are AdLib instruments: voices without data that
// the dump names by their type, and the analysis takes as pitched (a melody
// instrument) or as drums (the five percussion types), low, middle or high.
TEST(ReadS3m, AdlibInstrumentsAreVoicesWithoutData)
{
    std::string reason;
    MODULE *mod = read_bytes(s3w_build(adlib_song()), "adlib.s3m", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    struct Case {
        int sample;
        const char *kind;
        SYNTHESISED_VOICE voice;
    } cases[] = {
        {0, "", NOT_SYNTHESISED},
        {1, "AdLib melody", SYNTHESISED_PITCHED},
        {2, "AdLib bass drum", SYNTHESISED_DRUM_LOW},
        {3, "AdLib snare", SYNTHESISED_DRUM_MIDDLE},
        {4, "AdLib tom", SYNTHESISED_DRUM_MIDDLE},
        {5, "AdLib cymbal", SYNTHESISED_DRUM_HIGH},
        {6, "AdLib hi-hat", SYNTHESISED_DRUM_HIGH},
    };
    ASSERT_EQ(mod->samples.size(), 7u);
    std::vector<VOICE_PROFILE> profiles = voice_profiles(mod);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const SAMPLE_SOUND &s = mod->samples[(size_t)c.sample];
        EXPECT_EQ(s.synthesised, c.voice);
        EXPECT_EQ(c.sample < (int)mod->sample_kinds.size() ? mod->sample_kinds[(size_t)c.sample] : "", c.kind);
        EXPECT_TRUE(s.readable);
        EXPECT_EQ(s.frames.empty(), c.voice != NOT_SYNTHESISED);
        if (c.voice != NOT_SYNTHESISED) {
            EXPECT_EQ(s.volume, 60);
            EXPECT_TRUE(profiles[(size_t)c.sample].known);
            EXPECT_EQ(voice_is_drum(&profiles[(size_t)c.sample], 1), c.voice != SYNTHESISED_PITCHED);
            EXPECT_EQ(voice_is_drum(&profiles[(size_t)c.sample], 8), c.voice != SYNTHESISED_PITCHED);
        }
        DRUM_KIND kind = c.voice == SYNTHESISED_DRUM_LOW    ? DRUM_LOW
                         : c.voice == SYNTHESISED_DRUM_HIGH ? DRUM_HIGH
                                                            : DRUM_MIDDLE;
        for (double rate : {2000.0, 8363.0, 44100.0}) {
            if (c.voice >= SYNTHESISED_DRUM_LOW) {
                EXPECT_EQ(drum_kind(&profiles[(size_t)c.sample], rate), kind) << "at " << rate << " frames a second";
            }
        }
    }
    testing::internal::CaptureStdout();
    module_print_dump(mod);
    std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("Sample 1 text: sampled\nSample 2 text: organ\nSample 2 kind: AdLib melody\n"
                        "Sample 3 text: kick\nSample 3 kind: AdLib bass drum\n"),
              std::string::npos)
        << dump.substr(0, 600);
    analyse(mod, "adlib.s3m", NULL);
    EXPECT_TRUE(channel_sound.profiled);
    EXPECT_EQ(channel_sound.percussive_notes[1], 32u) << "every note of channel 1 plays an AdLib drum";
    EXPECT_EQ(channel_sound.percussive_notes[2], 0u) << "channel 2 plays the AdLib melody instrument";
    EXPECT_EQ(channel_sound.pitched_notes[2], 32u);
    EXPECT_EQ(channel_roles.drum, 1);
    module_free(mod);
}

// Two patterns, a third not stored, and an order list with both markers: the
// dump shows the header, the names, the markers and the cells; the analysis
// ends a note at its cut.
TEST(ReadS3m, AFixtureThroughTheDumpAndTheAnalysis)
{
    S3W_MODULE m = small_song();
    m.order = {1, 254, 0, 2, 255};
    m.patterns.resize(3);
    m.patterns[2].stored = false;
    m.speed = 4;
    m.patterns[0].cell[0][0] = s3w_cell("C-5", 1, 48, 1, 4);
    m.patterns[0].cell[6][0] = {254, 0, -1, 0, 0};
    m.patterns[1].cell[2][3] = s3w_cell("G#3", 2);
    m.patterns[1].cell[2][2] = {255, 0, -1, 10, 0x47};
    std::vector<unsigned char> bytes = s3w_build(m);
    std::string reason;
    MODULE *mod = read_bytes(bytes, "fixture.s3m", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    testing::internal::CaptureStdout();
    module_print_dump(mod);
    std::string dump = testing::internal::GetCapturedStdout();
    for (const char *line : {"Title: s3m fixture\n\nChannels: 4\nOrders: 5\nInstruments: 2\nPatterns: 3\nSpeed: 4\n",
                             "Sample 1 text: lead\nSample 2 text: bass\n", "Pattern order:  1 +++  0  2 --- \n",
                             "Number of patterns: 3\n",
                             "Pattern 0\nChannel 0\tChannel 1\tChannel 2\tChannel 3\n"
                             "C-5 01 48 A04\t--- .. .. ...\t--- .. .. ...\t--- .. .. ...\t\n",
                             "^^^ .. .. ...\t--- .. .. ...", "--- .. .. J47\tG#3 02 .. ...\t\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nnot in\n" << dump.substr(0, 800);
    EXPECT_EQ(module_pattern_at(mod, 1), -1);
    EXPECT_EQ(module_pattern_at(mod, 2), 0);
    EXPECT_EQ(module_pattern_rows(mod, 2), 64);
    EXPECT_NE(dump.find("Pattern 2\n"), std::string::npos);
    analyse(mod, "fixture.s3m", NULL);
    EXPECT_EQ(marked(mod, 0, 0, 0)->length, 6) << "the note lasts to its cut";
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][3], 1u);
    EXPECT_EQ(channel_stats.arpeggio_cells[2], 1u);
    module_free(mod);
}

// The player numbers positions by the stored order list, markers included:
// the positions it reports are the ones the record gives the same patterns.
TEST(ReadS3m, PositionsAreTheOnesThePlayerReports)
{
    S3W_MODULE m = small_song();
    m.order = {254, 0, 254, 254, 1, 7, 255, 0};  // pattern 7 is not in the file
    m.patterns.resize(2);
    m.speed = 1;
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < S3W_ROWS; r += 4)
            m.patterns[p].cell[r][p] = s3w_cell(p ? "E-5" : "C-4", 1 + p);
    std::string file = testing::TempDir() + "positions.s3m";  // not the working directory: nothing left behind
    const char *path = file.c_str();
    ASSERT_TRUE(mw_write_bytes(path, s3w_build(m)));
    char reason[512];
    MODULE *mod = module_read(path, reason, sizeof reason);
    ASSERT_NE(mod, nullptr) << reason;
    SONG *song = song_open(mod, path, 44100, 2, reason, sizeof reason);
    ASSERT_NE(song, nullptr) << reason;
    std::set<int> seen;
    int most_rows[8] = {};
    int16_t sound[2 * 512];
    for (int k = 0; k < 400; k++) {
        song_render(song, sound, 512);
        int order = song_report(song).order, row = song_report(song).row;
        seen.insert(order);
        if (order >= 0 && order < 8 && row + 1 > most_rows[order])
            most_rows[order] = row + 1;
    }
    // libopenmpt passes over position 5, which names a pattern the file lacks.
    EXPECT_EQ(seen, (std::set<int>{1, 4}));
    for (int order : seen) {
        int pattern = module_pattern_at(mod, order);
        EXPECT_EQ(pattern, order == 1 ? 0 : 1);
        EXPECT_EQ(most_rows[order], module_pattern_rows(mod, pattern));
    }
    song_close(song);
    module_free(mod);
    std::remove(path);
}

}  // namespace
