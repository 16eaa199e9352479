// Row clock arithmetic: no window and no player here, so it runs under test as is.
#include "playback/clock.h"

#include <cstring>

#include "module/module.h"
#include "playback/sound_format.h"

ROW_CLOCK row_clock;
SONG_POSITION song_position;

void clock_tick()
{
    row_clock.ticks++;
    row_clock.pattern_ticks++;
}

void clock_advance_frame(int frames_per_second)
{
    if (frames_per_second <= 0)
        return;
    long long owed = (long long)row_clock.frame_remainder + row_clock.rate;
    long long whole = owed / frames_per_second;
    row_clock.frame_remainder = (int)(owed % frames_per_second);
    row_clock.ticks += whole;
    row_clock.pattern_ticks += whole;
}

void clock_start()
{
    song_position.order = 0;
    song_position.pattern = current_module ? current_module->order[0] : 0;
}

void clock_reset()
{
    row_clock.ticks = 0;
    row_clock.pattern_ticks = 0;
    row_clock.rate = 0;
    row_clock.frame_remainder = 0;
    song_position = SONG_POSITION{};
    clock_start();
}

long long shown_pattern_ticks()
{
    int rows = current_module ? module_pattern_rows(current_module, song_position.pattern) : MODULE_DEFAULT_ROWS;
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
static long long limit_pattern_ticks(LIMIT limit)
{
    long long before = row_clock.pattern_ticks.load();
    // Most frames change nothing; they only read.
    while (limit(before) != before && !row_clock.pattern_ticks.compare_exchange_weak(before, limit(before))) {
    }
    return before;
}

long long clock_resync_pattern_ticks(int player_row, long long ended_pattern_ticks, long long row_ticks_heard)
{
    auto hand_over = [=](long long ticks) { return handed_over(ticks, player_row, ended_pattern_ticks, row_ticks_heard); };
    long long before = limit_pattern_ticks(hand_over);
    return before - hand_over(before);
}

static long long row_start(int player_row) { return (long long)TICKS_PER_ROW * (player_row > 0 ? player_row : 0); }

void clock_catch_up_to_row(int player_row, long long row_ticks_heard)
{
    long long floor = row_start(player_row) + (row_ticks_heard > 0 ? within_row(row_ticks_heard) : 0);
    limit_pattern_ticks([floor](long long ticks) { return ticks < floor ? floor : ticks; });
}

void clock_hold_back_to_row(int player_row, long long pattern_length_ticks)
{
    if (player_row < 0 || pattern_length_ticks <= 0)
        return;
    long long row_end = row_start(player_row) + TICKS_PER_ROW - 1;
    if (row_end >= pattern_length_ticks)
        row_end = pattern_length_ticks - 1;  // a row the shown pattern does not have: its last
    limit_pattern_ticks([=](long long ticks) { return ticks > row_end ? row_end : ticks; });
}

// Returns the period to install when the rate changed, else 0.
static int rerate(int tempo, int speed)
{
    int r = clock_rate_for(tempo, speed);
    if (r == 0 || r == row_clock.rate)
        return 0;
    row_clock.rate = r;
    return CLOCK_TIMERS_PER_SECOND / r;
}

// Only positions inside the song may index the order list; anything else
// (no player reports -1) says nothing about where the song is.
static bool is_in_song(int order)
{
    return current_module && order >= 0 && order < current_module->song_length;
}

// True when the player reports a pass the frame does not show yet: another
// position, or the same one with its row gone back.
static bool is_new_pass(int order, int player_row)
{
    if (order != song_position.order)
        return true;
    return player_row >= 0 && player_row < song_position.player_row;
}

// Starts showing the pass the player reports: its position, and the pattern
// ticks within the player's row, carrying what the last pass ran over.
static void begin_pass(int order, int player_row, long long row_ticks_heard)
{
    song_position.repeating = order == song_position.order;
    if (song_position.repeating)
        song_position.repeats++;
    song_position.passes++;
    long long ended_pattern_ticks = shown_pattern_ticks();
    song_position.order = (unsigned char)order;
    song_position.pattern = current_module->order[song_position.order];
    clock_resync_pattern_ticks(player_row, ended_pattern_ticks, row_ticks_heard);
    clock_catch_up_to_row(player_row, row_ticks_heard);
}

// Follows the player: into a new pass when it reports one (with the ticks
// resynchronised), else, with `hold_back`, keeps the clock within the row
// heard: never past its end, never before the point of it heard. A clock
// left behind within a pass would stay behind until the pass ends: a forward
// jump inside the position, or a late poll on a busy machine that held the
// clock back at an old row. Notes the player's row for the next frame.
static void follow_pass(int order, int player_row, bool hold_back, long long row_ticks_heard = -1)
{
    if (!is_in_song(order))
        return;
    if (is_new_pass(order, player_row))
        begin_pass(order, player_row, row_ticks_heard);
    else if (hold_back && player_row >= 0) {
        clock_hold_back_to_row(player_row, shown_pattern_ticks());
        clock_catch_up_to_row(player_row, row_ticks_heard);
    }
    if (player_row >= 0 && player_row < MODULE_MOST_ROWS)
        song_position.player_row = (unsigned char)player_row;
}

// pattern_ticks / 60, held at the last row: the clock may run past it until the
// player's next pass shows up.
static unsigned char row_from_clock()
{
    long long r = row_clock.pattern_ticks.load() / TICKS_PER_ROW;
    long long last = shown_pattern_ticks() / TICKS_PER_ROW - 1;
    if (r < 0)
        return 0;  // never: the counters only grow, and resyncs stop at 0
    return (unsigned char)(r < last ? r : last);
}

static void copy_current_cells()
{
    if (!current_module)
        return;
    int channels = current_module->channels < MODULE_MOST_CHANNELS ? current_module->channels : MODULE_MOST_CHANNELS;
    for (int ch = 0; ch < channels; ch++)
        song_position.row_cells[ch] = *module_cell(current_module, song_position.pattern, song_position.row, ch);
}

// Rows of the song before position `order`, each position counting its
// pattern's rows (a position the player skips counts none).
static long rows_before(int order)
{
    long rows = 0;
    for (int c = 0; c < order; c++) {
        int pattern = module_pattern_at(current_module, c);
        rows += pattern < 0 ? 0 : module_pattern_rows(current_module, pattern);
    }
    return rows;
}

// Below 1 even at the last row: the song is counted one 64-row pattern longer.
static float position_fraction(int player_row)
{
    if (!current_module)
        return 0;
    if (player_row < 0)
        player_row = 0;
    long song_rows = rows_before(current_module->song_length);
    return (float)((rows_before(song_position.order) + (double)player_row) / (song_rows + (double)MODULE_DEFAULT_ROWS));
}

// The row, its cells and the song fraction, from the pattern ticks as they stand.
static void settle_row(int player_row)
{
    song_position.row = row_from_clock();
    copy_current_cells();
    song_position.song_fraction = position_fraction(player_row);
}

// Ticks at the installed rate that `samples` of the player's sound last, or
// -1 for none.
static long long ticks_of_samples(long long samples)
{
    if (samples < 0 || row_clock.rate <= 0)
        return -1;
    return samples * row_clock.rate / LIVE_SAMPLE_RATE;
}

int clock_track(int tempo, int speed, int order, int player_row, CLOCK_TIMER_INSTALLER install_timer,
                long long row_samples_heard)
{
    // The new rate goes in before the pass step, so the ticks of a new
    // pattern already come at that pattern's rate.
    int period = rerate(tempo, speed);
    if (period > 0 && install_timer)
        install_timer(period);
    follow_pass(order, player_row, true, ticks_of_samples(row_samples_heard));
    settle_row(player_row);
    return period;
}

void clock_track_exact(int tempo, int speed, int order, int player_row, long long pattern_ticks)
{
    rerate(tempo, speed);
    follow_pass(order, player_row, false);
    row_clock.pattern_ticks = pattern_ticks < 0 ? 0 : pattern_ticks;
    settle_row(player_row);
}
