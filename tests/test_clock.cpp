// The row clock's per-frame arithmetic, driven with the values a player would
// report, over modules written by the module writer. No window, no player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/scene.h"
#include "clock_fixture.h"

namespace {

TEST_F(Clock, RateFollowsTempoAndSpeedAndReinstallsOnlyOnChange)
{
    use(three_positions());
    struct Step {
        int tempo, speed;
        int period;  // expected result: 0 = nothing to install
        int rate;    // row_clock.rate afterwards
    };
    const Step steps[] = {
        {125, 6, 2386, 500},  // first frame installs
        {125, 6, 0, 500},     // same rate: nothing
        {125, 3, 1193, 1000}, // speed halved: rate doubled
        {250, 6, 0, 1000},    // tempo*24/speed unchanged
        {125, 0, 0, 1000},    // F00: keep the last rate, no division by zero
        {0, 0, 0, 1000},      // no player
        {1, 31, 0, 1000},     // 24/31 truncates to 0: keep
        {125, 6, 2386, 500},
        {255, 1, 194, 6120},  // fastest a MOD can ask for
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "tempo " << s.tempo << " speed " << s.speed);
        EXPECT_EQ(clock_track(&song, s.tempo, s.speed, 0, 0), s.period);
        EXPECT_EQ(row_clock.rate, s.rate);
    }
}

TEST_F(Clock, OrderChangeResynchronisesRow)
{
    use(three_positions());
    struct Case {
        const char *what;
        int order_before;
        long long ticks_before;
        int player_order, player_row;
        int order_after, pattern_after;
        long long ticks_after;
    };
    const Case cases[] = {
        {"ticks past a full pattern carry over", 0, 3840 + 10, 1, 0, 1, 0, 10},
        {"a carry is kept up to the player's row", 0, 3840 + 119, 1, 1, 1, 0, 119},
        {"a stall's surplus is cut to the player's row", 0, 3840 + 2000, 1, 1, 1, 0, 119},
        {"a stall's surplus is cut to row 0 at most", 0, 3840 + 2000, 1, 0, 1, 0, 59},
        {"no player row counts as row 0", 0, 3840 + 2000, 1, -1, 1, 0, 59},
        {"a pattern cut short hands over at 0", 0, 2000, 1, 0, 1, 0, 0},
        {"a break into row 40 starts the picture at row 40", 0, 2000, 1, 40, 1, 0, 2400},
        {"a carry short of the player's row is raised to its start", 0, 3840 + 10, 1, 2, 1, 0, 120},
        {"a jump backwards counts", 2, 500, 0, 0, 0, 2, 0},
        {"a jump backwards carries too", 2, 3900, 1, 1, 1, 0, 60},
        {"a jump backwards is cut like any change", 2, 3840 * 3, 1, 2, 1, 0, 179},
        {"no change keeps the ticks", 1, 2000, 1, 33, 1, 0, 2000},
        {"order -1 (no player) is ignored", 1, 2000, -1, 0, 1, 0, 2000},
        {"order past the song is ignored", 1, 2000, 3, 0, 1, 0, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        song_position.order = (unsigned char)c.order_before;
        song_position.pattern = current_module->order[c.order_before];
        song_position.player_row = 0;
        row_clock.pattern_ticks = c.ticks_before;
        clock_track(&song, 125, 6, c.player_order, c.player_row);
        EXPECT_EQ(song_position.order, c.order_after);
        EXPECT_EQ(song_position.pattern, c.pattern_after);
        EXPECT_EQ(row_clock.pattern_ticks.load(), c.ticks_after);
        EXPECT_EQ(song_position.row, c.ticks_after / 60 < 63 ? c.ticks_after / 60 : 63);
    }
}

// The timer is re-rated before the order step, so a new pattern's ticks come
// at its own rate from the first frame on.
TEST_F(Clock, NewRateIsInstalledBeforeTheOrderChanges)
{
    use(three_positions());
    static std::vector<std::pair<int, int>> installed;  // period, order at the time
    static const SONG_POSITION *position;
    installed.clear();
    position = &song_position;
    auto record = [](int period) { installed.push_back({period, position->order}); };
    clock_track(&song, 125, 6, 0, 0, record);
    row_clock.pattern_ticks = 3840 + 5;
    EXPECT_EQ(clock_track(&song, 125, 3, 1, 0, record), 1193);
    clock_track(&song, 125, 3, 1, 0, record);  // same rate: nothing to install
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0], std::make_pair(2386, 0));
    EXPECT_EQ(installed[1], std::make_pair(1193, 0)) << "installed after the order step";
    EXPECT_EQ(song_position.order, 1);
}

// The counters never wrap: a one-position song at the top rate passes the
// 32-bit limit after four days, and the row, the scene's geometry and the
// status line must still make sense there and far beyond.
TEST_F(Clock, CountersPastThirtyTwoBitsKeepEverythingInRange)
{
    use(one_position());
    for (long long start : {(1LL << 31) - 3, 1LL << 40, (1LL << 62)}) {
        SCOPED_TRACE(start);
        row_clock.ticks = start;
        row_clock.pattern_ticks = start;
        for (int i = 0; i < 6; i++)
            clock_tick(&song.clock);
        EXPECT_EQ(row_clock.ticks.load(), start + 6);
        clock_track(&song, 255, 1, 0, 63);
        EXPECT_EQ(song_position.row, 63);
        EXPECT_EQ(geometry_ticks(row_clock.ticks), 1LL << 30);
        update_status_lines(&scene, &song);
        EXPECT_EQ(std::string(scene.position_line),
                  "pos:63 order:0 pattern:0 speed:6120 timer:" + std::to_string(start + 6));
    }
}

TEST_F(Clock, StartsOnThePatternOfTheFirstPosition)
{
    use(three_positions());
    EXPECT_EQ(song_position.pattern, 2);
    clock_track(&song, 125, 6, 0, 0);
    EXPECT_EQ(song_position.pattern, 2);
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.position_line), "pos:0 order:0 pattern:2 speed:500 timer:0");
}

// Within a pass the clock may trail the row heard but never run past it: a
// timer a little fast, a delayed row, or a pattern the player is repeating
// would otherwise show a row before its sound.
TEST_F(Clock, NeverRunsPastTheRowHeardWithinAPass)
{
    use(three_positions());
    struct Case {
        const char *what;
        long long ticks_before;
        int player_order, player_row;
        long long ticks_after;
    };
    const Case cases[] = {
        {"level with the player", 10 * 60 + 30, 0, 10, 10 * 60 + 30},
        {"at the end of the row heard", 10 * 60 + 59, 0, 10, 10 * 60 + 59},
        {"a tick into the next row: back to the end of the row heard", 11 * 60, 0, 10, 10 * 60 + 59},
        {"a timer a frame fast", 11 * 60 + 9, 0, 10, 10 * 60 + 59},
        {"a delayed row: far ahead, pulled back as well", 30 * 60 + 7, 0, 10, 10 * 60 + 59},
        {"past the last row while the player is still on it", 3840 + 600, 0, 63, 3839},
        {"past the last row, a row ahead of the player", 3840 + 5, 0, 62, 62 * 60 + 59},
        {"a row behind the player: raised to the row heard", 19 * 60 + 10, 0, 20, 20 * 60},
        {"far behind the player: a jump forward, caught up", 300, 0, 20, 20 * 60},
        {"no player: left alone", 3840 + 600, -1, -1, 3840 + 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        song_position.player_row = 0;
        row_clock.pattern_ticks = c.ticks_before;
        clock_track(&song, 125, 6, c.player_order, c.player_row);
        EXPECT_EQ(row_clock.pattern_ticks.load(), c.ticks_after);
        EXPECT_EQ(song_position.order, 0);
    }
}

// With the share of the player's row already heard, a new pass starts at that
// point of the row: a clock that ran ahead is cut to it (not to the row's
// end), one that trails is raised to it (not only to the row's start).
TEST_F(Clock, NewPassStartsWhereTheRowIsHeard)
{
    use(three_positions());
    struct Case {
        const char *what;
        long long ticks_before;
        int player_row;
        long long samples_heard;  // 1764 samples are 20 ticks at rate 500
        long long ticks_after;
    };
    const Case cases[] = {
        {"ahead: cut to the point heard", 3840 + 50, 0, 1764, 20},
        {"behind: raised to the point heard", 3840 + 5, 0, 1764, 20},
        {"level: kept", 3840 + 20, 0, 1764, 20},
        {"in a later row", 3840 + 500, 2, 1764, 140},
        {"a row heard longer than a row (a delayed row): up to its end", 3840 + 500, 2, 10000, 179},
        {"the row just begun", 3840 + 50, 0, 0, 0},
        {"nothing known of the row: anywhere up to its end", 3840 + 50, 0, -1, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clock_track(&song, 125, 6, 0, 0);  // the rate
        song_position.order = 0;
        song_position.pattern = current_module->order[0];
        song_position.player_row = 0;
        row_clock.pattern_ticks = c.ticks_before;
        clock_track(&song, 125, 6, 1, c.player_row, nullptr, c.samples_heard);
        EXPECT_EQ(song_position.order, 1);
        EXPECT_EQ(row_clock.pattern_ticks.load(), c.ticks_after);
    }
}

// Within a pass the clock never trails the point of the row heard: not after
// a jump forward inside one position (B00 with D32 on row 10: row 10, then
// row 32 of the same position), which is no new pass, nor after a late poll
// that left it a little behind. Otherwise it would stay behind until the
// pass ends.
TEST_F(Clock, TrailingClockIsRaisedToThePointHeardWithinAPass)
{
    use(three_positions());
    struct Case {
        const char *what;
        long long ticks_before;
        int player_row;
        long long samples_heard;  // 1764 samples are 20 ticks at rate 500
        long long ticks_after;
    };
    const Case cases[] = {
        {"row 10 to row 32", 10 * 60 + 40, 32, 0, 32 * 60},
        {"row 10 to row 32, part of it heard", 10 * 60 + 40, 32, 1764, 32 * 60 + 20},
        {"a few ticks behind in the row heard", 32 * 60 + 5, 32, 1764, 32 * 60 + 20},
        {"a row behind", 31 * 60 + 30, 32, 1764, 32 * 60 + 20},
        {"ahead of the point heard, in the same row: left", 32 * 60 + 40, 32, 1764, 32 * 60 + 40},
        {"nothing known of the row: raised to its start", 31 * 60 + 30, 32, -1, 32 * 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        song_position.player_row = 10;
        clock_track(&song, 125, 6, 0, 10);  // the rate
        unsigned passes = song_position.passes;
        row_clock.pattern_ticks = c.ticks_before;
        clock_track(&song, 125, 6, 0, c.player_row, nullptr, c.samples_heard);
        EXPECT_EQ(row_clock.pattern_ticks.load(), c.ticks_after);
        EXPECT_EQ(song_position.order, 0);
        EXPECT_EQ(song_position.passes, passes) << "no new pass";
    }
}

// Each new pass takes the other bank of creatures, so those of the pass that
// ended rise away: also when the song starts again at a position of the same
// parity (three positions, then position 0 again) or repeats its own position.
TEST_F(Clock, CreatureBankFlipsAtEveryNewPass)
{
    struct Step {
        int order, row;
        int bank;
    };
    struct Case {
        const char *what;
        MW_MODULE module;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"three positions that start again",
         three_positions(),
         {{0, 0, 0}, {0, 63, 0}, {1, 0, 1}, {2, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 1}, {0, 0, 0}}},
        {"a jump from position 2 back to 0",
         three_positions(),
         {{0, 5, 0}, {1, 0, 1}, {2, 0, 0}, {0, 16, 1}}},
        {"a one-position song", one_position(), {{0, 40, 0}, {0, 0, 1}, {0, 63, 1}, {0, 0, 0}}},
        {"a row that moves on is no new pass", three_positions(), {{0, 5, 0}, {0, 6, 0}, {0, 7, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use(c.module);
        song_position.passes = 0;
        song_position.player_row = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(testing::Message() << "order " << s.order << " row " << s.row);
            clock_track(&song, 125, 6, s.order, s.row);
            EXPECT_EQ(current_bank(&song), s.bank);
        }
    }
}

// A position that starts again (a one-position song, a jump to its own
// position, a restart onto the last position, a pattern loop) is a new pass:
// the ticks are resynchronised into the player's row and the scene is told.
TEST_F(Clock, PositionStartingAgainIsANewPass)
{
    struct Step {
        long long ticks_before;
        int player_order, player_row;
        long long ticks_after;
        unsigned repeats;
    };
    struct Case {
        const char *what;
        MW_MODULE module;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a one-position song wraps round",
         one_position(),
         {{3839, 0, 63, 3839, 0}, {3840 + 20, 0, 0, 20, 1}, {3000, 0, 50, 3000, 1}, {3840 + 3, 0, 1, 60, 2}}},
        {"a jump to the own position from row 47",
         three_positions(),
         {{47 * 60 + 30, 0, 47, 47 * 60 + 30, 0}, {48 * 60 + 2, 0, 0, 0, 1}}},
        {"a pattern loop back to row 16",
         three_positions(),
         {{31 * 60 + 50, 0, 31, 31 * 60 + 50, 0}, {32 * 60 + 1, 0, 16, 16 * 60, 1}}},
        {"a row that stays is no new pass",
         three_positions(),
         {{20 * 60, 0, 20, 20 * 60, 0}, {20 * 60 + 59, 0, 20, 20 * 60 + 59, 0}}},
        {"no player between two reports of a row changes nothing",
         three_positions(),
         {{20 * 60, 0, 20, 20 * 60, 0}, {20 * 60 + 5, -1, -1, 20 * 60 + 5, 0}, {21 * 60, 0, 21, 21 * 60, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use(c.module);
        song_position.player_row = 0;
        song_position.repeats = 0;
        song_position.repeating = false;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(testing::Message() << "player row " << s.player_row);
            row_clock.pattern_ticks = s.ticks_before;
            clock_track(&song, 125, 6, s.player_order, s.player_row);
            EXPECT_EQ(row_clock.pattern_ticks.load(), s.ticks_after);
            EXPECT_EQ(song_position.repeats, s.repeats);
            EXPECT_EQ(song_position.repeating, s.repeats > 0);
            EXPECT_EQ(song_position.order, 0);
        }
    }
}

TEST_F(Clock, PositionFraction)
{
    use(one_position());
    clock_track(&song, 125, 6, 0, 0);
    EXPECT_FLOAT_EQ(song_position.song_fraction, 0.0f);
    clock_track(&song, 125, 6, 0, 32);
    EXPECT_FLOAT_EQ(song_position.song_fraction, 0.25f);
    clock_track(&song, 0, 0, -1, -1);  // no player: its row counts as 0
    EXPECT_FLOAT_EQ(song_position.song_fraction, 0.0f);

    use(three_positions());
    clock_track(&song, 125, 6, 2, 63);  // last row of the last position stays below 1
    EXPECT_FLOAT_EQ(song_position.song_fraction, (64.0f * 3 - 1) / (64.0f * 3 + 64));
}

TEST_F(Clock, NoPlayerLeavesTimerAndPositionAlone)
{
    use(three_positions());
    clock_track(&song, 125, 6, 1, 0);
    row_clock.pattern_ticks = 700;
    EXPECT_EQ(clock_track(&song, 0, 0, -1, -1), 0);
    EXPECT_EQ(row_clock.rate, 500);
    EXPECT_EQ(song_position.order, 1);
    EXPECT_EQ(row_clock.pattern_ticks.load(), 700);
    EXPECT_EQ(song_position.row, 11);
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.position_line), "pos:11 order:1 pattern:0 speed:500 timer:0");
}

TEST_F(Clock, NoModuleRecordIsHarmless)
{
    EXPECT_EQ(clock_track(&song, 125, 6, 0, 0), 2386);
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.position_line), "pos:0 order:0 pattern:0 speed:500 timer:0");
}

TEST(ClockTick, AdvancesBothCounters)
{
    CLOCKED_SONG song;
    ROW_CLOCK &row_clock = song.clock;
    row_clock.ticks = 5;
    row_clock.pattern_ticks = 7;
    clock_tick(&song.clock);
    EXPECT_EQ(row_clock.ticks.load(), 6);
    EXPECT_EQ(row_clock.pattern_ticks.load(), 8);
}

}  // namespace
