// A module of one or three positions made current, and the clock and song
// position set back to the start, for the tests of the clock and of what the
// status lines show of it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "analysis/analysis.h"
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

class Clock : public ::testing::Test {
protected:
    void use(const MW_MODULE &m)
    {
        module_free(current_module);  // a test may switch modules
        std::string why;
        current_module = read_written(m, "written", &why);
        ASSERT_NE(current_module, nullptr) << why;
        analysis_run(current_module, "written", nullptr);  // the status line's channels
        clock_start();
    }
    void SetUp() override
    {
        row_clock.ticks = 0;
        row_clock.pattern_ticks = 0;
        row_clock.rate = 0;
        song_position.order = song_position.pattern = song_position.row = song_position.player_row = 0;
        song_position.repeats = 0;
        song_position.passes = 0;
        song_position.repeating = false;
        song_position.song_fraction = -1;
        current_module = nullptr;
    }
    void TearDown() override
    {
        module_free(current_module);
        current_module = nullptr;
    }
};
