// The asset datafile "sivrel2.dat": objects are addressed by position.
#pragma once
#include <allegro.h>

enum {
    OBJ_TILE = 0,       // bitmap, tile strip, 127x127 region
    OBJ_GROUND = 1,     // bitmap, ground texture, at least 256x256
    OBJ_HILL_FAR = 2,   // bitmaps 2..6: hills, 255x127 region; 2 for the highest notes
    OBJ_HILL_NEAR = 6,
    OBJ_BUG_B = 7,      // bitmap, melody sprite while cur_row & 3 is 2 or 3
    OBJ_BUG_A = 8,      // bitmap, melody sprite while cur_row & 3 is 0 or 1
    OBJ_BLOCK = 9,      // bitmap, order-list block, 255x255 region
    OBJ_PALETTE = 10,   // palette of the whole program
    OBJ_DRUM = 13,      // bitmap, drum sprite, 127x127 region
    OBJ_COUNT = 14
};

enum { COLOR_SKY = 252, COLOR_GROUND_BAND = 116 };

extern DATAFILE *data;  // loaded at start-up, held until exit
