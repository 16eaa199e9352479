// Row clock: a timer that advances `row` by 60 ticks per pattern row, and the
// per-frame tracking of the song position that the scene and status lines read.
// Nothing here calls DUMB or opens a window; playback.cpp feeds it the player's values.
#pragma once
#include <atomic>

enum {
    TICKS_PER_ROW = 60,
    TICKS_PER_PATTERN = 3840,  // 64 rows
    RATE_FACTOR = 24,
    CLOCK_TIMERS_PER_SECOND = 1193181  // Allegro's TIMERS_PER_SECOND
};

// Shared with the timer thread: atomics so no tick is lost or torn.
extern std::atomic<int> sec;  // ticks since the timer was first installed
extern std::atomic<int> row;  // ticks within the current pattern

extern int current_speed;             // clock rate installed, ticks per second; 0 at start
extern unsigned char cur_order;       // song position last reported by the player
extern unsigned char cur_pattern;     // order[cur_order]
extern unsigned char cur_row;         // row / 60, held at 63
extern unsigned char cur_data[4][6];  // the four cells of the current row
extern float poscent;                 // song-position fraction, below 1
extern char tmp[64];                  // "pos:.. order:.. pattern:.. speed:.. timer:.."
extern char tmp2[128];                // the four cells of the current row as text

// Timer callback: one tick.
void timingproc();
