// Roles chosen by how channels sound, on files the writers make and the
// readers read back: the traps of the records built in memory, as an XM and
// a MOD.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "modwriter.h"
#include "roles_fixture.h"
#include "sound_fixtures.h"
#include "xm_sample_fixture.h"
#include "xmwriter.h"

using namespace sound_fixtures;

namespace {

// The module `bytes` hold, read back through module_read from a file.
MODULE *read_back(const std::vector<unsigned char> &bytes, const char *name)
{
    std::string path = testing::TempDir() + "roles_" + name;
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    char reason[512] = "";
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    EXPECT_NE(mod, nullptr) << reason;
    std::remove(path.c_str());
    return mod;
}

XW_INSTRUMENT xm_instrument(std::vector<XW_SAMPLE> samples, std::vector<int> keyboard = {})
{
    XW_INSTRUMENT instrument;
    instrument.samples = std::move(samples);
    instrument.keyboard = std::move(keyboard);
    return instrument;
}

// Notes every `step` rows through `names` (tracker names such as "C-6").
void xm_line(XW_PATTERN *p, int ch, int instrument, std::vector<const char *> names, int step)
{
    for (int row = 0, i = 0; row < p->rows; row += step, i++)
        p->at(row, ch) = xw_cell(names[i % names.size()], instrument);
}

MW_SAMPLE mod_sample(const SAMPLE_SOUND &sound)
{
    MW_SAMPLE s;
    s.data = mw_8bit(sound.frames);
    if (sound.loop_end > sound.loop_start) {
        s.loop_start = (int)sound.loop_start & ~1;
        s.loop_length = (int)(sound.loop_end - sound.loop_start) & ~1;
    }
    return s;
}

}  // namespace

// The same traps written as files and read back by the readers: an XM whose
// drum kit is one instrument's keyboard and whose bass sample is tuned two
// octaves up (relative note +24) and written at octave 6; a six-channel MOD
// whose samples carry no tuning.
TEST(RolesBySound, FilesReadBackFindTheSameParts)
{
    XW_MODULE xm;
    xm.channels = 4;
    xm.order = {0};
    std::vector<int> kit_keys(96, 0);
    kit_keys[4 * 12 + D] = 1;
    kit_keys[4 * 12 + Fs] = 2;
    xm.instruments = {xm_instrument({xw_sample(kick()), xw_sample(snare()), xw_sample(hat())}, kit_keys),
                      xm_instrument({xw_sample(saw(1024, 8), 24)}), xm_instrument({xw_sample(square(32))}),
                      xm_instrument({xw_sample(pad(64))})};
    XW_PATTERN p = xw_pattern(ROWS, 4);
    xm_line(&p, 0, 2, {"C-6", "C-6", "G-6", "A#6"}, 4);
    xm_line(&p, 1, 3, {"C-4", "E-4", "G-4", "A-4", "B-4", "D-4"}, 2);
    xm_line(&p, 2, 1, {"C-4", "F#4", "D-4", "F#4"}, 2);
    xm_line(&p, 3, 4, {"C-5", "F-5"}, 16);
    xm.patterns = {p};

    MW_MODULE mod;
    mod.channels = 6;
    mod.tag = "6CHN";
    mod.order = {0};
    mod.patterns.resize(1);
    const SAMPLE_SOUND sounds[] = {hat(), square(16), saw(256, 16), kick()};
    for (int i = 0; i < 4; i++)
        mod.samples[i] = mod_sample(sounds[i]);
    for (int row = 0; row < 64; row++) {
        mod.patterns[0].cell[row][0] = row % 2 ? MW_CELL{} : mw_cell("C-2", 1);
        const char *lead[] = {"C-1", "E-1", "G-1", "B-1", "D-1", "A-1"};
        mod.patterns[0].cell[row][1] = row % 2 ? MW_CELL{} : mw_cell(lead[row / 2 % 6], 2);
        const char *bass[] = {"C-3", "G-3", "F-3"};
        mod.patterns[0].cell[row][2] = row % 4 ? MW_CELL{} : mw_cell(bass[row / 4 % 3], 3);
        mod.patterns[0].cell[row][3] = row % 8 ? MW_CELL{} : mw_cell("C-2", 4);
    }

    struct Case { const char *name; std::vector<unsigned char> bytes; int drum, bass, melody; };
    const Case cases[] = {
        {"kit.xm", xw_build(xm), 2, 0, 1},
        {"untuned.mod", mw_build(mod), 0, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MODULE *read = read_back(c.bytes, c.name);
        if (!read)
            continue;
        std::string report = run_analysis(read);
        EXPECT_TRUE(channel_sound.profiled) << report;
        EXPECT_EQ(channel_roles.drum, c.drum) << report;
        EXPECT_EQ(channel_roles.bass, c.bass) << report;
        EXPECT_EQ(channel_roles.melody, c.melody) << report;
        module_free(read);
    }
}
