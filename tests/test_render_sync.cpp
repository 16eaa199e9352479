// The offline renderer's row clock against DUMB's own positions: fed, frame by
// frame, what the player reports at that frame's instant and moved on by one
// frame's ticks in place of the timer, the clock must show the row DUMB plays
// at that instant. DUMB's row is taken from a second renderer stepped 49
// samples (about 1 ms) at a time, which lands on every frame boundary.
#include <gtest/gtest.h>

#include <dumb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/offline_player.h"
#include "video/video_format.h"

namespace {

const int STEP = 49;  // 15 steps a frame

// Song position (order * 64 + row) that DUMB plays at the start of each frame.
std::vector<long> dumb_positions(const char *path, long frames)
{
    DUH *duh = dumb_load_mod_quick(path);
    EXPECT_NE(duh, nullptr);
    dumb_it_do_initial_runthrough(duh);
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 1, 0);
    DUMB_IT_SIGRENDERER *it = duh_get_it_sigrenderer(sr);
    std::vector<long> positions;
    short block[STEP];
    for (long k = 0; k < frames; k++) {
        positions.push_back(dumb_it_sr_get_current_order(it) * 64L + dumb_it_sr_get_current_row(it));
        for (int s = 0; s < SOUND_SAMPLES_PER_FRAME; s += STEP)
            duh_render(sr, 16, 0, 1.0f, 65536.0f / SAMPLE_RATE, STEP, block);
    }
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    return positions;
}

TEST(RenderSync, ShownRowIsTheRowDumbPlaysAtEachFrame)
{
    dumb_register_stdfiles();
    current_module = module_read(SIVREL_DEMO_MODULE);
    ASSERT_NE(current_module, nullptr) << module_error;
    analysis_run(current_module, "demo", NULL);
    ASSERT_TRUE(offline_player_open(SIVREL_DEMO_MODULE));
    long frames = (long)(offline_player_song_seconds() * VIDEO_FPS);
    ASSERT_GT(frames, VIDEO_FPS * 30) << "the demo song should last half a minute or more";
    std::vector<long> played = dumb_positions(SIVREL_DEMO_MODULE, frames);

    row_clock.ticks = 0;
    row_clock.pattern_ticks = 0;
    row_clock.rate = 0;
    row_clock.frame_remainder = 0;
    clock_start();
    std::vector<int16_t> sound(SOUND_SAMPLES_PER_FRAME);
    long same = 0, one_off = 0, worse = 0;
    for (long k = 0; k < frames; k++) {
        PLAYER_REPORT player = offline_player_report();
        clock_track(player.tempo, player.speed, player.order, player.row);
        long shown = song_position.order * 64L + song_position.row;
        long off = labs(shown - played[k]);
        (off == 0 ? same : off == 1 ? one_off : worse)++;
        if (off > 1 && worse < 5)
            ADD_FAILURE() << "frame " << k << ": shows " << shown << ", DUMB plays " << played[k];
        offline_player_render(sound.data(), SOUND_SAMPLES_PER_FRAME);
        clock_advance_frame(VIDEO_FPS);
    }
    offline_player_close();
    free(current_module);
    current_module = nullptr;

    printf("render sync over %ld frames: %ld same row (%.2f%%), %ld one row off, %ld further\n", frames,
           same, 100.0 * same / frames, one_off, worse);
    EXPECT_GE(same, frames * 99 / 100);
    EXPECT_EQ(worse, 0);
}

}  // namespace
