// Shared by the scene tests: a module written by the module writer and read back
// by the program's own reader, and the scene's inputs reset between tests.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/scene.h"
#include "written_module.h"

// One bare sample so the module plays; no notes anywhere.
inline MW_MODULE scene_test_module(int n_patterns, std::vector<unsigned char> order)
{
    MW_MODULE m;
    m.samples[0].data.assign(16, 40);
    m.patterns.resize(n_patterns);
    m.order = order;
    return m;
}

// Reads `m` through read_mod_stream into the global `module` (freed by the next call).
inline void scene_load_module(const MW_MODULE &m)
{
    free(module);
    module = read_written(m, "fixture");
}

inline void scene_reset_inputs()
{
    memset(grnd, 0, sizeof grnd);
    memset(bugz, 0, sizeof bugz);
    memset(hills, 0, sizeof hills);
    memset(notecount, 0, sizeof notecount);
    memset(cur_data, 0, sizeof cur_data);
    for (auto &cell : cur_data)
        cell[0] = NO_NOTE;
    row = 0;
    sec = 0;
    cur_order = cur_pattern = cur_row = 0;
    chan_bass = 1;
    chan_melody = 2;
    chan_perc = 3;
    poscent = 0;
    tmp[0] = tmp2[0] = 0;
}
