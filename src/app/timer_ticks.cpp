/*
 * Turns elapsed monotonic time into tick counts. Each poll works out the total since the start and
 * hands out what exceeds `counted`, so rounding does not build up from poll to poll.
 */
#include "app/timer_ticks.h"

#include <time.h>

#include "playback/clock.h"

long long timer_ticks_now_ns()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void timer_ticks_start(TIMER_TICKS *timer, int period, long long now_ns)
{
    timer->period = period > 0 ? period : 0;
    timer->started_ns = now_ns;
    timer->counted = 0;
}

void timer_ticks_stop(TIMER_TICKS *timer) { timer->period = 0; }

long long timer_ticks_due(TIMER_TICKS *timer, long long now_ns)
{
    if (timer->period <= 0 || now_ns <= timer->started_ns)
        return 0;
    // Whole periods in the time passed, in exact integers: the time in
    // timer units is ns * 1193181 / 1e9, 128 bits wide so that no length of
    // run overflows it.
    const long long second = 1000000000LL;
    long long elapsed = now_ns - timer->started_ns;
    // After 1 s this is 1193181 units; at period 19886 the total is 60, so with 59 counted one
    // tick is due.
    __int128 units = (__int128)elapsed * CLOCK_TIMERS_PER_SECOND / second;
    long long total = (long long)(units / timer->period);
    long long due = total - timer->counted;
    // An earlier `now_ns` leaves `counted` alone, so no tick is handed out twice.
    if (due <= 0)
        return 0;
    timer->counted = total;
    return due;
}

long long timer_ticks_change_period(TIMER_TICKS *timer, int period, long long now_ns)
{
    if (timer->period <= 0) {
        timer_ticks_start(timer, period, now_ns);
        return 0;
    }
    long long due = timer_ticks_due(timer, now_ns);
    // With 1 s periods changed at 2.5 s this is 2 s, so the half period already run counts towards
    // the new one.
    long long last_tick = timer->started_ns +
                          (long long)((__int128)timer->counted * timer->period * 1000000000LL / CLOCK_TIMERS_PER_SECOND);
    timer_ticks_start(timer, period, last_tick);
    return due;
}
