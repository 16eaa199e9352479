// The live program's stop signals: held until Allegro has started, then
// caught into a flag; one that was ignored stays ignored.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>

#include "app/live_stop.h"

namespace {

void stand_in_handler(int) {}  // Allegro's, in the real program

bool blocked(int sig)
{
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, sig) == 1;
}

}  // namespace

// A signal that comes between live_stop_hold and live_stop_catch waits and
// then arrives as a note, not as an end; live_stop_catch replaces the
// handler installed between the two, and SIGHUP, ignored at the start,
// stays ignored.
TEST(LiveStop, HeldThenCaughtAndAnIgnoredSignalStaysIgnored)
{
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction saved[4];
    for (int i = 0; i < 4; i++)
        sigaction(signals[i], nullptr, &saved[i]);
    signal(SIGHUP, SIG_IGN);
    live_stop_signal = 0;

    live_stop_hold();
    for (int sig : signals) {
        EXPECT_TRUE(blocked(sig)) << sig;
        signal(sig, stand_in_handler);
    }
    raise(SIGTERM);
    EXPECT_EQ(live_stop_signal, 0) << "SIGTERM came while held";
    live_stop_catch();
    EXPECT_EQ(live_stop_signal, SIGTERM) << "SIGTERM came while held and was lost";

    struct {
        int sig;
        int noted;  // live_stop_signal after it, from SIGTERM
    } cases[] = {{SIGINT, SIGINT}, {SIGQUIT, SIGQUIT}, {SIGHUP, SIGTERM}, {SIGTERM, SIGTERM}};
    for (const auto &c : cases) {
        live_stop_signal = SIGTERM;
        EXPECT_FALSE(blocked(c.sig)) << c.sig;
        raise(c.sig);
        EXPECT_EQ(live_stop_signal, c.noted) << c.sig;
    }
    struct sigaction hup;
    sigaction(SIGHUP, nullptr, &hup);
    EXPECT_EQ(hup.sa_handler, SIG_IGN);

    live_stop_signal = 0;
    for (int i = 0; i < 4; i++)
        sigaction(signals[i], &saved[i], nullptr);
}

TEST(LiveStop, StatusIs128PlusTheSignal)
{
    EXPECT_EQ(live_stop_status(SIGINT), 130);
    EXPECT_EQ(live_stop_status(SIGTERM), 143);
}
