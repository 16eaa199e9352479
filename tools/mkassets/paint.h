// Shared palette and drawing helpers for the scene's pictures. Everything here
// is deterministic: the same build always draws the same pixels.
#pragma once
#include <allegro.h>
#include <cstdint>

#include "scene/datafile_layout.h"

// A run of palette entries that goes from dark (first) to light (first + count - 1).
struct RAMP {
    int first;
    int count;
};

// Palette entries drawn by number: the program's own, and a white of the pictures'.
enum {
    PAL_MASK = COLOR_MASK,
    PAL_INK = COLOR_INK,
    PAL_GROUND_BAND = COLOR_GROUND_BAND,
    PAL_SKY = COLOR_SKY,
    PAL_WHITE = 253
};

extern const RAMP ramp_ink;     // near-black ink up to a dusky grey-violet
extern const RAMP ramp_stone;   // warm grey to cream
extern const RAMP ramp_wood;
extern const RAMP ramp_gold;
extern const RAMP ramp_red;
extern const RAMP ramp_pink;
extern const RAMP ramp_cyan;
extern const RAMP ramp_meadow;  // the ground; entry 116 is the band colour
extern const RAMP ramp_hill[5]; // hills, farthest (object 2) first
extern const RAMP ramp_tower;
extern const RAMP ramp_roof;
extern const RAMP ramp_snow;

extern PALETTE asset_palette;

// Fills asset_palette with the scene's 256 colours.
void build_palette();

// Fixed-seed generator (xorshift32); a zero seed is replaced by a constant.
struct RNG {
    uint32_t state;
};
RNG rng_seeded(uint32_t seed);
uint32_t rng_next(RNG &r);
// Uniform in [lo, hi).
double rng_range(RNG &r, double lo, double hi);

// Smooth value noise in [0, 1] and its sum over octaves, also in [0, 1].
double value_noise(double x, double y, uint32_t seed);
double fractal_noise(double x, double y, int octaves, uint32_t seed);

// The ramp entry for brightness t (clamped to 0..1), with 4x4 ordered dither
// at pixel (x, y) so that shading between entries stays smooth.
int ramp_pick(const RAMP &r, double t, int x, int y);
// The ramp entry for brightness t without dither.
int ramp_at(const RAMP &r, double t);

// Paints every transparent pixel that touches an opaque one (4-neighbours)
// with colour; thickness repeats the step.
void add_outline(BITMAP *b, int color, int thickness);

// Filled ellipse whose pixels are shaded as a lit ball: light from the upper
// left, t from dark to light across the ramp between lo and hi.
void shaded_ellipse(BITMAP *b, int cx, int cy, int rx, int ry, const RAMP &r, double lo, double hi);
// The same ball with each pixel the nearest ramp entry: smooth bands that stay
// clean when the picture is shrunk.
void banded_ellipse(BITMAP *b, int cx, int cy, int rx, int ry, const RAMP &r, double lo, double hi);

// A new 8-bit memory bitmap cleared to the mask colour; null when out of memory.
BITMAP *blank_bitmap(int w, int h);
