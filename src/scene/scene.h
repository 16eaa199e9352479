// The scene: its state, worked out once per frame from the row clock and the
// pattern cells (scene_update), and the drawing of a frame (scene_draw).
#pragma once
#include <allegro.h>

#include "analysis/parts.h"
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

// Written by scene_update only; read by the passes of scene_draw.
struct SCENE_STATE {
    V3D_f ground_quads[GROUND_QUADS][4];  // the perspective ground, every second one drawn
    MELODY_SPRITE melody_sprites[2][MODULE_MOST_ROWS];  // [bank: flips at each new pass][row]
    HILL hills[2 * MODULE_MOST_ROWS];  // [row] this pattern, [HILL_PREVIOUS + row] the previous one
    char position_line[64];               // "pos:.. order:.. pattern:.. speed:.. timer:.."
    char cells_line[128];                 // the status channels' cells of the current row as text
};

extern SCENE_STATE scene;

// Puts the scene state back as it is when the program starts: for a song
// opened after another.
void scene_reset();

// Recomputes the scene state from the row clock and the song position. Reads
// current_module, so it must be set; channel and pattern numbers out of range
// are masked into range rather than read past the tables.
void scene_update();

// The steps of scene_update, in the order it runs them. Each reads the pattern
// tick counter once, as `pattern_ticks`.
void update_ground(long long pattern_ticks);  // the 36 quads for this clock value
void place_melody_sprite();                   // the current row's creature at the right edge, if it has a note
void move_melody_sprites();                   // current bank slides left, the other bank rises
void update_hills(long long pattern_ticks);   // hills of the current and, past position 0, previous pattern
void update_status_lines();                   // position_line and cells_line from the clock

// A tick count as the scene's geometry uses it: held at 2^30, by which time
// every quad, hill, drum and tower driven by it has long left the screen, so
// that the coordinates worked out from it stay small however long the program
// runs (a one-position song never resets the pattern ticks). Never negative.
long long geometry_ticks(long long ticks);

// For parts worked out note by note: the cell of `part` sounding at `row` of
// `pattern`, the one starting its note on that row or on an earlier row of the
// pattern whose note lasts past it; an empty cell when the part is silent.
const CELL *part_cell_sounding(SCENE_PART part, int pattern, int row);

// The eight drawing passes onto `page`, with the pictures of scene_datafile.
// Text is centred on the page, which is the screen in the program.
void scene_draw(BITMAP *page);

// The passes of scene_draw, back to front. The tick counters are read once per pass.
void draw_order_list(BITMAP *page);
void draw_hills(BITMAP *page);
void draw_melody_sprites(BITMAP *page);
void draw_ground_band(BITMAP *page);
void draw_ground_strip(BITMAP *page);
void draw_drums(BITMAP *page);
void draw_tiles(BITMAP *page);
void draw_status_text(BITMAP *page);

// The pattern played before this pass: its own when the pass started again at
// the same position, else the one at the previous song position (the song's
// last at position 0; order[0] for an empty song).
int previous_pattern();

// False at song position 0 in its first pass, where no earlier pattern's hills
// are shown.
bool has_previous_pattern();

// The bank of melody_sprites the current pattern's creatures go to. It flips
// at every new pass: with each step of the order, and with each pass that
// started again at the same position.
int current_bank();

// Rows of the pattern shown now and of the previous one.
int current_pattern_rows();
int previous_pattern_rows();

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
