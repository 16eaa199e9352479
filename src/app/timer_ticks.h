// The row clock's ticks as an interval timer would count them, worked out
// from the time that has passed when a frame asks, so that no thread has to
// wake at the tick rate (up to 6,120 times a second) to count them. A frame
// sees the count a timer of the same period started at the same moment
// would have reached: one tick at the end of each whole period since the
// start.
#pragma once

struct TIMER_TICKS {
    int period = 0;                // in 1/1193181 s (CLOCK_TIMERS_PER_SECOND); 0: stopped
    long long started_ns = 0;      // when the count started, on the caller's clock
    long long counted = 0;         // ticks handed out since then
};

// The time the live program counts by: CLOCK_MONOTONIC, in nanoseconds.
long long timer_ticks_now_ns();

// Starts counting at `period` (above 0) from time `now_ns`, none counted yet.
void timer_ticks_start(TIMER_TICKS *timer, int period, long long now_ns);

// Stops the count; timer_ticks_due then hands out none until it starts again.
void timer_ticks_stop(TIMER_TICKS *timer);

// The ticks that came due between the last call (or the start) and time
// `now_ns`: whole periods since the start less those already handed out.
// 0 when stopped, or when `now_ns` is not past the last call.
long long timer_ticks_due(TIMER_TICKS *timer, long long now_ns);

// Moves a running count to `period` at time `now_ns` as an interval timer
// changed in flight does: the ticks due at the old period are handed out
// (the return value) and the new period runs from the last of them, so the
// next tick comes one new period after the last one. A stopped count starts.
long long timer_ticks_change_period(TIMER_TICKS *timer, int period, long long now_ns);
