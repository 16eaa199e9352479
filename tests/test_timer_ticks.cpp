// The row clock's ticks counted from the time passed: the count an interval
// timer of the same period would have reached at each moment asked.
#include <gtest/gtest.h>

#include "app/timer_ticks.h"
#include "playback/clock.h"

namespace {

const long long SECOND = 1000000000LL;

// The ns at which tick `n` (from 1) of `period` falls, counted from `start`:
// the first moment at which n whole periods have passed.
long long tick_time(long long start, int period, long long n)
{
    return start + (long long)(((__int128)n * period * SECOND + CLOCK_TIMERS_PER_SECOND - 1) / CLOCK_TIMERS_PER_SECOND);
}

TEST(TimerTicks, EachTickComesDueAtTheEndOfItsPeriodAndOnlyOnce)
{
    // 125 BPM at speed 6 (500 ticks a second, period 2386) and the top rate.
    for (int period : {2386, 195}) {
        SCOPED_TRACE(period);
        TIMER_TICKS timer;
        const long long start = 5 * SECOND;
        timer_ticks_start(&timer, period, start);
        EXPECT_EQ(timer_ticks_due(&timer, start), 0);
        EXPECT_EQ(timer_ticks_due(&timer, tick_time(start, period, 1) - 1), 0);
        EXPECT_EQ(timer_ticks_due(&timer, tick_time(start, period, 1)), 1);
        EXPECT_EQ(timer_ticks_due(&timer, tick_time(start, period, 1)), 0);  // asked again: none new
        // Frames a 60th of a second apart, some late: no tick lost or counted twice.
        long long handed = 1, now = tick_time(start, period, 1);
        for (int frame = 0; frame < 600; frame++) {
            now += SECOND / 60 + (frame % 7 == 0 ? 3000000 : 0);
            handed += timer_ticks_due(&timer, now);
            ASSERT_EQ(handed, (long long)((__int128)(now - start) * CLOCK_TIMERS_PER_SECOND / SECOND / period));
        }
        // An hour on, the count has not drifted.
        now = start + 3600 * SECOND;
        handed += timer_ticks_due(&timer, now);
        EXPECT_EQ(handed, 3600LL * CLOCK_TIMERS_PER_SECOND / period);
    }
}

TEST(TimerTicks, StoppedCountsNoneAndAChangedPeriodRunsOnFromTheLastTick)
{
    TIMER_TICKS timer;
    EXPECT_EQ(timer_ticks_due(&timer, 10 * SECOND), 0);  // never started
    timer_ticks_start(&timer, 2386, 0);
    timer_ticks_stop(&timer);
    EXPECT_EQ(timer_ticks_due(&timer, SECOND), 0);

    // Ten ticks and part of the eleventh at period 2386, then period 1193.
    timer_ticks_start(&timer, 2386, 0);
    long long last_old = tick_time(0, 2386, 10);
    EXPECT_EQ(timer_ticks_change_period(&timer, 1193, last_old + 1000000), 10);
    EXPECT_EQ(timer_ticks_due(&timer, tick_time(last_old, 1193, 1) - 2), 0);
    EXPECT_EQ(timer_ticks_due(&timer, tick_time(last_old, 1193, 1) + 1), 1);
    EXPECT_EQ(timer_ticks_due(&timer, tick_time(last_old, 1193, 5) + 1), 4);

    // From stopped, a change of period starts afresh.
    timer_ticks_stop(&timer);
    EXPECT_EQ(timer_ticks_change_period(&timer, 2386, 7 * SECOND), 0);
    EXPECT_EQ(timer_ticks_due(&timer, 8 * SECOND), 500);
}

}  // namespace
