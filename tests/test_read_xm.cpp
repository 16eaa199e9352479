// The XM reader: packed cells decoded, patterns at their own lengths, names
// and header facts, and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xm_read_fixture.h"


// Each cell sits in its own row of a one-channel pattern; the reader unpacks
// full and packed cells alike, turns note bytes into name and octave, 97 into
// a key off, and keeps instrument, volume column, effect and parameter.
TEST(XmReader, DecodesPackedCells)
{
    struct Case {
        XW_CELL cell;  // note byte, instrument, volume column, effect, parameter as written
        int note, octave, instrument, volume, effect, param;
    };
    const Case cases[] = {
        {{49, 1, 0x40, 0xA, 0x0F}, 0, 4, 1, 0x40, 0xA, 0x0F},  // every field: written unpacked
        {{0, 0, 0, 0, 0}, NO_NOTE, 0, 0, NO_VOLUME, 0, 0},      // empty: a bare mask byte
        {{1, 0, 0, 0, 0}, 0, 0, 0, NO_VOLUME, 0, 0},            // C-0, the lowest note
        {{96, 128, 0, 0, 0}, 11, 7, 128, NO_VOLUME, 0, 0},      // B-7, the highest; instrument 128
        {{97, 0, 0, 0, 0}, NOTE_OFF, 0, 0, NO_VOLUME, 0, 0},    // key off
        {{98, 0, 0, 0, 0}, NO_NOTE, 0, 0, NO_VOLUME, 0, 0},     // past the key off: no note
        {{26, 3, 0, 0, 0x37}, 1, 2, 3, NO_VOLUME, 0, 0x37},     // C#2 with an arpeggio
        {{0, 0, 0x10, 35, 0xFF}, NO_NOTE, 0, 0, 0x10, 35, 0xFF},  // volume 0, effect Z
        {{0, 0, 0xC8, 0, 0}, NO_NOTE, 0, 0, 0xC8, 0, 0},        // a panning command in the volume column
        {{0, 0, 0xFF, 0, 0}, NO_NOTE, 0, 0, 0xFF, 0, 0},        // tone portamento at speed F: no empty column
        {{0, 0, 0, 0xF, 0}, NO_NOTE, 0, 0, NO_VOLUME, 0xF, 0},  // an effect with parameter 0
    };
    int n = (int)(sizeof cases / sizeof cases[0]);
    XW_MODULE m = song({0}, {n}, 1);
    for (int r = 0; r < n; r++)
        m.patterns[0].at(r, 0) = cases[r].cell;
    READ_RESULT read = read_bytes(xw_build(m));
    ASSERT_NE(read.mod, nullptr) << read.error;
    for (int r = 0; r < n; r++) {
        SCOPED_TRACE("row " + std::to_string(r));
        const CELL *cell = module_cell(read.mod, 0, r, 0);
        EXPECT_EQ(cell->note, cases[r].note);
        EXPECT_EQ(cell->octave, cases[r].octave);
        EXPECT_EQ(cell->instrument, cases[r].instrument);
        EXPECT_EQ(cell->volume, cases[r].volume);
        EXPECT_EQ(cell->effect, cases[r].effect);
        EXPECT_EQ(cell->param, cases[r].param);
    }
    module_free(read.mod);
}

// Patterns keep their own row counts; cells land in their row and channel;
// packed data that stops early leaves the rest of the pattern empty; a
// pattern the order list names but the file lacks counts 64 rows.
TEST(XmReader, PatternsAtTheirOwnLengths)
{
    XW_MODULE m = song({2, 0, 1, 5}, {1, 256, 33}, 6);
    m.patterns[0].at(0, 5) = xw_cell("C-1", 1);
    m.patterns[1].at(255, 0) = xw_cell("B-7", 2);
    m.patterns[1].at(128, 3) = xw_cell("===", 0);
    m.patterns[2].at(32, 2) = xw_cell("F#3", 1, 0x30);
    XW_PATTERN cut = xw_pattern(16, 6);
    cut.packed = {0x81, 13, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 25};  // row 0 channel 0, row 1 channel 0
    m.patterns.push_back(cut);
    XW_PATTERN empty = xw_pattern(20, 6);
    empty.packed_size = 0;  // nothing stored but the row count
    m.patterns.push_back(empty);
    READ_RESULT r = read_bytes(xw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    ASSERT_EQ(r.mod->patterns.size(), 5u);
    const int rows[] = {1, 256, 33, 16, 20};
    for (int p = 0; p < 5; p++)
        EXPECT_EQ(module_pattern_rows(r.mod, p), rows[p]) << "pattern " << p;
    EXPECT_EQ(module_pattern_rows(r.mod, 5), 64);
    EXPECT_EQ(module_cell(r.mod, 0, 0, 5)->instrument, 1);
    EXPECT_EQ(module_cell(r.mod, 1, 255, 0)->octave, 7);
    EXPECT_EQ(module_cell(r.mod, 1, 128, 3)->note, NOTE_OFF);
    EXPECT_EQ(module_cell(r.mod, 2, 32, 2)->volume, 0x30);
    EXPECT_EQ(module_cell(r.mod, 2, 32, 3)->volume, NO_VOLUME);
    EXPECT_EQ(module_cell(r.mod, 3, 0, 0)->octave, 1);
    EXPECT_EQ(module_cell(r.mod, 3, 1, 0)->octave, 2);
    EXPECT_EQ(module_cell(r.mod, 3, 2, 0)->note, NO_NOTE);
    EXPECT_EQ(module_cell(r.mod, 4, 19, 5)->note, NO_NOTE);
    EXPECT_EQ(r.mod->order[3], 5);
    module_free(r.mod);
}

// The header's fields, the names of instruments and of their samples, and
// sample data stepped over by the sizes the headers declare, however large.
TEST(XmReader, KeepsHeaderAndNamesAsStored)
{
    XW_MODULE m = song({1, 0, 1}, {64, 64}, 8);
    m.title = "twenty characters!!!";
    m.tracker = "FastTracker v2.00";
    m.restart = 2;
    m.speed = 3;
    m.tempo = 140;
    m.linear = false;
    m.instruments[0].header_size = 300;  // longer than its fields
    m.instruments[0].sample_header_size = 44;
    XW_SAMPLE second = m.instruments[0].samples[0];
    second.name = "bass 2";
    second.data.assign(1001, 5);
    m.instruments[0].samples.push_back(second);
    XW_INSTRUMENT silent;
    silent.name = "no samples";
    m.instruments.insert(m.instruments.begin() + 1, silent);
    READ_RESULT r = read_bytes(xw_build(m));
    ASSERT_NE(r.mod, nullptr) << r.error;
    EXPECT_EQ(r.mod->notation, NOTATION_XM);
    EXPECT_EQ(r.mod->title, "twenty characters!!!");
    EXPECT_EQ(r.mod->channels, 8);
    EXPECT_EQ(r.mod->song_length, 3);
    EXPECT_EQ(r.mod->order[0], 1);
    EXPECT_EQ(r.mod->order[2], 1);
    EXPECT_EQ(r.mod->restart_position, 2);
    EXPECT_FALSE(r.mod->order_has_markers);
    EXPECT_EQ(r.mod->instrument_slots, 3);
    EXPECT_EQ(r.mod->octaves_above_mod, 2);
    EXPECT_EQ(r.mod->names_numbered_from, 1);
    EXPECT_EQ(r.mod->instrument_names, (std::vector<std::string>{"bass", "no samples", "lead"}));
    EXPECT_EQ(r.mod->sample_names, (std::vector<std::string>{"bass", "bass 2", "lead"}));
    EXPECT_EQ(r.mod->header_lines,
              (std::vector<std::string>{"Tracker: FastTracker v2.00", "Channels: 8", "Patterns: 2", "Instruments: 3",
                                        "Samples: 3", "Restart position: 2", "Frequencies: Amiga", "Speed: 3",
                                        "Tempo: 140"}));
    module_free(r.mod);
}

namespace {

// `m` built, then changed by `edit` at its bytes.
template <typename EDIT> std::vector<unsigned char> edited(const XW_MODULE &m, EDIT edit)
{
    std::vector<unsigned char> bytes = xw_build(m);
    edit(bytes);
    return bytes;
}

std::vector<unsigned char> cut(const XW_MODULE &m, size_t bytes_kept)
{
    return edited(m, [&](std::vector<unsigned char> &b) { b.resize(bytes_kept); });
}

}  // namespace

// Each of these would be read past its end, holds counts past what the
// format allows, or packs a pattern past its declared size. The reason names
// the file and the fault.
TEST(XmReader, RefusesBrokenFiles)
{
    const XW_MODULE good = song({0}, {4}, 2);  // header 336, pattern 9 + 8, instruments from 353
    const size_t instruments_at = 336 + 9 + 8;
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *message_part;
    };
    auto with = [&](auto change) {
        XW_MODULE m = good;
        change(m);
        return xw_build(m);
    };
    const Case cases[] = {
        {"only the mark", cut(good, 40), "too short: 40 bytes"},
        {"version 1.02", with([](XW_MODULE &m) { m.version = 0x0102; }), "version 1.02"},
        {"header smaller than its fields", with([](XW_MODULE &m) { m.header_size = 19; }), "header of 19 bytes"},
        {"no channels", with([](XW_MODULE &m) { m.channels = 0; }), "has 0 channels"},
        {"65 channels", with([](XW_MODULE &m) { m.channels = 65; }), "has 65 channels"},
        {"song length 257", with([](XW_MODULE &m) { m.song_length = 257; }), "song length of 257"},
        {"257 patterns", with([](XW_MODULE &m) { m.declared_patterns = 257; }), "257 patterns"},
        {"129 instruments", with([](XW_MODULE &m) { m.declared_instruments = 129; }), "129 instruments"},
        {"order list cut", cut(good, 80), "cut short in the order list"},
        {"pattern header cut", cut(good, 340), "pattern 0"},
        {"pattern header too short", with([](XW_MODULE &m) { m.patterns[0].header_length = 8; }),
         "header of 8 bytes for pattern 0"},
        {"no rows", with([](XW_MODULE &m) { m.patterns[0].rows = 0; }), "0 rows in pattern 0"},
        {"257 rows", with([](XW_MODULE &m) { m.patterns[0] = xw_pattern(257, 2); }), "257 rows in pattern 0"},
        {"packed data cut", cut(good, instruments_at - 2), "inside pattern 0"},
        {"a cell past the declared size", with([](XW_MODULE &m) {
             m.patterns[0].packed = {0x80, 0x80, 0x83, 49};  // the mask names two fields, one is left
             m.patterns[0].packed_size = 4;
         }),
         "packs row 1 of pattern 0 past the pattern's 4 bytes"},
        {"instrument header cut", cut(good, instruments_at + 20), "the header of instrument 1"},
        {"instrument header too short", with([](XW_MODULE &m) { m.instruments[0].header_size = 28; }),
         "header of 28 bytes for instrument 1"},
        {"17 samples", with([](XW_MODULE &m) { m.instruments[1].declared_samples = 17; }),
         "17 samples in instrument 2"},
        {"sample header too short", with([](XW_MODULE &m) { m.instruments[0].sample_header_size = 39; }),
         "sample headers of 39 bytes in instrument 1"},
        {"sample header cut", cut(good, instruments_at + 263 + 30), "sample 1 of instrument 1"},
        {"sample data cut", cut(good, xw_build(good).size() - 1),
         "cut short in the sample data of instrument 2"},
        // ADPCM data takes its table and a byte for two frames (144 bytes for
        // 256): cut by a byte, the file is short in the next instrument.
        {"ModPlug ADPCM sample before a cut one",
         [&] {
             XW_MODULE m = good;
             m.instruments[0].samples[0].adpcm = true;  // 256 frames: 16 + 128 bytes
             std::vector<unsigned char> b = xw_build(m);
             b.erase(b.end() - 64 - 1);  // one byte of its nibbles gone; instrument 2 takes the place
             return b;
         }(),
         "cut short in the sample data of instrument 2"},
        {"sample longer than the file", with([](XW_MODULE &m) { m.instruments[0].samples[0].declared_length = 0x7FFFFFFF; }),
         "cut short in the sample data of instrument 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        READ_RESULT r = read_bytes(c.bytes, "bad.xm");
        EXPECT_EQ(r.mod, nullptr);
        EXPECT_NE(r.error.find("Module file bad.xm"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
        module_free(r.mod);
    }
    READ_RESULT whole = read_bytes(xw_build(good), "good.xm");
    EXPECT_NE(whole.mod, nullptr) << whole.error;
    module_free(whole.mod);
}
