// Row clock arithmetic: no window and no player here, so it runs under test as is.
#include "playback/clock.h"

#include <cstring>

#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/sound_format.h"

void clock_tick(ROW_CLOCK *clock)
{
    clock->ticks++;
    clock->pattern_ticks++;
}

void clock_advance_frame(ROW_CLOCK *clock, int frames_per_second)
{
    if (frames_per_second <= 0)
        return;
    long long owed = (long long)clock->frame_remainder + clock->rate;
    long long whole = owed / frames_per_second;
    clock->frame_remainder = (int)(owed % frames_per_second);
    clock->ticks += whole;
    clock->pattern_ticks += whole;
}

void clock_start(CLOCKED_SONG *s)
{
    s->position.order = 0;
    s->position.pattern = s->module ? s->module->order[0] : 0;
}

long long shown_pattern_ticks(const CLOCKED_SONG *s)
{
    int rows = s->module ? module_pattern_rows(s->module, s->position.pattern) : MODULE_DEFAULT_ROWS;
    return ticks_for_rows(rows);
}

int clock_rate_for(int tempo, int speed)
{
    if (speed <= 0)
        return 0;  // speed 0 (effect F00) or no player: there is no rate
    int r = tempo * RATE_FACTOR / speed;
    if (r < 1 || r > CLOCK_TIMERS_PER_SECOND)
        return 0;  // no period of the timer would give this rate
    return r;
}

// Ticks of a row heard, 59 at most; the whole row when unknown.
static long long within_row(long long row_ticks_heard)
{
    if (row_ticks_heard < 0 || row_ticks_heard > TICKS_PER_ROW - 1)
        return TICKS_PER_ROW - 1;
    return row_ticks_heard;
}

// The clock value a new pattern starts from, given the one the old pattern reached.
static long long handed_over(long long reached, int player_row, long long ended_pattern_ticks, long long row_ticks_heard)
{
    if (reached < ended_pattern_ticks)
        return 0;
    long long surplus = reached - ended_pattern_ticks;
    long long accounted = (long long)TICKS_PER_ROW * (player_row > 0 ? player_row : 0) + within_row(row_ticks_heard);
    return surplus < accounted ? surplus : accounted;
}

// Replaces pattern_ticks by limit(value) in one atomic step: a tick landing
// between the read and the write makes the exchange fail and the step is
// redone with the new value, so no tick is dropped. Returns the value the
// limit was applied to.
template <typename LIMIT>
static long long limit_pattern_ticks(ROW_CLOCK *clock, LIMIT limit)
{
    long long before = clock->pattern_ticks.load();
    // Most frames change nothing; they only read.
    while (limit(before) != before && !clock->pattern_ticks.compare_exchange_weak(before, limit(before))) {
    }
    return before;
}

long long clock_resync_pattern_ticks(ROW_CLOCK *clock, int player_row, long long ended_pattern_ticks,
                                     long long row_ticks_heard)
{
    auto hand_over = [=](long long ticks) { return handed_over(ticks, player_row, ended_pattern_ticks, row_ticks_heard); };
    long long before = limit_pattern_ticks(clock, hand_over);
    return before - hand_over(before);
}

static long long row_start(int player_row) { return (long long)TICKS_PER_ROW * (player_row > 0 ? player_row : 0); }

void clock_catch_up_to_row(ROW_CLOCK *clock, int player_row, long long row_ticks_heard)
{
    long long floor = row_start(player_row) + (row_ticks_heard > 0 ? within_row(row_ticks_heard) : 0);
    limit_pattern_ticks(clock, [floor](long long ticks) { return ticks < floor ? floor : ticks; });
}

void clock_hold_back_to_row(ROW_CLOCK *clock, int player_row, long long pattern_length_ticks)
{
    if (player_row < 0 || pattern_length_ticks <= 0)
        return;
    long long row_end = row_start(player_row) + TICKS_PER_ROW - 1;
    if (row_end >= pattern_length_ticks)
        row_end = pattern_length_ticks - 1;  // a row the shown pattern does not have: its last
    limit_pattern_ticks(clock, [=](long long ticks) { return ticks > row_end ? row_end : ticks; });
}

// Returns the period to install when the rate changed, else 0.
static int rerate(CLOCKED_SONG *s, int tempo, int speed)
{
    int r = clock_rate_for(tempo, speed);
    if (r == 0 || r == s->clock.rate)
        return 0;
    s->clock.rate = r;
    return CLOCK_TIMERS_PER_SECOND / r;
}

// Only positions inside the song may index the order list; anything else
// (no player reports -1) says nothing about where the song is.
static bool is_in_song(CLOCKED_SONG *s, int order)
{
    return s->module && order >= 0 && order < s->module->song_length;
}

// True when the player reports a pass the frame does not show yet: another
// position, or the same one with its row gone back.
static bool is_new_pass(CLOCKED_SONG *s, int order, int player_row)
{
    if (order != s->position.order)
        return true;
    return player_row >= 0 && player_row < s->position.player_row;
}

// Starts showing the pass the player reports: its position, and the pattern
// ticks within the player's row, carrying what the last pass ran over.
static void begin_pass(CLOCKED_SONG *s, int order, int player_row, long long row_ticks_heard)
{
    s->position.repeating = order == s->position.order;
    if (s->position.repeating)
        s->position.repeats++;
    s->position.passes++;
    // The pass ended at the last row the player reported in it; a pass seen
    // for no frame at all still counts the row it entered at.
    unsigned short first = s->position.pass_first_row;
    unsigned short last = s->position.player_row > first ? s->position.player_row : first;
    s->position.previous_pass = {s->position.pattern, first, (unsigned short)(last + 1)};
    s->position.pass_first_row = (unsigned short)(player_row > 0 && player_row < MODULE_MOST_ROWS ? player_row : 0);
    long long ended_pattern_ticks = shown_pattern_ticks(s);
    s->position.order = (unsigned char)order;
    s->position.pattern = s->module->order[s->position.order];
    clock_resync_pattern_ticks(&s->clock, player_row, ended_pattern_ticks, row_ticks_heard);
    clock_catch_up_to_row(&s->clock, player_row, row_ticks_heard);
}

// Follows the player: into a new pass when it reports one (with the ticks
// resynchronised), else, with `hold_back`, keeps the clock within the row
// heard: never past its end, never before the point of it heard. A clock
// left behind within a pass would stay behind until the pass ends: a forward
// jump inside the position, or a late poll on a busy machine that held the
// clock back at an old row. Notes the player's row for the next frame.
static void follow_pass(CLOCKED_SONG *s, int order, int player_row, bool hold_back, long long row_ticks_heard = -1)
{
    if (!is_in_song(s, order))
        return;
    if (is_new_pass(s, order, player_row))
        begin_pass(s, order, player_row, row_ticks_heard);
    else if (hold_back && player_row >= 0) {
        clock_hold_back_to_row(&s->clock, player_row, shown_pattern_ticks(s));
        clock_catch_up_to_row(&s->clock, player_row, row_ticks_heard);
    }
    if (player_row >= 0 && player_row < MODULE_MOST_ROWS)
        s->position.player_row = (unsigned char)player_row;
}

// pattern_ticks / 60, held at the last row: the clock may run past it until the
// player's next pass shows up.
static unsigned char row_from_clock(CLOCKED_SONG *s)
{
    long long r = s->clock.pattern_ticks.load() / TICKS_PER_ROW;
    long long last = shown_pattern_ticks(s) / TICKS_PER_ROW - 1;
    if (r < 0)
        return 0;  // never: the counters only grow, and resyncs stop at 0
    return (unsigned char)(r < last ? r : last);
}

static void copy_current_cells(CLOCKED_SONG *s)
{
    if (!s->module)
        return;
    int channels = s->module->channels < MODULE_MOST_CHANNELS ? s->module->channels : MODULE_MOST_CHANNELS;
    SONG_POSITION &at = s->position;
    for (int ch = 0; ch < channels; ch++)
        at.row_cells[ch] = *(s->analysis ? analysis_cell(s->analysis, s->module, at.pattern, at.row, ch)
                                         : module_cell(s->module, at.pattern, at.row, ch));
}

// Rows of the song before position `order`, each position counting its
// pattern's rows (a position the player skips counts none).
static long rows_before(CLOCKED_SONG *s, int order)
{
    long rows = 0;
    for (int c = 0; c < order; c++) {
        int pattern = module_pattern_at(s->module, c);
        rows += pattern < 0 ? 0 : module_pattern_rows(s->module, pattern);
    }
    return rows;
}

// Below 1 even at the last row: the song is counted one 64-row pattern longer.
static float position_fraction(CLOCKED_SONG *s, int player_row)
{
    if (!s->module)
        return 0;
    if (player_row < 0)
        player_row = 0;
    long song_rows = rows_before(s, s->module->song_length);
    return (float)((rows_before(s, s->position.order) + (double)player_row) / (song_rows + (double)MODULE_DEFAULT_ROWS));
}

// The row, its cells and the song fraction, from the pattern ticks as they stand.
static void settle_row(CLOCKED_SONG *s, int player_row)
{
    s->position.row = row_from_clock(s);
    copy_current_cells(s);
    s->position.song_fraction = position_fraction(s, player_row);
}

// Ticks at the installed rate that `samples` of the player's sound last, or
// -1 for none.
static long long ticks_of_samples(CLOCKED_SONG *s, long long samples)
{
    if (samples < 0 || s->clock.rate <= 0)
        return -1;
    return samples * s->clock.rate / LIVE_SAMPLE_RATE;
}

int clock_track(CLOCKED_SONG *s, int tempo, int speed, int order, int player_row, CLOCK_TIMER_INSTALLER install_timer,
                long long row_samples_heard)
{
    // The new rate goes in before the pass step, so the ticks of a new
    // pattern already come at that pattern's rate.
    int period = rerate(s, tempo, speed);
    if (period > 0 && install_timer)
        install_timer(period);
    follow_pass(s, order, player_row, true, ticks_of_samples(s, row_samples_heard));
    settle_row(s, player_row);
    return period;
}

void clock_track_exact(CLOCKED_SONG *s, int tempo, int speed, int order, int player_row, long long pattern_ticks)
{
    rerate(s, tempo, speed);
    follow_pass(s, order, player_row, false);
    s->clock.pattern_ticks = pattern_ticks < 0 ? 0 : pattern_ticks;
    settle_row(s, player_row);
}
