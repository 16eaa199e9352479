// Scene state: the ground quads, the melody creatures, the bass hills and the
// status lines, worked out once per frame from the row clock and the pattern
// cells. No drawing here.
#include "scene/scene.h"

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"

SCENE_STATE scene;

// Indices into the module's tables are masked so that a stray value reads a
// wrong cell instead of memory outside the record.
static int pattern_at(int position)
{
    return current_module->order[position & (MOD_POSITIONS - 1)] & (MOD_PATTERNS - 1);
}

bool has_previous_pattern() { return song_position.order != 0 || song_position.repeating; }

int previous_pattern()
{
    if (song_position.repeating)
        return song_position.pattern & (MOD_PATTERNS - 1);  // the pass before was this position's
    if (song_position.order != 0)
        return pattern_at(song_position.order - 1);
    // An empty song has no last position; order[0] is the nearest thing.
    int length = current_module->song_length;
    return pattern_at(length ? length - 1 : 0);
}

long long geometry_ticks(long long ticks)
{
    const long long held_at = 1LL << 30;
    return ticks < 0 ? 0 : (ticks < held_at ? ticks : held_at);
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

void update_ground(long long pattern_ticks)
{
    // From 4,480 ticks on the last quad is left of the screen. Holding the
    // value a little further keeps the vertices within a few screen widths,
    // which the polygon filler's fixed-point arithmetic needs.
    const long long all_quads_gone = 8192;
    long long ticks = geometry_ticks(pattern_ticks);
    double shift = 4.0 * (ticks < all_quads_gone ? ticks : all_quads_gone);
    for (int c = 0; c < GROUND_QUADS; c++) {
        double x = 480.0 * c + 640.0 - shift;
        set_vertex(&scene.ground_quads[c][0], x, 480, 1, 255, 255);
        set_vertex(&scene.ground_quads[c][1], x / 4 + 240, 360, 50, 255, 1);
        set_vertex(&scene.ground_quads[c][2], (x - 480) / 4 + 240, 360, 50, 1, 1);
        set_vertex(&scene.ground_quads[c][3], x - 480, 480, 1, 1, 255);
    }
}

// The bank flips at every new pass: with each step of the order, and with
// each pass that started again at the same position.
static int current_bank() { return (song_position.order + song_position.repeats) & 1; }

void place_melody_sprite()
{
    const CELL *cell = &song_position.row_cells[channel_roles.melody & 3];
    if (cell->note == NO_NOTE)
        return;
    // The clock holds the row at 63; guard anyway, it indexes a 64-entry bank.
    int r = song_position.row < MOD_ROWS ? song_position.row : MOD_ROWS - 1;
    MELODY_SPRITE *sprite = &scene.melody_sprites[current_bank()][r];
    sprite->x = 640;
    sprite->y = 250 - 10 * cell->note - 100 * (cell->octave & 1);
    sprite->size = 4 * cell->length + 16;
}

void move_melody_sprites()
{
    MELODY_SPRITE *current = scene.melody_sprites[current_bank()];
    MELODY_SPRITE *other = scene.melody_sprites[1 - current_bank()];
    for (int c = 0; c < MOD_ROWS; c++) {
        // This pattern's creatures fly left until they line up, 10 pixels apart.
        if (current[c].x > 10 * c)
            current[c].x -= 16;
        // The previous pattern's rise away. A vanished one is held where it
        // is: left to rise forever its y would overflow after a long enough
        // run, and it is never shown anyway.
        MELODY_SPRITE *rising = &other[c];
        if (rising->size == 0)
            continue;
        rising->y -= 4 * (c % 8) + 4;
        if (rising->y < -rising->size)
            rising->size = 0;
    }
}

// Sets one hill entry from a bass cell; `ticks` is the clock value relative to
// the start of that cell's pattern. A cell without a note clears the layer only.
static void set_hill(HILL *hill, const CELL *cell, int c, long long ticks)
{
    if (cell->note == NO_NOTE) {
        hill->layer = 0;
        return;
    }
    int note = cell->note;
    int slowness = note / 2 + 1;  // higher notes: farther mountains that move slower
    hill->x = (int)((60 * c) / slowness - ticks / slowness + 640);
    hill->y = 320 - 10 * note;
    hill->layer = note + 1;
}

void update_hills(long long pattern_ticks)
{
    pattern_ticks = geometry_ticks(pattern_ticks);
    int bass = channel_roles.bass & 3;
    int now = song_position.pattern & (MOD_PATTERNS - 1);
    int before = has_previous_pattern() ? previous_pattern() : -1;
    for (int c = 0; c < HILL_ROWS; c++) {
        if (before >= 0)
            set_hill(&scene.hills[HILL_PREVIOUS + c], &current_module->pattern[before][c][bass], c,
                     pattern_ticks + TICKS_PER_PATTERN);
        set_hill(&scene.hills[c], &current_module->pattern[now][c][bass], c, pattern_ticks);
    }
}

void scene_update()
{
    update_ground(row_clock.pattern_ticks);
    place_melody_sprite();
    move_melody_sprites();
    update_hills(row_clock.pattern_ticks);
    update_status_lines();
}
