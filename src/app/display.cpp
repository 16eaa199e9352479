/*
 * Prepares the program for a lost X connection and finds out why a display could not be opened.
 * display_end_when_lost formats the message and registers the handler ahead of time, so the
 * handler needs nothing but write and _exit. display_failure_reason makes a trial connection of
 * its own.
 */
#include "app/display.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The line written when the connection is lost, made before it can be: the
// handler only writes it.
static char lost_line[512];
static size_t lost_line_length;

static int on_connection_lost(Display *)
{
    ssize_t ignored = write(STDERR_FILENO, lost_line, lost_line_length);
    (void)ignored;
    _exit(1);
}

void display_end_when_lost()
{
    const char *name = getenv("DISPLAY");
    int n = snprintf(lost_line, sizeof lost_line, "sivrel: lost the display %s\n", name ? name : "");
    // snprintf returns the length it wanted: 600 would become 511, the characters actually stored.
    lost_line_length = n < 0 ? 0 : (size_t)n < sizeof lost_line ? (size_t)n : sizeof lost_line - 1;
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(on_connection_lost);
}

void display_failure_reason(const char *display, char *reason, size_t size)
{
    if (!display || !*display) {
        snprintf(reason, size, "DISPLAY is not set");
        return;
    }
    // Cleared so that a nonzero value below does not stem from an earlier call.
    errno = 0;
    Display *d = XOpenDisplay(display);
    if (d) {
        XCloseDisplay(d);
        snprintf(reason, size, "%s opens, but Allegro could not use it", display);
        return;
    }
    if (errno)
        snprintf(reason, size, "no X server answers at %s (%s)", display, strerror(errno));
    else
        snprintf(reason, size, "the X server at %s refused the connection", display);
}
