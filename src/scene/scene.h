// Scene state (recomputed every frame) and the drawing of a frame.
#pragma once
#include <allegro.h>

extern V3D_f grnd[36][4];  // ground quads, every second one drawn
extern int bugz[2][64][4]; // melody sprites: [bank][row] = x, y, size, reserved
extern int hills[128][3];  // bass hills: [row, 64+row previous pattern] = x, y, layer

enum { BUG_X, BUG_Y, BUG_SIZE };
enum { HILL_X, HILL_Y, HILL_LAYER };

enum {
    GROUND_QUADS = 36,
    BUG_ROWS_DRAWN = 60,   // rows 60-63 still move but are never shown
    HILL_ROWS = 63,        // rows 0-62; entries 63 and 127 stay empty
    HILL_PREVIOUS = 64,    // entry 64 + r: row r of the previous song position
    HILL_LAYERS = 12       // bass note + 1
};

// Second half of update_current_data: recompute grnd, bugz, hills from the clock.
// Reads `module`, so it must be set; channel and pattern numbers out of range
// are masked into range rather than read past the tables.
void scene_update();

// The steps of scene_update, in the order it runs them. Each reads `row` once.
void update_ground(int row_now);  // the 36 quads for this clock value
void place_melody_sprite();       // the current row's sprite at the right edge, if it has a note
void move_melody_sprites();       // current bank slides left, the other bank rises
void update_hills(int row_now);   // hills of the current and, past position 0, previous pattern

// The eight drawing passes onto `page`, with the pictures of the global `data`.
// Text is centred on the page, which is the screen in the program.
void scene_draw(BITMAP *page);

// The passes of scene_draw, back to front. `row` and `sec` are read once per pass.
void draw_order_list(BITMAP *page);
void draw_hills(BITMAP *page);
void draw_melody_sprites(BITMAP *page);
void draw_ground_band(BITMAP *page);
void draw_ground_strip(BITMAP *page);
void draw_drums(BITMAP *page);
void draw_tiles(BITMAP *page);
void draw_status_text(BITMAP *page);

// Pattern numbers the passes share: the one at the previous song position
// (the song's last at position 0; order[0] for an empty song).
int previous_pattern();
