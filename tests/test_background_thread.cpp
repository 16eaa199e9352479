// The thread that stands in for Allegro's background thread: the callbacks
// registered are called on their schedule, held while a hold lasts, never
// after they are unregistered, a callback may unregister itself, and a hold
// does not keep the thread from ending.
#include <gtest/gtest.h>

#include <allegro.h>
#include <allegro/platform/aintunix.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/background_thread.h"

namespace {

std::atomic<int> calls{0};
void count_call(int) { calls++; }

std::atomic<int> self_calls{0};
void unregister_self(int)
{
    self_calls++;
    _unix_bg_man->unregister_func(unregister_self);
}

// Waits up to two seconds for `counter` to reach `at_least`.
bool reaches(const std::atomic<int> &counter, int at_least)
{
    for (int i = 0; i < 200 && counter.load() < at_least; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return counter.load() >= at_least;
}

TEST(BackgroundThread, CallsOnScheduleHoldsAndLetsGo)
{
    background_thread_install();
    bg_manager *manager = &_bg_man_pthreads;
    bg_manager *allegros = _unix_bg_man;
    _unix_bg_man = manager;
    ASSERT_EQ(manager->init(), 0);
    EXPECT_TRUE(manager->multi_threaded);

    ASSERT_EQ(manager->register_func(count_call), 0);
    EXPECT_TRUE(reaches(calls, 3)) << "called every 10 ms";

    manager->disable_interrupts();
    manager->disable_interrupts();
    EXPECT_EQ(manager->interrupts_disabled(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a call under way ends
    int held_at = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(calls.load(), held_at) << "no call while held";
    manager->enable_interrupts();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(calls.load(), held_at) << "held until the last hold ends";
    manager->enable_interrupts();
    EXPECT_TRUE(reaches(calls, held_at + 2)) << "calls again after the holds";

    ASSERT_EQ(manager->register_func(unregister_self), 0);
    EXPECT_TRUE(reaches(self_calls, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(self_calls.load(), 1) << "a callback that unregistered itself is not called again";
    EXPECT_EQ(manager->unregister_func(unregister_self), -1);

    EXPECT_EQ(manager->unregister_func(count_call), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), after) << "not called once unregistered";

    manager->exit();

    // Shut down while held: the thread ends all the same.
    ASSERT_EQ(manager->init(), 0);
    manager->disable_interrupts();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    manager->exit();
    _unix_bg_man = allegros;
}

}  // namespace
