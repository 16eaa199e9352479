// Scene state: the ground quads, the melody creatures, the bass hills and the
// status lines, worked out once per frame from the row clock and the pattern
// cells. No drawing here.
#include "scene/scene.h"

#include <climits>

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"

SCENE_STATE scene;

static int pattern_at(int position)
{
    return current_module->order[position & (MODULE_MOST_POSITIONS - 1)];
}

bool has_previous_pattern() { return song_position.order != 0 || song_position.repeating; }

int previous_pattern()
{
    if (song_position.repeating)
        return song_position.pattern;  // the pass before was this position's
    if (song_position.order != 0)
        return pattern_at(song_position.order - 1);
    // An empty song has no last position; order[0] is the nearest thing.
    int length = current_module->song_length;
    return pattern_at(length ? length - 1 : 0);
}

int current_pattern_rows() { return module_pattern_rows(current_module, song_position.pattern); }
int previous_pattern_rows() { return module_pattern_rows(current_module, previous_pattern()); }

int creature_rows_drawn(int rows) { return rows - rows / 16; }
int hill_rows(int rows) { return rows - 1; }
int creature_line_up_x(int row, int rows) { return PICTURE_WIDTH * row / (rows > 0 ? rows : 1); }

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

// The ticks the ground is drawn at. It repeats every 240 ticks (two quads,
// the textured one and its gap, at 4 pixels a tick) and, from a 64-row
// pattern's 3,840 ticks on, is wound back by whole repeats, so the strip of
// quads covers the screen however long a pattern lasts and the picture stays
// what it would have been.
static long long ground_ticks(long long ticks)
{
    const long long wound_from = ticks_for_rows(MODULE_DEFAULT_ROWS), repeat = 240;
    return ticks < wound_from ? ticks : wound_from + (ticks - wound_from) % repeat;
}

void update_ground(long long pattern_ticks)
{
    double shift = 4.0 * ground_ticks(geometry_ticks(pattern_ticks));
    for (int c = 0; c < GROUND_QUADS; c++) {
        double x = 480.0 * c + 640.0 - shift;
        set_vertex(&scene.ground_quads[c][0], x, 480, 1, 255, 255);
        set_vertex(&scene.ground_quads[c][1], x / 4 + 240, 360, 50, 255, 1);
        set_vertex(&scene.ground_quads[c][2], (x - 480) / 4 + 240, 360, 50, 1, 1);
        set_vertex(&scene.ground_quads[c][3], x - 480, 480, 1, 1, 255);
    }
}

// Each new pass takes the other bank, so the creatures of the pass that ended
// rise away whatever position the song goes to next.
int current_bank() { return song_position.passes & 1; }

void place_melody_sprite()
{
    const CELL *cell = &song_position.row_cells[channel_roles.melody % MODULE_MOST_CHANNELS];
    if (!cell_has_note(cell))
        return;
    // A bank has an entry for every row a pattern can have.
    static_assert(MODULE_MOST_ROWS > UCHAR_MAX, "the row indexes a bank");
    MELODY_SPRITE *sprite = &scene.melody_sprites[current_bank()][song_position.row];
    // Notes longer than a 64-row pattern are drawn at its largest size.
    int length = cell->length < 64 ? cell->length : 64;
    sprite->x = 640;
    sprite->y = 250 - 10 * module_picture_note(cell) - 100 * (module_picture_octave(current_module, cell) & 1);
    sprite->size = 4 * length + 16;
}

void move_melody_sprites()
{
    MELODY_SPRITE *current = scene.melody_sprites[current_bank()];
    MELODY_SPRITE *other = scene.melody_sprites[1 - current_bank()];
    int rows = current_pattern_rows();
    for (int c = 0; c < MODULE_MOST_ROWS; c++) {
        // This pattern's creatures fly left until they line up across the screen.
        if (current[c].x > creature_line_up_x(c, rows))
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
    if (!cell_has_note(cell)) {
        hill->layer = 0;
        return;
    }
    int note = module_picture_note(cell);  // the note heard, where the analysis measured it
    int slowness = note / 2 + 1;  // higher notes: farther mountains that move slower
    hill->x = (int)((60 * c) / slowness - ticks / slowness + 640);
    hill->y = 320 - 10 * note;
    hill->layer = note + 1;
}

void update_hills(long long pattern_ticks)
{
    pattern_ticks = geometry_ticks(pattern_ticks);
    int bass = channel_roles.bass % MODULE_MOST_CHANNELS;
    int now = song_position.pattern;
    int before = has_previous_pattern() ? previous_pattern() : -1;
    if (before >= 0) {
        // The previous pattern ended where this one's ticks began.
        long long before_ticks = pattern_ticks + ticks_for_rows(previous_pattern_rows());
        for (int c = 0; c < hill_rows(previous_pattern_rows()); c++)
            set_hill(&scene.hills[HILL_PREVIOUS + c], module_cell(current_module, before, c, bass), c, before_ticks);
    }
    for (int c = 0; c < hill_rows(current_pattern_rows()); c++)
        set_hill(&scene.hills[c], module_cell(current_module, now, c, bass), c, pattern_ticks);
}

void scene_update()
{
    update_ground(row_clock.pattern_ticks);
    place_melody_sprite();
    move_melody_sprites();
    update_hills(row_clock.pattern_ticks);
    update_status_lines();
}
