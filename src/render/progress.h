// The offline renderer's progress line: what it says and when it is due.
// sivrel-render prints it on standard error while frames are encoded.
#pragma once
#include <cstddef>

struct PROGRESS {
    bool terminal = false;     // standard error is a terminal: one line redrawn with '\r'
    int tenths_shown = 0;      // not a terminal: the last 10% step printed
    double started = 0;        // monotonic seconds when the frames began
    double last_shown = -1e9;  // monotonic seconds of the last redraw
    const char *label = "";    // put before each line: "[2/5] " in a folder's run
};

// Formats one progress line: percent done, video time done of total (m:ss),
// speed as a multiple of real time, time left. `elapsed` is wall time so far
// in seconds. Counts out of range are clamped; speed and time left show as
// "--" until something is done. Returns `buf`.
char *progress_format(char *buf, size_t size, long frames_done, long frames_total, double elapsed);

// Whether a line is due: on a terminal at most every 0.25 s and at the end;
// otherwise at each new 10% step. Pure: reads `p`, changes nothing.
bool progress_due(const PROGRESS *p, long frames_done, long frames_total, double now);

// The 10% steps `frames_done` has reached, 10 at the end; frames_total > 0.
int progress_tenths(long frames_done, long frames_total);
