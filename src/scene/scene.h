// The scene: its state, worked out once per frame from the song's clock and
// its marked cells (scene_update), and the drawing of a frame (scene_draw).
#pragma once
#include <allegro.h>

#include "analysis/parts.h"
#include "playback/clock.h"
#include "module/module.h"
#include "scene/picture_size.h"

enum {
    GROUND_QUADS = 36,
    HILL_PREVIOUS = MODULE_MOST_ROWS,  // entry HILL_PREVIOUS + r: row r of the previous song position
    HILL_LAYERS = 12                   // bass note + 1
};

// One melody creature: a square picture at (x, y), `size` pixels wide; 0 = gone.
struct MELODY_SPRITE {
    int x, y, size;
};

// One bass hill; layer 0 = no hill at this row.
struct HILL {
    int x, y, layer;  // layer = bass note + 1: 1-3 near hills .. 10-12 far mountains
};

// One song's scene: written by scene_update only; read by the passes of scene_draw.
struct SCENE_STATE {
    V3D_f ground_quads[GROUND_QUADS][4];  // the perspective ground, every second one drawn
    MELODY_SPRITE melody_sprites[2][MODULE_MOST_ROWS];  // [bank: flips at each new pass][row]
    HILL hills[2 * MODULE_MOST_ROWS];  // [row] this pattern, [HILL_PREVIOUS + row] the previous one
    char position_line[64];               // "pos:.. order:.. pattern:.. speed:.. timer:.."
    char cells_line[128];                 // the status channels' cells of the current row as text
};

// Recomputes `scene` from `song`: its clock, position, module and analysis,
// which must be set. A song opened gets a fresh SCENE_STATE{}. Channel and
// pattern numbers out of range are masked into range rather than read past
// the tables.
void scene_update(SCENE_STATE *scene, const CLOCKED_SONG *song);

// The steps of scene_update, in the order it runs them. Each reads the pattern
// tick counter once, as `pattern_ticks`.
// The 36 quads for this clock value.
void update_ground(SCENE_STATE *scene, long long pattern_ticks);
// The current row's creature at the right edge, if it has a note.
void place_melody_sprite(SCENE_STATE *scene, const CLOCKED_SONG *song);
// The current bank slides left, the other bank rises.
void move_melody_sprites(SCENE_STATE *scene, const CLOCKED_SONG *song);
// The hills of the current and, past position 0, the previous pattern.
void update_hills(SCENE_STATE *scene, const CLOCKED_SONG *song, long long pattern_ticks);
// position_line and cells_line from the clock.
void update_status_lines(SCENE_STATE *scene, const CLOCKED_SONG *song);

// A tick count as the scene's geometry uses it: held at 2^30, by which time
// every quad, hill, drum and tower driven by it has long left the screen, so
// that the coordinates worked out from it stay small however long the program
// runs (a one-position song never resets the pattern ticks). Never negative.
long long geometry_ticks(long long ticks);

// For parts worked out note by note: the cell of `part` sounding at `row` of
// `pattern`, the one starting its note on that row or on an earlier row of the
// pattern whose note lasts past it; an empty cell when the part is silent.
const CELL *part_cell_sounding(const CLOCKED_SONG *song, SCENE_PART part, int pattern, int row);

// The eight drawing passes of `scene` and `song` onto `page`, with the
// pictures of scene_datafile. Text is centred on the page, which is the
// screen in the program.
void scene_draw(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);

// The passes of scene_draw, back to front. The tick counters are read once per pass.
void draw_order_list(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_hills(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_melody_sprites(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_ground_band(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_ground_strip(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_drums(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_tiles(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);
void draw_status_text(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song);

// The pattern played before this pass: its own when the pass started again at
// the same position, else the one at the previous song position (the song's
// last at position 0; order[0] for an empty song).
int previous_pattern(const CLOCKED_SONG *song);

// False at song position 0 in its first pass, where no earlier pattern's hills
// are shown.
bool has_previous_pattern(const CLOCKED_SONG *song);

// Where the pattern played before this pass is drawn from: the pattern, the
// rows of it that were heard (from first_row up to before end_row; end_row 0
// when none is shown), and the clock relative to the start of that pattern,
// so that its last row heard ends where this pass began. The four-channel MOD
// shows previous_pattern in full, as if played from row 0 to its end; every
// other module the pass the clock saw, cut short by a break or not.
struct PREVIOUS_PLACE {
    int pattern, first_row, end_row;
    long long ticks;
};
PREVIOUS_PLACE previous_place(const CLOCKED_SONG *song, long long pattern_ticks);

// The entries of the previous pattern's hills kept: hill_rows of the
// previous place's pattern, 0 when none is shown.
int previous_hill_rows(const CLOCKED_SONG *song);

// The first row of the pattern shown now whose hits and hills are drawn: the
// row this pass entered at (rows skipped by a jump were not heard); 0 for the
// four-channel MOD.
int current_first_row(const CLOCKED_SONG *song);

// The bank of melody_sprites the current pattern's creatures go to. It flips
// at every new pass: with each step of the order, and with each pass that
// started again at the same position.
int current_bank(const CLOCKED_SONG *song);

// Rows of the pattern shown now and of the previous one.
int current_pattern_rows(const CLOCKED_SONG *song);
int previous_pattern_rows(const CLOCKED_SONG *song);

// Of a pattern of `rows` rows, the rows whose creatures are drawn: as a
// 64-row pattern leaves out rows 60-63, every pattern leaves out its last
// sixteenth. Also the rows whose hills are drawn: all but the last.
int creature_rows_drawn(int rows);
int hill_rows(int rows);

// The sky creatures of parts worked out note by note fly in: above the fence
// (the tiles' top), and no larger than a creature that fits there.
enum { SKY_BOTTOM = 328, CREATURE_MOST_SIZE = 112 };

// A melody creature's size for a note of `length` rows when the parts are
// worked out note by note: 4 pixels a row from 20, up to CREATURE_MOST_SIZE.
int part_creature_size(int length);
// The y of a creature `size` pixels tall wanted at `y`: raised so that it ends
// above SKY_BOTTOM, and never above the top of the picture.
int creature_sky_y(int y, int size);

// The x at which the creature of `row` stops, lined up left to right so that
// a pattern's creatures share the screen's width: 10 pixels a row in a
// 64-row pattern.
int creature_line_up_x(int row, int rows);
