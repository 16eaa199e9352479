// Row clock: a timer that advances the pattern tick counter by 60 ticks per
// pattern row, and the per-frame tracking of the song position that the scene
// reads. Nothing here calls DUMB or opens a window: the frame loop hands it the
// player's values and installs the timer period it asks for.
#pragma once
#include <atomic>

#include "module/module.h"

struct SONG_ANALYSIS;

enum {
    TICKS_PER_ROW = 60,
    RATE_FACTOR = 24,
    CLOCK_TIMERS_PER_SECOND = 1193181  // Allegro's TIMERS_PER_SECOND
};

// The tick counters and the rate that drives them. 64 bits: at the top rate
// (6,120 ticks a second) a 32-bit counter would wrap after four days of a
// one-position song; these take millions of years.
struct ROW_CLOCK {
    std::atomic<long long> ticks{0};          // since the timer was first installed; timer thread
    std::atomic<long long> pattern_ticks{0};  // within the current pattern; timer thread, pulled back at order changes
    int rate = 0;                             // ticks per second installed, 0 at start; clock_track
    int frame_remainder = 0;                  // clock_advance_frame's carried fraction, in 1/fps ticks
};

// A pass over a pattern as the player reported it: the pattern, and its rows
// from `first` (the row the pass entered at) up to before `end` (one past the
// last row reported). A pass cut short by a break ends early; one entered by
// a jump to a row starts late.
struct PASS_ROWS {
    unsigned char pattern;
    unsigned short first, end;
};

// Where the song is, as the frame shows it. Written by clock_start and clock_track.
struct SONG_POSITION {
    unsigned char order;    // song position last reported by the player
    unsigned char pattern;  // the pattern at that position
    unsigned char row;      // pattern_ticks / 60, held at the pattern's last row
    CELL row_cells[MODULE_MOST_CHANNELS];  // the cells of that row, one a channel
    float song_fraction;    // share of the song played, below 1
    unsigned char player_row;  // the row the player last reported, to see a position start again
    unsigned repeats;          // passes that started again at the same position, ever
    bool repeating;            // this pass started again at its own position (its previous pattern is its own)
    unsigned passes;           // new passes since the start, ever: order changes and repeats alike
    unsigned short pass_first_row;  // the row this pass entered at, as the player reported it
    PASS_ROWS previous_pass;   // the pass before this one; end 0 in the first pass
};

// One song as the clock follows it: the module, its analysis (the row's
// cells are its marked cells), the tick counters and the position shown. A
// song opened gets a fresh record; the timer thread touches only the
// counters, atomics so that no tick is lost or torn.
struct CLOCKED_SONG {
    const MODULE *module = nullptr;           // NULL: no song
    const SONG_ANALYSIS *analysis = nullptr;  // NULL: the module's own cells are copied
    ROW_CLOCK clock;
    SONG_POSITION position = {};
};

// Ticks a pattern of `rows` rows lasts.
inline long long ticks_for_rows(int rows) { return (long long)TICKS_PER_ROW * rows; }

// Ticks the pattern shown now lasts: its rows x 60.
long long shown_pattern_ticks(const CLOCKED_SONG *song);

// The timer's step: one tick on both counters.
void clock_tick(ROW_CLOCK *clock);

// In place of the timer, for a renderer that makes frames at a fixed rate:
// moves both counters on by one frame's worth of ticks at the installed rate
// (rate / frames_per_second), carrying the fraction exactly to the next frame.
void clock_advance_frame(ROW_CLOCK *clock, int frames_per_second);

// Sets the position to the start of the song: order 0 and the pattern at
// position 0 of the song's module (0 without a module). Call before the first frame.
void clock_start(CLOCKED_SONG *song);

// Installs the timer that calls clock_tick every `period` 1/1193181 s (the timer's units).
typedef void (*CLOCK_TIMER_INSTALLER)(int period);

// Tracking step for one frame, from the player's state after its poll: re-rates
// the clock (calling `install_timer`, when given, with the new period), then
// follows a new pass, and sets the row, its cells and the song fraction.
// A new pass is an order change, or the same position reported again with its
// row gone back (a one-position song, a jump to its own position, a pattern
// loop): the pattern ticks are resynchronised into the player's row. Within a
// pass the clock is pulled back to the end of the player's row when it runs
// past it (a timer a little fast, a delayed row, a repeat the player has not
// reached yet), and raised to the point of the player's row heard when it
// trails it (a timer a little slow, a late poll, a jump forward inside the
// same position, which no order change announces).
// The player's values are those of the sound being heard.
// Returns the period installed, or 0 when the installed rate stands. Speed 0 or
// a rate below 1 keeps the last rate; an order outside the song (or no
// module) counts as no change; a negative player row (no player) counts
// as row 0 and leaves the ticks alone.
// `row_samples_heard`, when 0 or more, is how many samples of the player's row
// have been heard (at LIVE_SAMPLE_RATE): a new pass then starts at that point
// of the row, and a trailing clock is raised to it; unknown, the clock is
// kept anywhere within the row.
int clock_track(CLOCKED_SONG *song, int tempo, int speed, int order, int player_row,
                CLOCK_TIMER_INSTALLER install_timer = nullptr, long long row_samples_heard = -1);

// The tracking step for a renderer that knows where the music is to the tick:
// follows the rate and new passes as clock_track does, then sets the pattern
// ticks to `pattern_ticks` (60 x the row being heard + the share of it played).
void clock_track_exact(CLOCKED_SONG *song, int tempo, int speed, int order, int player_row, long long pattern_ticks);

// The clock rate for tempo and speed: tempo * 24 / speed, or 0 when there is
// none (speed 0 or less, or a rate below 1 or above the timer's resolution).
int clock_rate_for(int tempo, int speed);

// Pulls pattern_ticks back at an order change, in one atomic step so a tick
// arriving meanwhile is kept: a pattern that ended early hands over at 0; one
// that ran past its length (`ended_pattern_ticks`, its rows x 60) carries its
// surplus into the new pattern, but never more than the player's row there
// accounts for (60 * row + 59; a negative row counts as 0), so a lead the
// clock gained while the player stalled is given back. Returns the ticks
// taken off.
// With `row_ticks_heard` 0 or more, the player's row accounts for that many
// ticks of it rather than all 59.
long long clock_resync_pattern_ticks(ROW_CLOCK *clock, int player_row, long long ended_pattern_ticks,
                                     long long row_ticks_heard = -1);

// Raises pattern_ticks to the start of the player's row (60 * row), or to
// `row_ticks_heard` (at most 59) past it, when they are below it, in one
// atomic step; a negative row counts as 0.
void clock_catch_up_to_row(ROW_CLOCK *clock, int player_row, long long row_ticks_heard = 0);

// Pulls pattern_ticks back to the end of the player's row (60 * row + 59, and
// never past the pattern's last tick, `pattern_length_ticks` - 1) when they
// are past it, in one atomic step; never raises them. The player's row is the
// one being heard, so the picture never shows a row before its sound. Does
// nothing for a negative row (no player).
void clock_hold_back_to_row(ROW_CLOCK *clock, int player_row, long long pattern_length_ticks);
