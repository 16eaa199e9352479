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

// Sets the position state to the start of the song: cur_order 0 and
// cur_pattern order[0] of `module` (0 without a module). Call before the first frame.
void clock_start();

// Tracking step for one frame, from the player's state after its poll: re-rates
// the clock, follows an order change, and sets cur_row, cur_data, poscent, tmp2
// and tmp. Returns the timingproc period (1/1193181 s units) to install, or 0
// when the installed rate stands. Speed 0 or a rate below 1 keeps the last rate;
// an order outside the song (or no `module`) counts as no change; a negative
// player row (no player) counts as row 0.
int clock_track(int tempo, int speed, int order, int player_row);

// The clock rate for tempo and speed: tempo * 24 / speed, or 0 when there is
// none (speed 0 or less, or a rate below 1 or above the timer's resolution).
int clock_rate(int tempo, int speed);

// Pulls `row` back at an order change, in one atomic step so a tick arriving
// meanwhile is kept: minus 3840 when row >= 3840, else 0. Returns the ticks taken off.
int clock_resync_row();
