// Shared by the channel analysis tests: modules written by the module writer,
// read back by module_read and analysed, the report captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "modwriter.h"
#include "analysed.h"

// A module record that frees itself.
struct FreeModule {
    void operator()(MODULE *m) const { module_free(m); }
};
using ModulePtr = std::unique_ptr<MODULE, FreeModule>;

// `m` written to a file named after the running test and read back (the
// file is removed); null, the test failed, when the reader refuses it.
inline ModulePtr write_and_read(const MW_MODULE &m)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "analysis_" + info->name() + ".mod";
    EXPECT_TRUE(mw_write(path.c_str(), m)) << path;
    char reason[512];
    MODULE *mod = module_read(path.c_str(), reason, sizeof reason);
    EXPECT_NE(mod, nullptr) << reason;
    std::remove(path.c_str());
    return ModulePtr(mod);
}

// The report of `mod`'s analysis, as printed.
inline std::string analyze(MODULE *mod)
{
    testing::internal::CaptureStdout();
    analyse(mod, "fixture.mod");
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// `count` empty patterns played in order, and one short silent sample.
inline MW_MODULE module_with_patterns(int count)
{
    MW_MODULE m;
    m.title = "analysis";
    m.samples[0].data.assign(16, 0);
    m.patterns.resize(count);
    for (int p = 0; p < count; p++)
        m.order.push_back((unsigned char)p);
    return m;
}

// Note `note` of octave `oct` played by `sample` at row `row`, channel `ch` of pattern `p`.
inline void put_note(MW_MODULE &m, int p, int row, int ch, int note, int oct, int sample = 1)
{
    MW_CELL &c = m.patterns[p].cell[row][ch];
    c.period = mw_period(note, oct);
    c.sample = sample;
}
