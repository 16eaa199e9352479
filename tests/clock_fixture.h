// A module of one or three positions in a fresh song's records, for the
// tests of the clock and of what the status lines show of it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "song_records.h"
#include "written_module.h"

// Three positions playing patterns 2, 0, 1, so position and pattern differ.
inline MW_MODULE three_positions()
{
    MW_MODULE m;
    m.patterns.resize(3);
    m.order = {2, 0, 1};
    return m;
}

inline MW_MODULE one_position()
{
    MW_MODULE m;
    m.patterns.resize(1);
    m.order = {0};
    return m;
}

// A fresh song's records for each test; `use` loads a module into them.
class Clock : public ::testing::Test, public SONG_RECORDS {
protected:
    void use(const MW_MODULE &m)
    {
        std::string why;
        MODULE *mod = read_written(m, "written", &why);  // a test may switch modules
        ASSERT_NE(mod, nullptr) << why;
        analyse(mod);  // the status line's channels
        clock_start(&song);
    }
    void SetUp() override
    {
        song_position.song_fraction = -1;  // so that a test sees it set
    }
};
