/*
 * Records stop signals in one flag that ordinary code can poll. live_stop_hold saves which signals
 * were ignored and blocks them all; live_stop_catch relies on that saved state, so it must come
 * second.
 */
#include "app/live_stop.h"

#include <pthread.h>

#include <cstring>

volatile sig_atomic_t live_stop_signal = 0;

static const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const int STOP_SIGNAL_COUNT = sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0];

// Which of STOP_SIGNALS were ignored when the program started.
static bool ignored_at_start[STOP_SIGNAL_COUNT];

static void on_stop_signal(int sig) { live_stop_signal = sig; }

static sigset_t stop_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : STOP_SIGNALS)
        sigaddset(&set, sig);
    return set;
}

void live_stop_hold()
{
    for (int i = 0; i < STOP_SIGNAL_COUNT; i++) {
        struct sigaction was;
        // With no new action given, sigaction only reports the present one.
        ignored_at_start[i] = sigaction(STOP_SIGNALS[i], nullptr, &was) == 0 && was.sa_handler == SIG_IGN;
    }
    sigset_t set = stop_signal_set();
    // Threads created from here on inherit this blocked mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void live_stop_catch()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    struct sigaction ignore = sa;
    ignore.sa_handler = SIG_IGN;
    for (int i = 0; i < STOP_SIGNAL_COUNT; i++)
        sigaction(STOP_SIGNALS[i], ignored_at_start[i] ? &ignore : &sa, nullptr);
    // Unblocked last: a pending signal is delivered right away and must find its handler
    // installed.
    sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int live_stop_status(int sig) { return 128 + sig; }
