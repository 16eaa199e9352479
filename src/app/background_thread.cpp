#include "app/background_thread.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

const int MAX_CALLBACKS = 16;    // as many as Allegro's own thread keeps
const long PERIOD_NS = 10000000; // the callbacks' period, Allegro's

struct BACKGROUND {
    bg_func callbacks[MAX_CALLBACKS];
    int used;                   // one past the last slot in use
    int holds;                  // disable_interrupts calls not yet undone
    pthread_mutex_t lock;       // guards the three above; held while calling
    pthread_cond_t released;    // signalled when holds comes back to 0
    pthread_t thread;
    std::atomic<bool> running;
};

BACKGROUND background = {{}, 0, 0, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, pthread_t(), {false}};
thread_local bool on_background_thread = false;

void add_ns(timespec *t, long ns)
{
    t->tv_nsec += ns;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec++;
    }
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void *run(void *)
{
    on_background_thread = true;
    // Signals go to the program's own threads, as with Allegro's thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, NULL);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (background.running.load()) {
        add_ns(&next, PERIOD_NS);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // After a stall (a suspended process, a long hold) the ticks missed
        // are not made up in a burst: the schedule starts again from now.
        if (before(next, now)) {
            next = now;
            add_ns(&next, PERIOD_NS);
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
        }
        if (!background.running.load())
            break;
        pthread_mutex_lock(&background.lock);
        while (background.holds > 0 && background.running.load())
            pthread_cond_wait(&background.released, &background.lock);
        for (int i = 0; i < background.used && background.running.load(); i++)
            if (background.callbacks[i])
                background.callbacks[i](1);
        pthread_mutex_unlock(&background.lock);
    }
    return NULL;
}

int start()
{
    pthread_mutex_lock(&background.lock);
    for (bg_func &f : background.callbacks)
        f = NULL;
    background.used = 0;
    background.holds = 0;
    pthread_mutex_unlock(&background.lock);
    background.running.store(true);
    if (pthread_create(&background.thread, NULL, run, NULL) != 0) {
        background.running.store(false);
        return -1;
    }
    return 0;
}

// A hold still in force when Allegro shuts down does not keep the thread
// waiting: it is woken to end.
void stop()
{
    if (!background.running.load())
        return;
    background.running.store(false);
    if (on_background_thread) {
        pthread_detach(background.thread);
        return;
    }
    pthread_mutex_lock(&background.lock);
    pthread_cond_signal(&background.released);
    pthread_mutex_unlock(&background.lock);
    pthread_join(background.thread, NULL);
}

void hold()
{
    pthread_mutex_lock(&background.lock);
    background.holds++;
    pthread_mutex_unlock(&background.lock);
}

void release()
{
    pthread_mutex_lock(&background.lock);
    if (background.holds > 0 && --background.holds == 0)
        pthread_cond_signal(&background.released);
    pthread_mutex_unlock(&background.lock);
}

// The lock for the time of a scope, unless this is the background thread,
// which holds it already while it calls the callbacks: a callback may ask
// how many holds there are, and register or unregister another or itself (a
// driver shutting down from within it, as Allegro's X input handler does on
// a close event).
struct LOCKED {
    bool taken = !on_background_thread;
    LOCKED()
    {
        if (taken)
            pthread_mutex_lock(&background.lock);
    }
    ~LOCKED()
    {
        if (taken)
            pthread_mutex_unlock(&background.lock);
    }
    LOCKED(const LOCKED &) = delete;
    LOCKED &operator=(const LOCKED &) = delete;
};

int held()
{
    LOCKED locked;
    return background.holds;
}

int add(bg_func f)
{
    LOCKED locked;
    for (int slot = 0; slot < MAX_CALLBACKS; slot++)
        if (!background.callbacks[slot]) {
            background.callbacks[slot] = f;
            if (slot >= background.used)
                background.used = slot + 1;
            return 0;
        }
    return -1;
}

int drop(bg_func f)
{
    LOCKED locked;
    int result = -1;
    for (int i = 0; i < background.used; i++)
        if (background.callbacks[i] == f) {
            background.callbacks[i] = NULL;
            result = 0;
            break;
        }
    while (background.used > 0 && !background.callbacks[background.used - 1])
        background.used--;
    return result;
}

}  // namespace

void background_thread_install()
{
    _bg_man_pthreads = bg_manager{1, start, stop, add, drop, release, hold, held};
}
