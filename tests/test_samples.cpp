// Sample data from every format: frames, loops, volumes and tunings decoded
// from modules the writers make, the IT compressed forms against a block made
// by hand, and the voice each note plays (drum kits through a keyboard,
// samples tuned off their written note). Broken sample data:
// test_samples_broken.cpp; the player's sound of them: test_samples_player.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "itwriter.h"
#include "module/it_samples.h"
#include "modwriter.h"
#include "s3mwriter.h"
#include "samples_fixture.h"
#include "xmwriter.h"

namespace {

CELL note_cell(int octave, int note)
{
    CELL c = {(unsigned char)note, (unsigned char)octave, 1, NO_VOLUME, 0, 0, 0};
    return c;
}

const double pal_middle_c = 7093789.2 / (2 * 428);

}  // namespace

// MOD: 8-bit signed frames scaled to 16 bits, loops and lengths in words,
// the finetune nibble as a signed eighth of a semitone. The data follows as
// many patterns as the whole order list names, past the song's end too, at
// the module's channel count.
TEST(Samples, ModFramesLoopsAndTunings)
{
    for (int channels : {4, 6}) {
        SCOPED_TRACE(channels);
        MW_MODULE m;
        m.channels = channels;
        m.tag = channels == 4 ? "M.K." : "6CHN";
        m.order = {0};
        m.patterns.resize(3);
        m.song_length = 1;
        m.restart = 0;
        std::vector<unsigned char> order = {0, 2};  // pattern 2 is stored though the song never plays it
        m.order = order;
        m.song_length = 1;
        m.samples[0].data = wave8(1000);
        m.samples[0].volume = 40;
        m.samples[1].data = wave8(64, 3);
        m.samples[1].finetune = 15;  // -1/8 semitone
        m.samples[1].loop_start = 16;
        m.samples[1].loop_length = 32;
        m.samples[2].data = wave8(6, 2);
        m.samples[2].finetune = 7;
        m.samples[2].volume = 99;  // held to 64
        m.samples[2].loop_start = 2;
        m.samples[2].loop_length = 40;  // past the end: cut to it
        MODULE *mod = read_bytes(mw_build(m), "fixture.mod");
        ASSERT_NE(mod, nullptr);
        EXPECT_EQ(mod->samples.size(), 31u);
        EXPECT_EQ(mod->middle_c, 24);
        expect_sample(mod, 0, {scaled(m.samples[0].data), 0, 0, 40, pal_middle_c});
        expect_sample(mod, 1, {scaled(m.samples[1].data), 16, 48, 64, pal_middle_c * std::exp2(-1 / 96.0)});
        expect_sample(mod, 2, {scaled(m.samples[2].data), 2, 6, 64, pal_middle_c * std::exp2(7 / 96.0)});
        expect_sample(mod, 3, {{}, 0, 0, 64, pal_middle_c});
        // C-2 (period 428) plays at the Amiga's rate for it; a note two octaves up at four times it.
        CELL c2 = note_cell(2, 0), c4 = note_cell(4, 0);
        NOTE_VOICE v = module_note_voice(mod, 1, &c2);
        EXPECT_EQ(v.sample, 0);
        EXPECT_NEAR(v.frames_per_second, 8287.1, 0.1);
        EXPECT_NEAR(module_note_voice(mod, 1, &c4).frames_per_second, 4 * pal_middle_c, 0.01);
        module_free(mod);
    }
}

// XM: 8- and 16-bit delta data, forward and back-and-forth loops (lengths in
// bytes in the file, frames in the record), relative note and finetune into
// the rate of C-4.
TEST(Samples, XmFramesLoopsAndTunings)
{
    XW_MODULE m;
    m.order = {0};
    m.patterns.push_back(xw_pattern(1, 1));
    XW_SAMPLE plain, wide, tuned;
    plain.data = wave8(300);
    plain.volume = 50;
    wide.data16 = wave16(5000);
    wide.loop_start = 1000;
    wide.loop_length = 3000;
    wide.ping_pong = true;
    tuned.data = wave8(100, 5);
    tuned.loop_start = 10;
    tuned.loop_length = 90;
    tuned.relative_note = 24;  // two octaves up
    tuned.finetune = -64;      // less half a semitone
    XW_INSTRUMENT first, second;
    first.samples = {plain, wide};
    second.samples = {tuned};
    m.instruments = {first, second};
    MODULE *mod = read_bytes(xw_build(m), "fixture.xm");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->middle_c, 48);
    expect_sample(mod, 0, {scaled(plain.data), 0, 0, 50, 8363});
    expect_sample(mod, 1, {wide.data16, 1000, 4000, 64, 8363});
    expect_sample(mod, 2, {scaled(tuned.data), 10, 100, 64, 8363 * std::exp2(23.5 / 12)});
    // Instrument 2's C-4 plays its own (global index 2) sample two octaves up, less half a semitone.
    CELL c4 = note_cell(4, 0);
    NOTE_VOICE v = module_note_voice(mod, 2, &c4);
    EXPECT_EQ(v.sample, 2);
    EXPECT_NEAR(v.frames_per_second, 8363 * std::exp2(23.5 / 12), 0.01);
    module_free(mod);
}

// A drum kit on one instrument: its note map sends each note to its own
// sample, numbered within the instrument and found among all the module's.
TEST(Samples, KeyboardsPlayADrumKitThroughOneInstrument)
{
    XW_MODULE xm;
    xm.order = {0};
    xm.patterns.push_back(xw_pattern(1, 1));
    XW_INSTRUMENT lead = xw_tone("lead", 16), kit;
    for (int d = 0; d < 3; d++) {
        XW_SAMPLE s;
        s.data = wave8(200 + d, d + 2);
        kit.samples.push_back(s);
    }
    kit.keyboard.assign(96, 0);
    kit.keyboard[48 + 2] = 1;  // D-4: snare
    kit.keyboard[48 + 6] = 2;  // F#4: hat
    xm.instruments = {lead, kit, XW_INSTRUMENT()};

    ITW_MODULE it;
    it.order = {0, 255};
    it.patterns.resize(1);
    it.instruments = {"lead", "kit"};
    for (int d = 0; d < 4; d++) {
        ITW_SAMPLE s;
        s.data = wave8(100, d + 1);
        it.samples.push_back(s);
    }
    ITW_KEYBOARD keys = itw_keyboard(2);
    keys.sample[62] = 3;  // D-5: snare
    keys.sample[66] = 4;  // F#5: hat, played at C-5
    keys.note[66] = 60;
    keys.sample[70] = 9;  // no such sample
    it.keyboards = {itw_keyboard(1), keys};

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int instrument, octave, note, sample;
        double rate;
    };
    ITW_MODULE old_it = it;
    old_it.old_instruments = true;
    const Case cases[] = {
        {"xm kick", xw_build(xm), 2, 4, 0, 1, 8363},
        {"xm snare", xw_build(xm), 2, 4, 2, 2, 8363 * std::exp2(2 / 12.0)},
        {"xm hat", xw_build(xm), 2, 4, 6, 3, 8363 * std::exp2(6 / 12.0)},
        {"xm lead", xw_build(xm), 1, 5, 0, 0, 2 * 8363},
        {"xm instrument without samples", xw_build(xm), 3, 4, 0, -1, 0},
        {"xm instrument past the last", xw_build(xm), 4, 4, 0, -1, 0},
        {"it kick", itw_build(it), 2, 5, 0, 1, 8363},
        {"it snare", itw_build(it), 2, 5, 2, 2, 8363 * std::exp2(2 / 12.0)},
        {"it hat at its mapped note", itw_build(it), 2, 5, 6, 3, 8363},
        {"it key to a sample not there", itw_build(it), 2, 5, 10, -1, 0},
        {"it lead an octave down", itw_build(it), 1, 4, 0, 0, 8363 / 2.0},
        {"it old-format instrument", itw_build(old_it), 2, 5, 6, 3, 8363},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MODULE *mod = read_bytes(c.bytes);
        ASSERT_NE(mod, nullptr);
        CELL cell = note_cell(c.octave, c.note);
        NOTE_VOICE v = module_note_voice(mod, c.instrument, &cell);
        EXPECT_EQ(v.sample, c.sample);
        EXPECT_NEAR(v.frames_per_second, c.rate, 0.01);
        module_free(mod);
    }
}

// S3M: signed or unsigned by the header's sample format, 8- or 16-bit, the
// left half of a stereo sample, the loop flag, C2spd as the rate of C-4.
TEST(Samples, S3mFramesLoopsAndTunings)
{
    for (bool is_signed : {false, true}) {
        SCOPED_TRACE(is_signed ? "signed" : "unsigned");
        S3W_MODULE m;
        m.signed_samples = is_signed;
        m.order = {0, 255};
        m.patterns.resize(1);
        m.samples.resize(4);
        m.samples[0].data = wave8(500);
        m.samples[0].loop = false;
        m.samples[0].volume = 33;
        m.samples[1].data16 = wave16(3000, 2);
        m.samples[1].loop_start = 100;
        m.samples[1].loop_end = 2000;
        m.samples[1].c2spd = 4 * 8363;
        m.samples[2].data16 = wave16(700, 3);
        m.samples[2].stereo = true;
        m.samples[2].loop_end = 9000;  // past the end: cut to it
        m.samples[3].data = wave8(90, 4);
        m.samples[3].stereo = true;
        m.samples[3].c2spd = 0;  // played at the default rate
        MODULE *mod = read_bytes(s3w_build(m), "fixture.s3m");
        ASSERT_NE(mod, nullptr);
        EXPECT_EQ(mod->middle_c, 48);
        expect_sample(mod, 0, {scaled(m.samples[0].data), 0, 0, 33, 8363});
        expect_sample(mod, 1, {m.samples[1].data16, 100, 2000, 64, 4 * 8363});
        expect_sample(mod, 2, {m.samples[2].data16, 0, 700, 64, 8363});
        expect_sample(mod, 3, {scaled(m.samples[3].data), 0, 90, 64, 8363});
        CELL c4 = note_cell(4, 0);
        EXPECT_NEAR(module_note_voice(mod, 2, &c4).frames_per_second, 4 * 8363, 0.01);  // tuned two octaves up
        module_free(mod);
    }
}

// IT: raw signed and unsigned, 8- and 16-bit, and the 2.14 and 2.15
// compressed forms over more than one block; C5 speed, the loop, and the
// sustain loop when there is no other.
TEST(Samples, ItFramesLoopsAndTunings)
{
    struct Case {
        const char *what;
        bool wide, is_unsigned, sustain;
        ITW_PACKING packing;
        size_t frames;
        int quiet = 0;  // bits the waveform is brought down by: narrow widths, and changes between them
    };
    const Case cases[] = {
        {"raw 8-bit signed", false, false, false, ITW_RAW, 1000},
        {"raw 8-bit unsigned", false, true, false, ITW_RAW, 1000},
        {"raw 16-bit signed", true, false, true, ITW_RAW, 1000},
        {"raw 16-bit unsigned", true, true, false, ITW_RAW, 1000},
        {"2.14 8-bit, two blocks", false, false, false, ITW_IT214, 0x8000 + 777},
        {"2.15 8-bit, two blocks", false, false, true, ITW_IT215, 0x8000 + 777},
        {"2.14 16-bit, three blocks", true, false, false, ITW_IT214, 0x8000 + 5},
        {"2.15 16-bit, three blocks", true, false, false, ITW_IT215, 0x8000 + 5},
        {"2.14 8-bit, a few frames", false, false, false, ITW_IT214, 40},
        {"2.14 8-bit, quiet", false, false, false, ITW_IT214, 3000, 4},
        {"2.15 16-bit, quiet", true, false, false, ITW_IT215, 3000, 9},
        {"2.14 16-bit, quiet", true, false, false, ITW_IT214, 3000, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ITW_MODULE m;
        m.order = {0, 255};
        m.patterns.resize(1);
        ITW_SAMPLE s;
        s.data16 = wave16(c.frames, 3);
        for (int16_t &f : s.data16)
            f = (int16_t)(f >> c.quiet);
        if (!c.wide) {
            for (int16_t f : s.data16)
                s.data.push_back((int8_t)(f >> 8));
            s.data16.clear();
        }
        s.is_unsigned = c.is_unsigned;
        s.packing = c.packing;
        s.sustain_loop = c.sustain;
        s.loop_start = 2;
        s.loop_end = (int)c.frames - 1;
        s.c5speed = 22050;
        s.volume = 48;
        ITW_SAMPLE unlooped = s;
        unlooped.loop = false;
        unlooped.c5speed = 0;  // played at the default rate
        m.samples = {s, unlooped};
        MODULE *mod = read_bytes(itw_build(m), "fixture.it");
        ASSERT_NE(mod, nullptr);
        EXPECT_EQ(mod->middle_c, 60);
        std::vector<int16_t> frames = c.wide ? s.data16 : scaled(s.data);
        expect_sample(mod, 0, {frames, 2, (uint32_t)c.frames - 1, 48, 22050});
        expect_sample(mod, 1, {frames, 0, 0, 48, 8363});
        module_free(mod);
    }
}

// The decoder against a block written bit by bit: at 9 bits the values 1,
// 2 and 3; a change to 3 bits (0x102); then -1 and 3 at 3 bits; then the
// narrow width's escape (4) and a count of 2 for width 2... and 1 at 2 bits.
TEST(Samples, ItDecompressorReadsAHandMadeBlock)
{
    std::vector<int> fields = {1, 9, 2, 9, 3, 9, 0x102, 9, 7, 3, 3, 3, 4, 3, 1, 3, 1, 2};
    std::vector<unsigned char> block;
    size_t bit = 0;
    for (size_t i = 0; i < fields.size(); i += 2)
        for (int b = 0; b < fields[i + 1]; b++, bit++) {
            if (bit % 8 == 0)
                block.push_back(0);
            block.back() |= (unsigned char)((fields[i] >> b & 1) << (bit % 8));
        }
    std::vector<unsigned char> bytes = {(unsigned char)block.size(), 0};
    bytes.insert(bytes.end(), block.begin(), block.end());
    std::vector<int16_t> out;
    ASSERT_TRUE(it_decompress(bytes.data(), bytes.size(), 6, false, false, &out));
    EXPECT_EQ(out, std::vector<int16_t>({1 * 256, 3 * 256, 6 * 256, 5 * 256, 8 * 256, 9 * 256}));
    ASSERT_TRUE(it_decompress(bytes.data(), bytes.size(), 6, false, true, &out));
    EXPECT_EQ(out, std::vector<int16_t>({1 * 256, 4 * 256, 10 * 256, 15 * 256, 23 * 256, 32 * 256}));
    // More frames than the block's bits hold (its last byte's padding reads as three more).
    EXPECT_FALSE(it_decompress(bytes.data(), bytes.size(), 10, false, false, &out));
    EXPECT_TRUE(out.empty());
    // The first value changes the width to one the format does not have (0x1FF + 1 is 0).
    std::vector<unsigned char> bad_width = {2, 0, 0xFF, 0x01};
    EXPECT_FALSE(it_decompress(bad_width.data(), bad_width.size(), 1, false, false, &out));
}
