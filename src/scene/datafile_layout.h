// The layout of the picture datafile "sivrel2.dat": which object sits at which
// position, what kind it is, and the palette entries drawn by number. Plain
// constants, so the picture tools and the tests share them with the program.
#pragma once

enum DATAFILE_OBJECT {
    OBJ_TILE = 0,          // bitmap, tile strip, 127x127 region
    OBJ_GROUND = 1,        // bitmap, ground texture, at least 256x256
    OBJ_HILL_FAR = 2,      // bitmaps 2..6: hills, 255x127 region; 2 for the highest notes
    OBJ_HILL_NEAR = 6,
    OBJ_CREATURE_B = 7,    // bitmap, melody creature while the row & 3 is 2 or 3
    OBJ_CREATURE_A = 8,    // bitmap, melody creature while the row & 3 is 0 or 1
    OBJ_TOWER = 9,         // bitmap, order-list tower, 255x255 region
    OBJ_PALETTE = 10,      // palette of the whole program
    OBJ_UNUSED_FIRST = 11, // 11 and 12: unused slots, any kind
    OBJ_UNUSED_LAST = 12,
    OBJ_DRUM = 13,         // bitmap, drum sprite, 127x127 region
    // The drums of parts worked out note by note, one picture a kind of hit,
    // each drawn whole at its own size.
    OBJ_DRUM_LOW = 14,     // bitmap, kick
    OBJ_DRUM_MIDDLE = 15,  // bitmap, snare, tom or clap
    OBJ_DRUM_HIGH = 16,    // bitmap, hats and cymbals
    OBJ_COUNT = 17
};

enum DATAFILE_OBJECT_KIND { KIND_BITMAP, KIND_PALETTE, KIND_ANY };

// The kind each object must have.
constexpr DATAFILE_OBJECT_KIND datafile_object_kind(int object)
{
    return object == OBJ_PALETTE ? KIND_PALETTE
         : (object >= OBJ_UNUSED_FIRST && object <= OBJ_UNUSED_LAST) ? KIND_ANY
                                                                     : KIND_BITMAP;
}

// Palette entries the program draws with by number.
enum PALETTE_ENTRY {
    COLOR_MASK = 0,           // transparent in every masked picture
    COLOR_INK = 1,            // true black: the status text (makecol(0, 0, 0) finds it)
    COLOR_GROUND_BAND = 116,  // the band under the ground strip
    COLOR_SKY = 252           // the page is cleared to it every frame
};
