// Row clock arithmetic: no window and no player here, so it runs under test as is.
#include "playback/clock.h"

#include <cstdio>
#include <cstring>

#include "module/module.h"

std::atomic<int> sec;
std::atomic<int> row;
int current_speed;
unsigned char cur_order, cur_pattern, cur_row;
unsigned char cur_data[4][6];
float poscent;
char tmp[64];
char tmp2[128];

static_assert(sizeof(CELL) == sizeof cur_data[0], "a row's cells are copied byte for byte");

void timingproc()
{
    sec++;
    row++;
}

void clock_start()
{
    cur_order = 0;
    cur_pattern = module ? module->order[0] : 0;
}

int clock_rate(int tempo, int speed)
{
    if (speed <= 0)
        return 0;  // speed 0 (effect F00) or no player: there is no rate
    int r = tempo * RATE_FACTOR / speed;
    if (r < 1 || r > CLOCK_TIMERS_PER_SECOND)
        return 0;  // no period of the timer would give this rate
    return r;
}

int clock_resync_row()
{
    int before = row.load();
    // A tick landing between the read and the write makes the exchange fail
    // and the step is redone with the new value, so no tick is dropped.
    while (!row.compare_exchange_weak(before, before >= TICKS_PER_PATTERN ? before - TICKS_PER_PATTERN : 0)) {
    }
    return before >= TICKS_PER_PATTERN ? TICKS_PER_PATTERN : before;
}

// Returns the period to install when the rate changed, else 0.
static int rerate(int tempo, int speed)
{
    int r = clock_rate(tempo, speed);
    if (r == 0 || r == current_speed)
        return 0;
    current_speed = r;
    return CLOCK_TIMERS_PER_SECOND / r;
}

static void follow_order(int order)
{
    // Only positions inside the song may index the order list; anything else
    // (no player reports -1) leaves the position where it is.
    if (!module || order < 0 || order >= module->n_order || order == cur_order)
        return;
    cur_order = (unsigned char)order;
    cur_pattern = module->order[cur_order];
    clock_resync_row();
}

// row / 60, held at the last row when a pattern outlasts 3840 ticks (loops,
// delays, a one-position song repeating) until the next order change.
static unsigned char row_from_clock()
{
    int r = row.load() / TICKS_PER_ROW;
    return (unsigned char)(r < MOD_ROWS - 1 ? r : MOD_ROWS - 1);
}

static void copy_current_cells()
{
    if (!module || cur_pattern >= MOD_PATTERNS)
        return;
    memcpy(cur_data, module->pattern[cur_pattern][cur_row], sizeof cur_data);
}

// Below 1 even at the last row: the song is counted one position longer.
static float position_fraction(int player_row)
{
    int n_order = module ? module->n_order : 0;
    if (player_row < 0)
        player_row = 0;
    return (float)((cur_order * 64.0 + player_row) / ((n_order + 1) * 64.0));
}

static const char *note_name(unsigned char note)
{
    return octave[note <= NO_NOTE ? note : (unsigned char)NO_NOTE];
}

static void format_cell_line()
{
    const unsigned char(*c)[6] = cur_data;
    snprintf(tmp2, sizeof tmp2,
             "%2s-%i %2i %X%2X %2s-%i %2i %X%2X %2s-%i %2i %X%2X %2s-%i %2i %X%2X",
             note_name(c[0][0]), c[0][1], c[0][4], c[0][2], c[0][3],
             note_name(c[1][0]), c[1][1], c[1][4], c[1][2], c[1][3],
             note_name(c[2][0]), c[2][1], c[2][4], c[2][2], c[2][3],
             note_name(c[3][0]), c[3][1], c[3][4], c[3][2], c[3][3]);
}

static void format_position_line()
{
    snprintf(tmp, sizeof tmp, "pos:%i order:%i pattern:%i speed:%i timer:%i",
             cur_row, cur_order, cur_pattern, current_speed, sec.load());
}

int clock_track(int tempo, int speed, int order, int player_row)
{
    int period = rerate(tempo, speed);
    follow_order(order);
    cur_row = row_from_clock();
    copy_current_cells();
    poscent = position_fraction(player_row);
    format_cell_line();
    format_position_line();
    return period;
}
