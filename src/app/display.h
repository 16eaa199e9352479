// The live program's X display: why it cannot be opened, and the end of the
// program when it goes away.
//
// Xlib's own handler for a connection lost calls exit(), whose atexit
// handlers shut Allegro down; one of them waits for a lock that Allegro's
// input thread holds while that thread is in the very X call that found the
// connection lost, and the program hangs for good. Ours writes one line and
// ends the process at once, from whichever thread finds the loss, running
// no atexit handler.
#pragma once
#include <cstddef>

// Call before allegro_init and again right after it (in case it put a
// handler of its own): a lost connection to the X server then ends the
// program with the line "sivrel: lost the display DISPLAY" on standard
// error and status 1. Also ignores SIGPIPE, so that a write to a server
// that is gone fails into that handler rather than ending the program
// without a word.
void display_end_when_lost();

// Why the display cannot be opened, for the line "sivrel: cannot open the
// display: REASON": "DISPLAY is not set" when `display` (the DISPLAY
// variable, may be NULL) is empty; else what trying to open it says, for
// example "no X server answers at :5 (No such file or directory)".
void display_failure_reason(const char *display, char *reason, size_t size);
