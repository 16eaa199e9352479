// The row clock under Allegro's real timer thread while the main thread keeps
// resynchronising `row`, as order changes do. Meant to be run under
// ThreadSanitizer too (-DSIVREL_SANITIZE=thread; select with -R Threaded).
#include <gtest/gtest.h>

#include <allegro.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "playback/clock.h"

namespace {

// Allegro without a display (SYSTEM_NONE) offers no timer driver and no mutex
// hooks, yet install_timer needs both. The X11 system would pick Allegro's
// pthread timer and pthread mutexes; hand SYSTEM_NONE the same.
void *create_mutex()
{
    auto *m = new pthread_mutex_t;
    pthread_mutex_init(m, nullptr);
    return m;
}
void destroy_mutex(void *m)
{
    pthread_mutex_destroy(static_cast<pthread_mutex_t *>(m));
    delete static_cast<pthread_mutex_t *>(m);
}
void lock_mutex(void *m) { pthread_mutex_lock(static_cast<pthread_mutex_t *>(m)); }
void unlock_mutex(void *m) { pthread_mutex_unlock(static_cast<pthread_mutex_t *>(m)); }

_DRIVER_INFO timer_list[] = {{TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO *timer_drivers() { return timer_list; }

void start_allegro_timer_without_display()
{
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    system_driver->create_mutex = create_mutex;
    system_driver->destroy_mutex = destroy_mutex;
    system_driver->lock_mutex = lock_mutex;
    system_driver->unlock_mutex = unlock_mutex;
    system_driver->timer_drivers = timer_drivers;
    ASSERT_EQ(install_timer(), 0);
}

TEST(ClockThreaded, ResyncsLoseNoTicks)
{
    start_allegro_timer_without_display();
    if (HasFatalFailure())
        return;
    static ROW_CLOCK row_clock;  // the timer's callback takes no argument
    struct TIMER {
        static void tick() { clock_tick(&row_clock); }
    };

    const long long PATTERN_TICKS = ticks_for_rows(64);
    // About 100,000 ticks a second. Long pauses let row pass 3840 (the carry
    // case), short ones do not (the zeroing case), and bursts of back-to-back
    // resyncs race the ticks as closely as the timer allows.
    ASSERT_EQ(install_int_ex(TIMER::tick, 12), 0);
    long long taken = 0;
    int carried = 0, zeroed = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < end; i++) {
        for (int burst = 0; burst < (i % 3 == 2 ? 2000 : 1); burst++) {
            long long off = clock_resync_pattern_ticks(&row_clock, 63, PATTERN_TICKS);  // row 63: any surplus below a pattern carries
            taken += off;
            (off == PATTERN_TICKS ? carried : zeroed)++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 0 ? 60 : 5));
    }
    remove_int(TIMER::tick);
    long long ticks = row_clock.ticks.load();
    long long left = row_clock.pattern_ticks.load();
    remove_timer();
    allegro_exit();

    EXPECT_GT(ticks, 10000) << "the timer hardly ran";
    EXPECT_GT(carried, 0);
    EXPECT_GT(zeroed, 0);
    // Every tick went into both counters; row lost exactly what the resyncs took off.
    EXPECT_EQ(left, ticks - taken);
}

}  // namespace
