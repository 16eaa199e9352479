// What one frame of playback costs on the main thread: the row clock's
// tracking step, and rendering the 4096 samples that one poll of the player
// renders when the stream has room (the stream lasts about 93 ms per buffer).
#include <benchmark/benchmark.h>

#include <dumb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "song_records.h"
#include "written_module.h"

namespace {

// Four channels busy on every row, with looped samples and the effects that
// make a renderer work hardest per row (arpeggio, vibrato, volume slides).
MW_MODULE busy_module()
{
    MW_MODULE m;
    m.title = "bench";
    for (int s = 0; s < 4; s++) {
        MW_SAMPLE &smp = m.samples[s];
        smp.name = "wave";
        for (int i = 0; i < 2048; i++)
            smp.data.push_back((int8_t)(((i * (s + 1) * 7) % 256) - 128));
        smp.loop_start = 1024;
        smp.loop_length = 1024;
    }
    static const char *names[] = {"C-1", "E-2", "G-2", "A#3", "D-2", "F#1", "B-3", "C#2"};
    static const int effects[][2] = {{0x0, 0x37}, {0x4, 0x46}, {0xA, 0x02}, {0x0, 0x00}};
    m.patterns.resize(4);
    for (size_t p = 0; p < m.patterns.size(); p++)
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 4; c++)
                m.patterns[p].cell[r][c] =
                    mw_cell(names[(r + c + p) % 8], c + 1, effects[(r + c) % 4][0], effects[(r + c) % 4][1]);
    m.order = {0, 1, 2, 3, 1, 2};
    return m;
}

MW_MODULE demo_like_module()
{
    MW_MODULE m;
    m.samples[0].name = "square";
    for (int i = 0; i < 64; i++)
        m.samples[0].data.push_back(i < 32 ? 60 : -60);
    m.samples[0].loop_length = 64;
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].cell[r][0] = mw_cell("C-2", 1);
    m.order = {0};
    return m;
}

// One frame's tracking step. Each frame advances the clock by 10 ticks (a
// frame every 20 ms at 500 ticks/s) and the song moves on every 384 frames.
void BM_TrackingStep(benchmark::State &state)
{
    SONG_RECORDS records;
    records.analyse(read_written(busy_module()));
    MODULE *current_module = records.current_module;
    CLOCKED_SONG &song = records.song;
    ROW_CLOCK &row_clock = song.clock;
    clock_start(&song);
    int frame = 0;
    for (auto _ : state) {
        row_clock.pattern_ticks += 10;
        int order = (frame / 384) % current_module->song_length;
        int player_row = (frame / 6) % 64;
        benchmark::DoNotOptimize(clock_track(&song, 125, 6, order, player_row));
        frame++;
    }
}
BENCHMARK(BM_TrackingStep);

// One al_poll_duh worth of rendering: 4096 mono 16-bit unsigned samples at
// 44100 Hz, as the Allegro player asks of DUMB.
void render_buffers(benchmark::State &state, const MW_MODULE &m)
{
    dumb_register_stdfiles();
    std::string path = std::string(P_tmpdir) + "/sivrel_bench.mod";
    if (!mw_write(path.c_str(), m)) {
        state.SkipWithError("cannot write the module");
        return;
    }
    DUH *duh = dumb_load_mod_quick(path.c_str());
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 1, 0);
    if (!sr) {
        state.SkipWithError("DUMB cannot play the module");
        unload_duh(duh);
        return;
    }
    static unsigned short buffer[4096];
    // A render that produced silence would measure nothing worth knowing.
    long first = duh_render(sr, 16, 1, 1.0f, 65536.0f / 44100, 4096, buffer);
    int audible = 0;
    for (unsigned short v : buffer)
        audible += v != 0x8000;
    if (first != 4096 || audible == 0)
        state.SkipWithError("the first buffer is short or silent");
    for (auto _ : state) {
        long n = duh_render(sr, 16, 1, 1.0f, 65536.0f / 44100, 4096, buffer);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    remove(path.c_str());
    dumb_exit();
}

void BM_RenderBuffer_FourBusyChannels(benchmark::State &state) { render_buffers(state, busy_module()); }
void BM_RenderBuffer_DemoModule(benchmark::State &state) { render_buffers(state, demo_like_module()); }
BENCHMARK(BM_RenderBuffer_FourBusyChannels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBuffer_DemoModule)->Unit(benchmark::kMicrosecond);

}  // namespace
