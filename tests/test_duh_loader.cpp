// DUMB plays every MOD the reader shows: tags DUMB cannot place itself are
// handed over as the tags it knows, and FLT8's pairs of half patterns as the
// eight-channel patterns they make. The same notes under another tag must
// sound the same.
#include <gtest/gtest.h>

#include <dumb.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "modwriter.h"
#include "module/module.h"
#include "playback/duh_loader.h"

namespace {

// Eight channels of notes in two patterns, played 0, 1, 0.
MW_MODULE busy(int channels, const char *tag)
{
    MW_MODULE m;
    m.channels = channels;
    m.tag = tag;
    for (int s = 0; s < 3; s++) {
        m.samples[s].name = "tone";
        for (int i = 0; i < 128; i++)
            m.samples[s].data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / (8 << s))));
        m.samples[s].loop_length = 128;
    }
    const char *notes[] = {"C-1", "E-2", "G-2", "C-3", "A-1", "D-3", "F-2", "B-2"};
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int row = 0; row < 64; row += 2)
            for (int ch = 0; ch < channels; ch++)
                if ((row / 2 + ch + p) % 3 == 0)
                    m.patterns[p].cell[row][ch] = mw_cell(notes[(ch + row / 2) % 8], 1 + (ch + p) % 3);
    m.patterns[1].cell[0][0].effect = 0xF, m.patterns[1].cell[0][0].param = 3;
    m.order = {0, 1, 0};
    return m;
}

// Two seconds of what DUMB plays of `m`, written and read as the players do;
// empty when it cannot be loaded.
std::vector<short> sound_of(const MW_MODULE &m, const std::string &name)
{
    std::string path = testing::TempDir() + name + ".mod";
    EXPECT_TRUE(mw_write(path.c_str(), m)) << strerror(errno);
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    EXPECT_NE(mod, nullptr) << reason;
    DUH *duh = load_duh(mod, path.c_str());
    module_free(mod);
    std::remove(path.c_str());
    std::vector<short> sound;
    if (!duh)
        return sound;
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 2, 0);
    sound.resize(2 * 44100 * 2);
    duh_render(sr, 16, 0, 1.0f, 65536.0f / 44100, 2 * 44100, sound.data());
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    return sound;
}

TEST(DuhLoader, EveryTagSoundsLikeItsChannelCount)
{
    struct Case {
        const char *tag, *same_as;
        int channels;
    };
    const Case cases[] = {
        {"FLT8", "8CHN", 8}, {"OKTA", "8CHN", 8}, {"OCTA", "8CHN", 8}, {"CD81", "8CHN", 8},
        {"FA08", "8CHN", 8}, {"CD61", "6CHN", 6}, {"FA06", "6CHN", 6}, {"FA04", "M.K.", 4},
        {"2CHN", "2CHN", 2}, {"10CH", "10CH", 10}, {"32CH", "32CH", 32}, {"16CN", "16CH", 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        std::vector<short> heard = sound_of(busy(c.channels, c.tag), "tag");
        ASSERT_FALSE(heard.empty()) << "DUMB refused it";
        std::vector<short> expected = sound_of(busy(c.channels, c.same_as), "same");
        ASSERT_FALSE(expected.empty());
        double energy = 0;
        for (short s : heard)
            energy += std::fabs((double)s);
        EXPECT_GT(energy / heard.size(), 100) << "the notes are heard";
        EXPECT_TRUE(heard == expected) << "sounds unlike " << c.same_as;
    }
}

// A FLT8 file cut inside its patterns is still read (a half pattern missing
// reads as empty), and DUMB is handed something it can refuse or play, never
// the cut halves it would crash on.
TEST(DuhLoader, CutEightChannelFilesNeverReachDumbAsTheyAre)
{
    std::vector<unsigned char> whole = mw_build(busy(8, "FLT8"));
    const size_t header = 1084, half = 64 * 4 * 4;
    for (size_t cut : {header, header + half / 2, header + half, header + 3 * half})
    {
        SCOPED_TRACE(cut);
        std::string path = testing::TempDir() + "cut.mod";
        ASSERT_TRUE(mw_write_bytes(path.c_str(), std::vector<unsigned char>(whole.begin(), whole.begin() + cut)));
        char reason[512];
        MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
        if (mod) {
            DUH *duh = load_duh(mod, path.c_str());
            if (duh)
                unload_duh(duh);
        }
        module_free(mod);
        std::remove(path.c_str());
    }
}

}  // namespace
