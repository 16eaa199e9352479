// Scene state: the ground quads, the melody creatures, the bass hills and the
// status lines, worked out once per frame from the row clock and the pattern
// cells. No drawing here.
#include "scene/scene.h"

#include <climits>

#include "analysis/analysis.h"
#include "analysis/parts.h"
#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"

static int pattern_at(const CLOCKED_SONG *song, int position)
{
    return song->module->order[position & (MODULE_MOST_POSITIONS - 1)];
}

bool has_previous_pattern(const CLOCKED_SONG *song) { return song->position.order != 0 || song->position.repeating; }

int previous_pattern(const CLOCKED_SONG *song)
{
    if (song->position.repeating)
        return song->position.pattern;  // the pass before was this position's
    if (song->position.order != 0)
        return pattern_at(song, song->position.order - 1);
    // An empty song has no last position; order[0] is the nearest thing.
    int length = song->module->song_length;
    return pattern_at(song, length ? length - 1 : 0);
}

// The four-channel MOD keeps the previous pattern's placement its pictures
// were made with.
static bool keeps_full_patterns(const CLOCKED_SONG *song)
{
    return song->module->channels == 4 && module_notation(song->module) == NOTATION_MOD;
}

PREVIOUS_PLACE previous_place(const CLOCKED_SONG *song, long long pattern_ticks)
{
    const PASS_ROWS &pass = song->position.previous_pass;
    if (keeps_full_patterns(song) || pass.end == 0) {
        // No pass seen ended yet: the one before is taken as played in full.
        if (!has_previous_pattern(song))
            return {0, 0, 0, 0};
        int rows = previous_pattern_rows(song);
        return {previous_pattern(song), 0, rows, pattern_ticks + ticks_for_rows(rows)};
    }
    int rows = module_pattern_rows(song->module, pass.pattern);
    int end = pass.end < rows ? pass.end : rows;
    int first = pass.first < end ? pass.first : end;
    long long into_pass = pattern_ticks - ticks_for_rows(song->position.pass_first_row);
    return {pass.pattern, first, end, (into_pass > 0 ? into_pass : 0) + ticks_for_rows(end)};
}

int previous_hill_rows(const CLOCKED_SONG *song)
{
    PREVIOUS_PLACE before = previous_place(song, 0);
    return before.end_row > 0 ? hill_rows(module_pattern_rows(song->module, before.pattern)) : 0;
}

int current_first_row(const CLOCKED_SONG *song)
{
    if (keeps_full_patterns(song))
        return 0;
    int rows = current_pattern_rows(song);
    return song->position.pass_first_row < rows ? song->position.pass_first_row : rows;
}

int current_pattern_rows(const CLOCKED_SONG *song) { return module_pattern_rows(song->module, song->position.pattern); }
int previous_pattern_rows(const CLOCKED_SONG *song) { return module_pattern_rows(song->module, previous_pattern(song)); }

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

void update_ground(SCENE_STATE *scene, long long pattern_ticks)
{
    double shift = 4.0 * ground_ticks(geometry_ticks(pattern_ticks));
    for (int c = 0; c < GROUND_QUADS; c++) {
        double x = 480.0 * c + 640.0 - shift;
        set_vertex(&scene->ground_quads[c][0], x, 480, 1, 255, 255);
        set_vertex(&scene->ground_quads[c][1], x / 4 + 240, 360, 50, 255, 1);
        set_vertex(&scene->ground_quads[c][2], (x - 480) / 4 + 240, 360, 50, 1, 1);
        set_vertex(&scene->ground_quads[c][3], x - 480, 480, 1, 1, 255);
    }
}

// Each new pass takes the other bank, so the creatures of the pass that ended
// rise away whatever position the song goes to next.
int current_bank(const CLOCKED_SONG *song) { return song->position.passes & 1; }

// The height a creature is drawn at for its note: higher for higher notes,
// odd octaves 100 pixels above even ones.
static int creature_note_y(const CLOCKED_SONG *song, const CELL *cell)
{
    return 250 - 10 * module_picture_note(cell) - 100 * (module_picture_octave(song->module, cell) & 1);
}

// The creature of a note from one channel's cells, as the four-channel table
// draws it: notes longer than a 64-row pattern at its largest size, whether or
// not it fits the sky.
static void place_channel_creature(const CLOCKED_SONG *song, MELODY_SPRITE *sprite, const CELL *cell)
{
    int length = cell->length < 64 ? cell->length : 64;
    sprite->x = 640;
    sprite->y = creature_note_y(song, cell);
    sprite->size = 4 * length + 16;
}

int part_creature_size(int length)
{
    int size = 4 * length + 16;
    return size < CREATURE_MOST_SIZE ? size : CREATURE_MOST_SIZE;
}

int creature_sky_y(int y, int size)
{
    if (y > SKY_BOTTOM - size)
        y = SKY_BOTTOM - size;
    return y > 0 ? y : 0;
}

// The creature of a melody note worked out note by note: sized by the part's
// note length up to a size that fits the sky, and raised where it would sink
// behind the fence.
static void place_part_creature(const CLOCKED_SONG *song, MELODY_SPRITE *sprite, const CELL *cell, int length)
{
    int size = part_creature_size(length);
    sprite->x = 640;
    sprite->y = creature_sky_y(creature_note_y(song, cell), size);
    sprite->size = size;
}

void place_melody_sprite(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    // A bank has an entry for every row a pattern can have.
    static_assert(MODULE_MOST_ROWS > UCHAR_MAX, "the row indexes a bank");
    MELODY_SPRITE *sprite = &scene->melody_sprites[current_bank(song)][song->position.row];
    if (song->analysis->parts.by_channel) {
        const CELL *cell = &song->position.row_cells[song->analysis->parts.channel_of[PART_MELODY] % MODULE_MOST_CHANNELS];
        if (cell_has_note(cell))
            place_channel_creature(song, sprite, cell);
        return;
    }
    const ROW_PARTS *parts = row_parts(&song->analysis->parts, song->position.pattern, song->position.row);
    if (!parts || parts->channel[PART_MELODY] < 0)
        return;  // no melody note starts on this row
    const CELL *cell = &song->position.row_cells[parts->channel[PART_MELODY] % MODULE_MOST_CHANNELS];
    if (cell_has_note(cell))
        place_part_creature(song, sprite, cell, parts->length[PART_MELODY]);
}

void move_melody_sprites(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    MELODY_SPRITE *current = scene->melody_sprites[current_bank(song)];
    MELODY_SPRITE *other = scene->melody_sprites[1 - current_bank(song)];
    int rows = current_pattern_rows(song);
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

// The bass cell of a row: the bass channel's, or the one starting the bass
// part's note there. A note held over many rows starts on one row only, so it
// raises one hill.
static const CELL *bass_cell(const CLOCKED_SONG *song, int pattern, int row)
{
    if (song->analysis->parts.by_channel)
        return module_cell(song->module, pattern, row, song->analysis->parts.channel_of[PART_BASS] % MODULE_MOST_CHANNELS);
    return part_cell(song->analysis, song->module, PART_BASS, pattern, row);
}

// Sets the hills of rows 0 to `rows` - 1 of `pattern`: those from `first` up
// to before `end` from their bass cells, the rest none.
static void set_hills(HILL *hills, const CLOCKED_SONG *song, int pattern, int rows, int first, int end,
                      long long ticks)
{
    static const CELL no_note = {NO_NOTE, 0, 0, NO_VOLUME, 0, 0, 0, 0};
    for (int c = 0; c < rows; c++)
        set_hill(&hills[c], c >= first && c < end ? bass_cell(song, pattern, c) : &no_note, c, ticks);
}

void update_hills(SCENE_STATE *scene, const CLOCKED_SONG *song, long long pattern_ticks)
{
    pattern_ticks = geometry_ticks(pattern_ticks);
    PREVIOUS_PLACE before = previous_place(song, pattern_ticks);
    if (before.end_row > 0)
        set_hills(&scene->hills[HILL_PREVIOUS], song, before.pattern, previous_hill_rows(song),
                  before.first_row, before.end_row, before.ticks);
    int rows = hill_rows(current_pattern_rows(song));
    set_hills(scene->hills, song, song->position.pattern, rows, current_first_row(song), rows, pattern_ticks);
}

void scene_update(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    update_ground(scene, song->clock.pattern_ticks);
    place_melody_sprite(scene, song);
    move_melody_sprites(scene, song);
    update_hills(scene, song, song->clock.pattern_ticks);
    update_status_lines(scene, song);
}
