// The player's sound of compressed IT samples: the same as of the raw ones,
// and in the 2.15 form only in a file of version 2.15 or later.
#include <gtest/gtest.h>

#include <dumb.h>

#include <cstdio>
#include <string>
#include <vector>

#include "itwriter.h"
#include "module/it_samples.h"
#include "modwriter.h"
#include "samples_fixture.h"

namespace {

// DUMB's sound of `bytes` (an IT file written to `path`): 4,096 mono frames
// of a song whose first row plays sample 1.
std::vector<short> dumb_sound(const std::vector<unsigned char> &bytes, const char *path)
{
    EXPECT_TRUE(mw_write_bytes(path, bytes));
    dumb_register_stdfiles();
    DUH *duh = dumb_load_it_quick(path);
    std::remove(path);
    EXPECT_NE(duh, nullptr);
    if (!duh)
        return {};
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 1, 0);
    std::vector<short> sound(4096);
    duh_render(sr, 16, 0, 1.0f, 65536.0f / 44100, (long)sound.size(), sound.data());
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    return sound;
}

}  // namespace

// The player decodes the compressed forms the writer makes to the very
// frames it reads raw: the same song sounds the same either way, so the
// compressor (and the decoder that reads it back) speak the player's form.
TEST(Samples, ThePlayerHearsCompressedSamplesAsRawOnes)
{
    for (bool wide : {false, true})
        for (ITW_PACKING packing : {ITW_IT214, ITW_IT215}) {
            SCOPED_TRACE(std::string(wide ? "16-bit " : "8-bit ") + (packing == ITW_IT214 ? "2.14" : "2.15"));
            ITW_MODULE m;
            m.order = {0, 255};
            m.patterns.resize(1);
            m.patterns[0].at(0, 0) = itw_cell("C-5", 1);
            ITW_SAMPLE s;
            s.data16 = wave16(3000, 2);
            if (!wide) {
                s.data = wave8(3000, 2);
                s.data16.clear();
            }
            s.loop = false;
            m.samples = {s};
            std::string path = ::testing::TempDir() + "sivrel-compressed.it";
            std::vector<short> raw = dumb_sound(itw_build(m), path.c_str());
            m.samples[0].packing = packing;
            std::vector<short> packed = dumb_sound(itw_build(m), path.c_str());
            long loudness = 0;
            for (short v : raw)
                loudness += std::abs(v);
            EXPECT_GT(loudness, 1000L * (long)raw.size());
            EXPECT_EQ(raw, packed);
        }
}

// The delta flag of a compressed sample means the 2.15 form only in a file
// of version 2.15 or later; in an older file it is read, as the player reads
// it, in the 2.14 form.
TEST(Samples, TheTwiceDeltaFormNeedsAFileOf215)
{
    ITW_MODULE m;
    m.order = {0, 255};
    m.patterns.resize(1);
    ITW_SAMPLE s;
    s.data = wave8(500);
    s.packing = ITW_IT215;
    m.samples = {s};
    std::vector<unsigned char> b = itw_build(m);
    ASSERT_EQ(b[42] | b[43] << 8, 0x215);
    MODULE *mod = read_bytes(b);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->samples[0].frames, scaled(s.data));
    module_free(mod);

    b[42] = 0x14;  // version 2.14
    mod = read_bytes(b);
    ASSERT_NE(mod, nullptr);
    std::vector<int> values(s.data.begin(), s.data.end());
    std::vector<unsigned char> blocks = itw_compress(values, false, true);
    std::vector<int16_t> as_214;
    ASSERT_TRUE(it_decompress(blocks.data(), blocks.size(), values.size(), false, false, &as_214));
    EXPECT_EQ(mod->samples[0].frames, as_214);
    EXPECT_NE(as_214, scaled(s.data));
    module_free(mod);
}
