// The IT reader: how stored cells decode (the packing's memory of the last
// mask and values among them), the columns and instrument slots it gives,
// which broken files it refuses and why, one written module through the dump
// and the analysis, and the song positions against the ones the player reports for
// an order list with markers.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "itwriter.h"
#include "module/module.h"
#include "playback/song.h"
#include "written_module.h"
#include "analysed.h"

namespace {

ITW_SAMPLE tone(const char *name)
{
    ITW_SAMPLE s;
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

ITW_MODULE small_song()
{
    ITW_MODULE m;
    m.title = "it fixture";
    m.samples = {tone("lead"), tone("bass")};
    m.order = {0, 255};
    m.patterns.resize(1);
    return m;
}

std::string cell_text(const MODULE *mod, int p, int row, int channel)
{
    char text[CELL_TEXT_BYTES];
    module_format_cell(text, mod, module_cell(mod, p, row, channel));
    return text;
}

TEST(ReadIt, StoredCellsDecodeInTheTrackersNotation)
{
    struct Case {
        const char *what;
        ITW_CELL cell;
        const char *text;
        bool ends_note;
    } cases[] = {
        {"note, instrument, volume and effect", itw_cell("C-5", 1, 64, 1, 6), "C-5 01 064 A06", false},
        {"lowest note", itw_cell("C-0", 2), "C-0 02 ... ...", false},
        {"highest note", itw_cell("B-9", 2), "B-9 02 ... ...", false},
        {"note-off", {255, 0, -1, 0, 0}, "=== .. ... ...", true},
        {"note-cut", {254, 0, -1, 0, 0}, "^^^ .. ... ...", true},
        {"note-fade", {130, 0, -1, 0, 0}, "~~~ .. ... ...", true},
        {"volume column at its top (a vibrato depth)", {-1, 0, 212, 0, 0}, "--- .. 212 ...", false},
        {"pattern loop", {-1, 0, -1, 19, 0xB2}, "--- .. ... SB2", false},
        {"arpeggio", {-1, 0, -1, 10, 0x37}, "--- .. ... J37", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ITW_MODULE m = small_song();
        m.patterns[0].at(5, 2) = c.cell;
        std::string reason;
        MODULE *mod = read_bytes(itw_build(m), "cells.it", &reason);
        ASSERT_NE(mod, nullptr) << reason;
        EXPECT_EQ(cell_text(mod, 0, 5, 2), c.text);
        EXPECT_EQ(cell_ends_note(module_cell(mod, 0, 5, 2)), c.ends_note);
        module_free(mod);
    }
}

// Cells that repeat a channel's last mask, note, instrument, volume or effect
// are packed as "same as before": each must come back as written, on every
// channel and in patterns of any row count.
TEST(ReadIt, PackedCellsWithTheChannelsMemoryComeBackAsWritten)
{
    ITW_MODULE m = small_song();
    m.patterns = {ITW_PATTERN(1), ITW_PATTERN(37), ITW_PATTERN(256)};
    m.order = {0, 1, 2};
    unsigned seed = 7;
    auto next = [&seed](int n) { return (int)((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (ITW_PATTERN &p : m.patterns)
        for (int r = 0; r < p.rows; r++)
            for (int ch : {0, 1, 5, 63}) {
                if (next(3) == 0)
                    continue;
                ITW_CELL &c = p.at(r, ch);
                c.note = next(2) ? next(3) * 12 : -1;  // few values, so that they repeat
                c.instrument = next(2);
                c.volume = next(2) ? 64 : -1;
                c.effect = next(2) ? 19 : 0;
                c.param = c.effect ? 0x80 + next(2) : 0;  // S8x, a panning: SBx loops here would nest for ever
            }
    std::string reason;
    MODULE *mod = read_bytes(itw_build(m), "memory.it", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    ASSERT_EQ(mod->channels, 64);
    for (int p = 0; p < 3; p++) {
        ASSERT_EQ(module_pattern_rows(mod, p), m.patterns[p].rows);
        for (int r = 0; r < m.patterns[p].rows; r++)
            for (int ch : {0, 1, 5, 63}) {
                const ITW_CELL &w = m.patterns[p].at(r, ch);
                const CELL *c = module_cell(mod, p, r, ch);
                SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << ch);
                EXPECT_EQ(c->note, w.note < 0 ? NO_NOTE : w.note % 12);
                EXPECT_EQ(c->octave, w.note < 0 ? 0 : w.note / 12);
                EXPECT_EQ(c->instrument, w.instrument);
                EXPECT_EQ(c->volume, w.volume < 0 ? NO_VOLUME : w.volume);
                EXPECT_EQ(c->effect, w.effect);
                EXPECT_EQ(c->param, w.param);
            }
    }
    module_free(mod);
}

// The columns run to the highest channel any pattern writes to; instrument
// numbers name instruments when the file uses them, else samples.
TEST(ReadIt, ColumnsAndInstrumentSlotsComeFromWhatTheSongUses)
{
    struct Case {
        const char *what;
        int channel;
        std::vector<std::string> instruments;
        int channels, slots;
    } cases[] = {
        {"one channel, samples only", 0, {}, 1, 2},
        {"channel 10, three instruments", 9, {"i1", "i2", "i3"}, 10, 3},
        {"the last channel", 63, {"piano"}, 64, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ITW_MODULE m = small_song();
        m.instruments = c.instruments;
        m.patterns.resize(2);
        m.patterns[1].at(3, c.channel) = itw_cell("D-5", 1);
        std::string reason;
        MODULE *mod = read_bytes(itw_build(m), "columns.it", &reason);
        ASSERT_NE(mod, nullptr) << reason;
        EXPECT_EQ(mod->channels, c.channels);
        EXPECT_EQ(mod->instrument_slots, c.slots);
        EXPECT_EQ(mod->instrument_names, c.instruments);
        EXPECT_EQ(module_cell(mod, 1, 3, c.channel)->note, 2);
        module_free(mod);
    }
}

TEST(ReadIt, BrokenFilesAreRefusedWithTheirFault)
{
    ITW_MODULE song = small_song();
    song.patterns[0].at(3, 1) = itw_cell("C-5", 1, 20, 1, 3);
    const std::vector<unsigned char> good = itw_build(song);
    const size_t table = 192 + song.order.size();  // sample then pattern offsets
    const size_t pattern_at = good[table + 8] | good[table + 9] << 8;
    struct Case {
        const char *what;
        void (*spoil)(std::vector<unsigned char> *, size_t table, size_t pattern_at);
        const char *reason;
    } cases[] = {
        {"header cut short", [](std::vector<unsigned char> *b, size_t, size_t) { b->resize(100); },
         "is cut short in the IT header: it needs 192 bytes, it has 100"},
        {"offset table cut short", [](std::vector<unsigned char> *b, size_t t, size_t) { b->resize(t + 5); },
         "is cut short in the sample offsets"},
        {"too many orders", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[33] = 2; },
         "has 514 orders; an IT holds at most 256"},
        {"too many instruments", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[35] = 1; },
         "has 256 instruments; an IT holds at most 255"},
        {"too many samples", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[37] = 1; },
         "has 258 samples; an IT holds at most 255"},
        {"too many patterns", [](std::vector<unsigned char> *b, size_t, size_t) { (*b)[39] = 1; },
         "has 257 patterns; an IT holds at most 256"},
        {"sample outside the file", [](std::vector<unsigned char> *b, size_t t, size_t) { (*b)[t + 6] = 1; },
         "places sample 2 at byte 65"},
        {"pattern outside the file", [](std::vector<unsigned char> *b, size_t t, size_t) { (*b)[t + 11] = 1; },
         "places pattern 0 at byte 167"},
        {"no rows", [](std::vector<unsigned char> *b, size_t, size_t at) { (*b)[at + 2] = 0; },
         "pattern 0 has 0 rows; 1 to 256 can be shown"},
        {"too many rows", [](std::vector<unsigned char> *b, size_t, size_t at) { (*b)[at + 3] = 2; },
         "pattern 0 has 576 rows; 1 to 256 can be shown"},
        {"packed data longer than declared",
         [](std::vector<unsigned char> *b, size_t, size_t at) { (*b)[at] = 8; (*b)[at + 1] = 0; },
         "pattern 0's packed data runs past its 8 bytes at row 3"},
        {"file ends inside a pattern", [](std::vector<unsigned char> *b, size_t, size_t at) { b->resize(at + 20); },
         "is cut short in pattern 0: it needs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = good;
        c.spoil(&bytes, table, pattern_at);
        std::string reason;
        MODULE *mod = read_bytes(bytes, "broken.it", &reason);
        EXPECT_EQ(mod, nullptr);
        module_free(mod);
        EXPECT_NE(reason.find("Module file broken.it"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// Patterns of 32 and 100 rows, a pattern left out of the file and an order
// list with both markers: the dump shows them at their lengths; the analysis
// ends a note at its note-off.
TEST(ReadIt, AFixtureThroughTheDumpAndTheAnalysis)
{
    ITW_MODULE m = small_song();
    m.instruments = {"keys"};
    m.order = {1, 254, 0, 2, 255};
    m.patterns = {ITW_PATTERN(32), ITW_PATTERN(100), ITW_PATTERN(64)};
    m.patterns[2].stored = false;
    m.patterns[0].at(0, 0) = itw_cell("C-5", 1, 48, 1, 4);
    m.patterns[0].at(9, 0) = {255, 0, -1, 0, 0};
    m.patterns[1].at(99, 2) = itw_cell("G#3", 1);
    std::string reason;
    MODULE *mod = read_bytes(itw_build(m), "fixture.it", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    testing::internal::CaptureStdout();
    module_print_dump(mod);
    std::string dump = testing::internal::GetCapturedStdout();
    for (const char *line : {"Title: it fixture\n\nChannels: 3\nOrders: 5\nInstruments: 1\nSamples: 2\nPatterns: 3\n"
                             "Uses instruments: yes\nSpeed: 6\nTempo: 125\n",
                             "Instrument 1 text: keys\nSample 1 text: lead\nSample 2 text: bass\n",
                             "Pattern order:  1 +++  0  2 --- \n", "Number of patterns: 3\n",
                             "Pattern 0\nChannel 0\tChannel 1\tChannel 2\nC-5 01 048 A04\t--- .. ... ...\t",
                             "=== .. ... ...\t", "--- .. ... ...\tG#3 01 ... ...\t\nPattern 2\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nnot in\n" << dump.substr(0, 900);
    EXPECT_EQ(module_pattern_rows(mod, 0), 32);
    EXPECT_EQ(module_pattern_rows(mod, 1), 100);
    EXPECT_EQ(module_pattern_rows(mod, 2), 64);
    analyse(mod, "fixture.it", NULL);
    EXPECT_EQ(marked(mod, 0, 0, 0)->length, 9) << "the note lasts to its note-off";
    EXPECT_EQ(channel_stats.note_counts[NOTE_COUNT_TOTALS][2], 1u);
    module_free(mod);
}

// The player numbers positions by the stored order list, markers included:
// the positions it reports are the ones the record gives the same patterns, and
// it plays each stored pattern through the rows the record gives it.
TEST(ReadIt, PositionsAreTheOnesThePlayerReports)
{
    ITW_MODULE m = small_song();
    m.order = {254, 0, 254, 254, 1, 7, 255, 0};  // pattern 7 is not in the file
    m.patterns = {ITW_PATTERN(48), ITW_PATTERN(20)};
    m.speed = 1;
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < m.patterns[p].rows; r += 4)
            m.patterns[p].at(r, p) = itw_cell(p ? "E-5" : "C-4", 1 + p);
    std::string file = testing::TempDir() + "positions.it";  // not the working directory: nothing left behind
    const char *path = file.c_str();
    ASSERT_TRUE(mw_write_bytes(path, itw_build(m)));
    char reason[512];
    MODULE *mod = module_read(path, reason, sizeof reason);
    ASSERT_NE(mod, nullptr) << reason;
    SONG *song = song_open(mod, path, 44100, 2, reason, sizeof reason);
    ASSERT_NE(song, nullptr) << reason;
    std::set<int> seen;
    int most_rows[8] = {};
    int16_t sound[2 * 256];
    for (int k = 0; k < 600; k++) {
        song_render(song, sound, 256);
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
