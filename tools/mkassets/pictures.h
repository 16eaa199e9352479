// The scene's pictures, each drawn from code into a new 8-bit memory bitmap
// that uses the palette of paint.h. Each returns null when out of memory.
#pragma once
#include <allegro.h>

BITMAP *draw_ground_texture();    // 256x256, opaque: cobbles in mossy grass
BITMAP *draw_fence_tile();        // 127x127, repeats every 64 pixels
BITMAP *draw_hill(int distance);  // 255x127; distance 0 is the farthest (object 2), 4 the nearest
BITMAP *draw_creature(bool wings_up);  // 128x128 melody sprite, outlined in ink
BITMAP *draw_tower();             // 255x255 order-list block
BITMAP *draw_drum();              // 127x127 drum sprite
BITMAP *draw_kick();              // 96x96 bass drum, the low hits
BITMAP *draw_snare();             // 64x64 snare, the middle hits
BITMAP *draw_hat();               // 48x48 hi-hat, the high hits
