// Modules written by trackers other than the four originals: ModPlug's
// ADPCM samples in XM, Mod's Grave's eight-channel MODs tagged "M.K.", and
// the three fixtures of other_trackers.h read cell by cell as libopenmpt
// reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cell_compare.h"
#include "module/module.h"
#include "other_trackers.h"

namespace {

MODULE *read_bytes(const std::vector<unsigned char> &bytes, const char *name, std::string *reason)
{
    FILE *f = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    char text[512] = "";
    MODULE *mod = module_read_stream(f, name, text, sizeof text);
    fclose(f);
    *reason = text;
    return mod;
}

std::vector<int16_t> scaled(const std::vector<int> &frames)
{
    std::vector<int16_t> out;
    for (int f : frames)
        out.push_back((int16_t)(f * 256));
    return out;
}

}  // namespace

// One instrument whose one sample of `frames` frames is marked ADPCM, with
// its stored table and nibbles replaced by `stored`: the frames decoded.
TEST(XmAdpcm, DecodesTheTableAndNibbles)
{
    std::vector<unsigned char> counting(16);
    for (int i = 0; i < 16; i++)
        counting[(size_t)i] = (unsigned char)i;
    std::vector<unsigned char> big = counting;
    big[1] = 127, big[2] = 0x80;  // +127 and -128
    struct Case {
        const char *what;
        int frames;
        std::vector<unsigned char> table;
        std::vector<unsigned char> nibbles;
        std::vector<int> decoded;
    } cases[] = {
        {"the low nibble first", 4, counting, {0x21, 0x43}, {1, 3, 6, 10}},
        {"an odd length: the last high nibble is not a frame", 3, counting, {0x21, 0xF3}, {1, 3, 6}},
        {"sums wrap in eight bits", 4, big, {0x11, 0x22}, {127, -2, 126, -2}},
        {"nibble 0 names the table's first entry", 2, big, {0x10}, {0, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XW_MODULE m;
        m.order = {0};
        m.patterns.push_back(xw_pattern(1, 1));
        XW_INSTRUMENT instrument = xw_tone("adpcm", 8);
        instrument.samples[0].adpcm = true;
        instrument.samples[0].data.resize((size_t)c.frames);
        instrument.samples[0].loop_length = 0;
        m.instruments = {instrument};
        std::vector<unsigned char> bytes = xw_build(m);
        std::vector<unsigned char> stored = c.table;
        stored.insert(stored.end(), c.nibbles.begin(), c.nibbles.end());
        ASSERT_EQ(stored.size(), 16 + ((size_t)c.frames + 1) / 2);
        std::copy(stored.begin(), stored.end(), bytes.end() - (long)stored.size());
        std::string reason;
        MODULE *mod = read_bytes(bytes, "adpcm.xm", &reason);
        ASSERT_NE(mod, nullptr) << reason;
        EXPECT_TRUE(mod->samples[0].readable);
        EXPECT_EQ(mod->samples[0].frames, scaled(c.decoded));
        module_free(mod);
    }
}

// The fixture's ADPCM sample decodes to what its nibbles say, loop and all,
// and the plain sample after it is read from its own place.
TEST(XmAdpcm, KeepsItsPlaceForTheSamplesAfterIt)
{
    XW_MODULE m = adpcm_song();
    std::vector<int8_t> decoded;
    xw_adpcm(m.instruments[0].samples[0].data, &decoded);
    std::string reason;
    MODULE *mod = read_bytes(xw_build(m), "fixture.xm", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    ASSERT_EQ(mod->samples.size(), 2u);
    std::vector<int> expected(decoded.begin(), decoded.end());
    EXPECT_EQ(mod->samples[0].frames, scaled(expected));
    EXPECT_EQ(mod->samples[0].loop_start, 16u);
    EXPECT_EQ(mod->samples[0].loop_end, 216u);
    const std::vector<int8_t> &plain = m.instruments[1].samples[0].data;
    EXPECT_EQ(mod->samples[1].frames, scaled(std::vector<int>(plain.begin(), plain.end())));
    module_free(mod);

    // An ADPCM sample of no frames still stores its table: the sample after it is in its place.
    XW_SAMPLE empty;
    empty.adpcm = true;
    m.instruments[0].samples.insert(m.instruments[0].samples.begin(), empty);
    mod = read_bytes(xw_build(m), "empty.xm", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    ASSERT_EQ(mod->samples.size(), 3u);
    EXPECT_TRUE(mod->samples[0].frames.empty());
    EXPECT_EQ(mod->samples[1].frames, scaled(expected));
    EXPECT_EQ(mod->samples[2].frames, scaled(std::vector<int>(plain.begin(), plain.end())));
    module_free(mod);
    m.instruments[0].samples.erase(m.instruments[0].samples.begin());

    // The mark means nothing on a 16-bit sample, as in the trackers that wrote it.
    m.instruments[0].samples[0].data16.assign(100, 1000);
    mod = read_bytes(xw_build(m), "wide.xm", &reason);
    ASSERT_NE(mod, nullptr) << reason;
    EXPECT_EQ(mod->samples[0].frames, std::vector<int16_t>(100, 1000));
    module_free(mod);
}

// Mod's Grave's eight-channel file under "M.K." is told by its content:
// the size of eight channels a row, and what the converted 669 files hold.
// Anything else about it is a four-channel MOD, whatever its name.
TEST(ModsGrave, AnMkFileOfEightChannelsByItsContent)
{
    const std::vector<unsigned char> good = mw_build(mods_grave_song());
    struct Case {
        const char *what;
        void (*change)(std::vector<unsigned char> *);
        const char *name;
        int channels;
    } cases[] = {
        {"as written", [](std::vector<unsigned char> *) {}, "song.mod", 8},
        {"named .wow", [](std::vector<unsigned char> *) {}, "song.wow", 8},
        {"an odd byte after it", [](std::vector<unsigned char> *b) { b->push_back(0); }, "song.mod", 8},
        {"two bytes after it", [](std::vector<unsigned char> *b) { b->resize(b->size() + 2); }, "song.mod", 4},
        {"a restart position", [](std::vector<unsigned char> *b) { (*b)[951] = 127; }, "song.mod", 4},
        {"a finetune", [](std::vector<unsigned char> *b) { (*b)[20 + 24] = 1; }, "song.mod", 4},
        {"a sample's volume below 64", [](std::vector<unsigned char> *b) { (*b)[20 + 25] = 32; }, "song.wow", 4},
        {"sample data where the four-channel reading ends",
         [](std::vector<unsigned char> *b) {
             for (size_t e = 0; e < 17 * 4; e += 4)
                 (*b)[1084 + 2 * 1024 + e] |= 0xE0;
         },
         "song.mod", 4},
        {"the tag M!K!", [](std::vector<unsigned char> *b) { (*b)[1081] = '!', (*b)[1083] = '!'; }, "song.mod", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = good;
        c.change(&bytes);
        std::string reason;
        MODULE *mod = read_bytes(bytes, c.name, &reason);
        ASSERT_NE(mod, nullptr) << reason;
        EXPECT_EQ(mod->channels, c.channels);
        if (c.channels == 8) {
            EXPECT_EQ(module_cell(mod, 0, 2, 5)->note, 7) << "G-3 on channel 5";
            EXPECT_EQ(module_cell(mod, 1, 63, 6)->effect, 0xD);
            EXPECT_EQ(mod->samples[0].frames.size(), 512u) << "the samples follow the eight-channel patterns";
        }
        module_free(mod);
    }
}

// Each fixture, read by our reader and by libopenmpt, cell by cell.
TEST(OtherTrackers, LibopenmptReadsTheCellsAsWeDo)
{
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
        int channels;
    } cases[] = {
        {"adlib.s3m", s3w_build(adlib_song()), 4},
        {"adpcm.xm", xw_build(adpcm_song()), 4},
        {"mods_grave.mod", mw_build(mods_grave_song()), 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        MODULE *mod = read_bytes(c.bytes, c.name, &reason);
        ASSERT_NE(mod, nullptr) << reason;
        EXPECT_EQ(mod->channels, c.channels);
        CELL_COMPARISON same = compare_cells(mod, c.bytes);
        ASSERT_TRUE(same.opened) << same.error;
        EXPECT_EQ(same.cells, (long)mod->cells.size());
        for (const CELL_DISAGREEMENT &d : same.disagreements)
            ADD_FAILURE() << "pattern " << d.pattern << " row " << d.row << " channel " << d.channel << " " << d.field
                          << ": ours " << d.ours << ", libopenmpt " << d.theirs;
        // A cell of ours changed is found, with its place.
        module_cell_to_write(mod, 0, 4, 1)->instrument = 99;
        CELL_COMPARISON changed = compare_cells(mod, c.bytes);
        ASSERT_EQ(changed.disagreements.size(), 1u);
        EXPECT_EQ(changed.disagreements[0].field, "instrument");
        EXPECT_EQ(changed.disagreements[0].pattern, 0);
        EXPECT_EQ(changed.disagreements[0].row, 4);
        EXPECT_EQ(changed.disagreements[0].channel, 1);
        module_free(mod);
    }
}
