// Scene state (recomputed every frame) and the drawing of a frame.
#pragma once
#include <allegro.h>

extern V3D_f grnd[36][4];  // ground quads, every second one drawn
extern int bugz[2][64][4]; // melody sprites: [bank][row] = x, y, size, reserved
extern int hills[128][3];  // bass hills: [row, 64+row previous pattern] = x, y, layer

enum { BUG_X, BUG_Y, BUG_SIZE };
enum { HILL_X, HILL_Y, HILL_LAYER };

// Second half of update_current_data: recompute grnd, bugz, hills from the clock.
void scene_update();

// The eight drawing passes onto `page`, with the pictures of the global `data`.
void scene_draw(BITMAP *page);
