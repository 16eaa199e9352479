// Broken sample data, which marks the sample unreadable and never refuses
// the module, and XM sample layouts no tracker writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"
#include "samples_fixture.h"
#include "xmwriter.h"

namespace {

uint32_t get32(const std::vector<unsigned char> &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

void set32(std::vector<unsigned char> *b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        (*b)[at + i] = (unsigned char)(v >> 8 * i);
}

// An IT of two samples, the first one `first`, and where its header is.
std::vector<unsigned char> it_with(const ITW_SAMPLE &first, size_t *header)
{
    ITW_MODULE m;
    m.order = {0, 255};
    m.patterns.resize(1);
    ITW_SAMPLE second;
    second.data = wave8(50);
    m.samples = {first, second};
    std::vector<unsigned char> b = itw_build(m);
    *header = get32(b, 192 + m.order.size());
    return b;
}

}  // namespace

// Sample data the file does not hold, or cannot be decoded: that sample is
// unreadable and has no frames, the others and the module are read as ever.
TEST(Samples, BrokenSampleDataMarksOnlyThatSample)
{
    ITW_SAMPLE raw, packed;
    raw.data = wave8(400);
    packed.data16 = wave16(3000);
    packed.packing = ITW_IT214;
    size_t h;
    auto it = [&](const ITW_SAMPLE &s, auto change) {
        std::vector<unsigned char> b = it_with(s, &h);
        change(&b);
        return b;
    };
    MW_MODULE mod_song;
    mod_song.order = {0};
    mod_song.patterns.resize(1);
    mod_song.samples[0].data = wave8(100);
    mod_song.samples[1].data = wave8(100);
    std::vector<unsigned char> cut_mod = mw_build(mod_song);
    cut_mod.resize(cut_mod.size() - 1);
    S3W_MODULE s3m;
    s3m.order = {0, 255};
    s3m.patterns.resize(1);
    s3m.samples.resize(2);
    s3m.samples[0].data = wave8(100);
    s3m.samples[1].data = wave8(100);
    auto s3m_with = [&](auto change) {
        std::vector<unsigned char> b = s3w_build(s3m);
        size_t header = (b[96 + 2 + 1] << 8 | b[96 + 2]) * 16;  // instrument 1's parapointer
        change(&b, header);
        return b;
    };
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        size_t broken, whole;  // indices of the unreadable sample and of one read as ever
    };
    const Case cases[] = {
        {"mod: the last sample cut short", cut_mod, 1, 0},
        {"s3m: data placed past the end", s3m_with([](std::vector<unsigned char> *b, size_t at) {
             (*b)[at + 13] = 0x7F;
         }), 0, 1},
        // Longer than what follows its data, not than the whole file: that
        // the reader refuses, as the player would.
        {"s3m: longer than the rest of the file", s3m_with([](std::vector<unsigned char> *b, size_t at) {
             set32(b, at + 16, (uint32_t)b->size() - 1);
         }), 0, 1},
        {"it: data placed past the end", it(raw, [&](std::vector<unsigned char> *b) { set32(b, h + 0x48, 0xFFFFFF00); }),
         0, 1},
        {"it: 16-bit data cut by the file's end", it(packed, [&](std::vector<unsigned char> *b) {
             ITW_SAMPLE wide;
             wide.data16 = wave16(100);
             *b = it_with(wide, &h);
             set32(b, h + 0x48, (uint32_t)b->size() - 101);  // an odd byte count left, less than 200
         }), 0, 1},
        {"it: a compressed block longer than the file",
         it(packed, [&](std::vector<unsigned char> *b) {
             size_t data = get32(*b, h + 0x48);
             (*b)[data] = 0xFF;
             (*b)[data + 1] = 0xFF;
         }), 0, 1},
        {"it: a compressed block whose bits run out", it(packed, [&](std::vector<unsigned char> *b) {
             size_t data = get32(*b, h + 0x48);
             unsigned count = (*b)[data] | (*b)[data + 1] << 8;
             b->erase(b->begin() + (long)(data + 2 + count / 2), b->begin() + (long)(data + 2 + count));
             (*b)[data] = (unsigned char)(count / 2);  // the block ends halfway; sample 2 still follows it
             (*b)[data + 1] = (unsigned char)(count / 2 >> 8);
             set32(b, h + 80 + 0x48, get32(*b, h + 80 + 0x48) - (count - count / 2));
         }), 0, 1},
        {"it: compressed, more frames than its bits could hold",
         it(packed, [&](std::vector<unsigned char> *b) { set32(b, h + 0x30, 0x7FFFFFFF); }), 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MODULE *mod = read_bytes(c.bytes);
        ASSERT_NE(mod, nullptr);
        ASSERT_LT(c.broken, mod->samples.size());
        EXPECT_FALSE(mod->samples[c.broken].readable);
        EXPECT_TRUE(mod->samples[c.broken].frames.empty());
        EXPECT_EQ(mod->samples[c.broken].loop_end, 0u);
        if (c.whole != c.broken) {
            EXPECT_TRUE(mod->samples[c.whole].readable);
            EXPECT_FALSE(mod->samples[c.whole].frames.empty());
        }
        module_free(mod);
    }
}

// XM: a 16-bit sample of an odd byte count decodes its whole frames, and the
// next sample starts where the count says; ModPlug's 4-bit ADPCM form is not
// decoded, and its sample is unreadable.
TEST(Samples, XmOddAndPackedSamples)
{
    XW_MODULE m;
    m.order = {0};
    m.patterns.push_back(xw_pattern(1, 1));
    XW_INSTRUMENT instrument;
    XW_SAMPLE wide, after;
    wide.data16 = wave16(101);
    wide.declared_length = 203;  // one byte more than the frames
    after.data = wave8(64);
    instrument.samples = {wide, after};
    m.instruments = {instrument};
    std::vector<unsigned char> b = xw_build(m);
    b.insert(b.end() - 64, 0x55);  // the odd byte, between the two samples' data
    MODULE *mod = read_bytes(b, "odd.xm");
    ASSERT_NE(mod, nullptr);
    expect_sample(mod, 0, {wide.data16, 0, 0, 64, 8363});
    expect_sample(mod, 1, {scaled(after.data), 0, 0, 64, 8363});
    module_free(mod);

    // ModPlug's ADPCM mark means nothing on a 16-bit sample.
    size_t sample_header = b.size() - 64 - 203 - 2 * 40;
    b[sample_header + 17] = 0xAD;
    mod = read_bytes(b, "adpcm.xm");
    ASSERT_NE(mod, nullptr);
    expect_sample(mod, 0, {wide.data16, 0, 0, 64, 8363});
    expect_sample(mod, 1, {scaled(after.data), 0, 0, 64, 8363});
    module_free(mod);
}
