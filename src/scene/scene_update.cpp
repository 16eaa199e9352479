// Scene state: the ground quads, the melody sprites and the bass hills, worked
// out once per frame from the row clock and the pattern cells. No drawing here.
#include "scene/scene.h"

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"

V3D_f grnd[36][4];
int bugz[2][64][4];
int hills[128][3];

// Indices into the module's tables are masked so that a stray value reads a
// wrong cell instead of memory outside the record.
static int pattern_at(int position)
{
    return module->order[position & (MOD_POSITIONS - 1)] & (MOD_PATTERNS - 1);
}

int previous_pattern()
{
    if (cur_order != 0)
        return pattern_at(cur_order - 1);
    // An empty song has no last position; order[0] is the nearest thing.
    return pattern_at(module->n_order ? module->n_order - 1 : 0);
}

static void set_vertex(V3D_f *v, double x, double y, double z, double u, double vv)
{
    v->x = (float)x;
    v->y = (float)y;
    v->z = (float)z;
    v->u = (float)u;
    v->v = (float)vv;
    v->c = 0;
}

void update_ground(int row_now)
{
    // 4 * row in double: the same value as the integer product, without the
    // overflow a very long one-position song would reach.
    double shift = 4.0 * row_now;
    for (int c = 0; c < GROUND_QUADS; c++) {
        double x = 480.0 * c + 640.0 - shift;
        set_vertex(&grnd[c][0], x, 480, 1, 255, 255);
        set_vertex(&grnd[c][1], x / 4 + 240, 360, 50, 255, 1);
        set_vertex(&grnd[c][2], (x - 480) / 4 + 240, 360, 50, 1, 1);
        set_vertex(&grnd[c][3], x - 480, 480, 1, 1, 255);
    }
}

static int current_bank() { return cur_order & 1; }

void place_melody_sprite()
{
    const unsigned char *cell = cur_data[chan_melody & 3];
    if (cell[0] == NO_NOTE)
        return;
    // The clock holds cur_row at 63; guard anyway, it indexes a 64-entry bank.
    int r = cur_row < MOD_ROWS ? cur_row : MOD_ROWS - 1;
    int *bug = bugz[current_bank()][r];
    bug[BUG_X] = 640;
    bug[BUG_Y] = 250 - 10 * cell[0] - 100 * (cell[1] & 1);
    bug[BUG_SIZE] = 4 * cell[5] + 16;
}

void move_melody_sprites()
{
    int *current = &bugz[current_bank()][0][0];
    int *other = &bugz[1 - current_bank()][0][0];
    for (int c = 0; c < MOD_ROWS; c++) {
        int *bug = current + 4 * c;
        if (bug[BUG_X] > 10 * c)
            bug[BUG_X] -= 16;
        // A vanished sprite is held where it is: left to rise forever its y
        // would overflow after a long enough run, and it is never shown anyway.
        bug = other + 4 * c;
        if (bug[BUG_SIZE] == 0)
            continue;
        bug[BUG_Y] -= 4 * (c % 8) + 4;
        if (bug[BUG_Y] < -bug[BUG_SIZE])
            bug[BUG_SIZE] = 0;
    }
}

// Sets one hill entry from a bass cell; `ticks` is the clock value relative to
// the start of that cell's pattern. A cell without a note clears the layer only.
static void set_hill(int *hill, const CELL *cell, int c, long long ticks)
{
    if (cell->note == NO_NOTE) {
        hill[HILL_LAYER] = 0;
        return;
    }
    int bsh = cell->note;
    int k = bsh / 2 + 1;
    hill[HILL_X] = (int)((60 * c) / k - ticks / k + 640);
    hill[HILL_Y] = 320 - 10 * bsh;
    hill[HILL_LAYER] = bsh + 1;
}

void update_hills(int row_now)
{
    int bass = chan_bass & 3;
    int now = cur_pattern & (MOD_PATTERNS - 1);
    int before = cur_order != 0 ? previous_pattern() : -1;
    for (int c = 0; c < HILL_ROWS; c++) {
        if (before >= 0)
            set_hill(hills[HILL_PREVIOUS + c], &module->pattern[before][c][bass], c,
                     (long long)row_now + TICKS_PER_PATTERN);
        set_hill(hills[c], &module->pattern[now][c][bass], c, row_now);
    }
}

void scene_update()
{
    update_ground(row);
    place_melody_sprite();
    move_melody_sprites();
    update_hills(row);
}
