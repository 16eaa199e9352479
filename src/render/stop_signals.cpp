/*
 * Records stop signals in a flag for the render to poll. render_catch_stop_signals installs the
 * handler, which does nothing but store the signal number; the other two functions turn such a
 * number into an exit status and a name.
 */
#include "render/stop_signals.h"

#include <cstring>

volatile sig_atomic_t render_stop_signal = 0;

static const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static void on_stop_signal(int sig) { render_stop_signal = sig; }

void render_catch_stop_signals()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : STOP_SIGNALS) {
        struct sigaction was;
        // With a null new action this call only reads the current one.
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

int render_signal_status(int sig) { return 128 + sig; }

std::string render_signal_name(int sig)
{
    static const struct {
        int sig;
        const char *name;
    } names[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto &n : names)
        if (n.sig == sig)
            return n.name;
    return "signal " + std::to_string(sig);
}
