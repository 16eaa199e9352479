/*
 * Holds the shared palette and the drawing tools that the picture code paints with. Colours are
 * mixed as 0 to 255 doubles and stored in the palette, while pictures hold only palette indices
 * chosen from a ramp by brightness. Noise and random numbers depend only on coordinates and seeds,
 * so the same inputs repeat the same picture. The palette must be built before a picture is saved
 * with it, though the ramp lookups work without it.
 */
#include "paint.h"

#include <cmath>

// Ramps are listed dark to light; the palette is built from them below.
const RAMP ramp_ink = {1, 15};
const RAMP ramp_stone = {16, 16};
const RAMP ramp_wood = {32, 16};
const RAMP ramp_gold = {48, 16};
const RAMP ramp_red = {64, 16};
const RAMP ramp_pink = {80, 16};
const RAMP ramp_cyan = {96, 16};
const RAMP ramp_meadow = {112, 16};
const RAMP ramp_hill[5] = {{128, 16}, {144, 16}, {160, 16}, {176, 16}, {192, 16}};
const RAMP ramp_tower = {208, 16};
const RAMP ramp_roof = {224, 16};
// Ends at entry 251, because the entries above it are set singly in build_palette. Ramps must not
// overlap, since fill_ramp overwrites its whole range.
const RAMP ramp_snow = {240, 12};

PALETTE asset_palette;

// Channels run from 0 to 255 and stay fractional, so a key blend followed by haze is rounded only
// once, in to6.
struct RGB8 {
    double r, g, b;
};

static const RGB8 sky = {158, 206, 238};

static RGB8 mix(RGB8 a, RGB8 b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Allegro palette channels have 6 bits, so 255 becomes 63 and 128 becomes 32.
static unsigned char to6(double v)
{
    int i = (int)lround(v / 255.0 * 63.0);
    return (unsigned char)(i < 0 ? 0 : (i > 63 ? 63 : i));
}

static void set_entry(int i, RGB8 c)
{
    asset_palette[i].r = to6(c.r);
    asset_palette[i].g = to6(c.g);
    asset_palette[i].b = to6(c.b);
    asset_palette[i].filler = 0;
}

// Spreads the key colours evenly over the ramp, then pulls the whole ramp
// towards the sky colour by haze (0 none, 1 all sky) for distant things.
static void fill_ramp(const RAMP &r, const RGB8 *keys, int nkeys, double haze)
{
    for (int i = 0; i < r.count; i++) {
        // With 16 entries and 4 keys, entry 7 lands at 1.4, which is 40% of the way from key 1 to
        // key 2. This needs at least two entries and two keys.
        double pos = (double)i / (r.count - 1) * (nkeys - 1);
        int k = (int)pos;
        // The last entry lands exactly on the last key; stepping back one makes it a full blend
        // into that key instead of reading past the array.
        if (k >= nkeys - 1)
            k = nkeys - 2;
        RGB8 c = mix(keys[k], keys[k + 1], pos - k);
        set_entry(r.first + i, mix(c, sky, haze));
    }
}

void build_palette()
{
    // Grey goes in first as a default, so the later calls must follow it or their colours would be
    // lost.
    for (int i = 0; i < 256; i++)
        set_entry(i, {128, 128, 128});
    set_entry(PAL_MASK, {0, 0, 0});

    // Entry 1 is the ink, true black like the mask: Allegro's best fit never
    // answers the mask entry, so makecol(0, 0, 0) for the status text finds this one.
    const RGB8 ink[] = {{0, 0, 0}, {30, 24, 46}, {70, 60, 92}, {122, 112, 140}};
    fill_ramp(ramp_ink, ink, 4, 0);
    const RGB8 stone[] = {{52, 46, 54}, {118, 110, 108}, {196, 188, 172}, {252, 248, 232}};
    fill_ramp(ramp_stone, stone, 4, 0);
    const RGB8 wood[] = {{44, 22, 18}, {112, 62, 32}, {184, 118, 58}, {238, 200, 130}};
    fill_ramp(ramp_wood, wood, 4, 0);
    const RGB8 gold[] = {{82, 42, 12}, {196, 128, 24}, {252, 212, 64}, {255, 250, 206}};
    fill_ramp(ramp_gold, gold, 4, 0);
    const RGB8 red[] = {{58, 10, 26}, {150, 28, 48}, {230, 78, 72}, {255, 192, 168}};
    fill_ramp(ramp_red, red, 4, 0);
    const RGB8 pink[] = {{52, 14, 60}, {138, 40, 128}, {232, 102, 178}, {255, 210, 236}};
    fill_ramp(ramp_pink, pink, 4, 0);
    const RGB8 cyan[] = {{16, 46, 70}, {34, 122, 150}, {112, 208, 224}, {230, 252, 255}};
    fill_ramp(ramp_cyan, cyan, 4, 0);
    const RGB8 meadow[] = {{14, 38, 22}, {74, 128, 46}, {136, 186, 66}, {212, 234, 132}};
    fill_ramp(ramp_meadow, meadow, 4, 0);

    // Hills: nearer hills are greener and darker, farther ones drift towards
    // the sky colour, so the five layers read as depth.
    const RGB8 near[] = {{22, 58, 34}, {52, 120, 50}, {128, 190, 80}, {206, 236, 146}};
    const RGB8 mid[] = {{20, 62, 58}, {44, 118, 96}, {112, 182, 140}, {196, 232, 200}};
    const RGB8 far[] = {{38, 56, 100}, {72, 104, 150}, {140, 170, 206}, {226, 236, 250}};
    fill_ramp(ramp_hill[4], near, 4, 0.0);
    fill_ramp(ramp_hill[3], near, 4, 0.22);
    fill_ramp(ramp_hill[2], mid, 4, 0.30);
    fill_ramp(ramp_hill[1], mid, 4, 0.52);
    // These keys are bluish before haze is added, so haze does not simply rise with distance: 0.45
    // here, 0.52 on the layer in front.
    fill_ramp(ramp_hill[0], far, 4, 0.45);

    const RGB8 tower[] = {{60, 50, 92}, {124, 112, 166}, {196, 190, 228}, {246, 242, 255}};
    // Haze moves the darkest red from 60 to about 101, stored as 25.
    fill_ramp(ramp_tower, tower, 4, 0.42);
    const RGB8 roof[] = {{92, 28, 64}, {176, 64, 98}, {236, 146, 150}, {255, 220, 214}};
    fill_ramp(ramp_roof, roof, 4, 0.36);
    const RGB8 snow[] = {{150, 170, 214}, {210, 222, 244}, {252, 254, 255}};
    fill_ramp(ramp_snow, snow, 3, 0);

    set_entry(PAL_SKY, sky);
    set_entry(PAL_WHITE, {255, 255, 255});
    set_entry(254, {255, 244, 190});  // warm glow
    set_entry(255, {96, 140, 190});   // spare: deeper sky
}

RNG rng_seeded(uint32_t seed)
{
    // A zero state would stay zero through the shifts and xors in rng_next, so seed 0 gets a fixed
    // substitute.
    return RNG{seed ? seed : 0x9e3779b9u};
}

uint32_t rng_next(RNG &r)
{
    uint32_t x = r.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r.state = x;
    return x;
}

double rng_range(RNG &r, double lo, double hi)
{
    // Uses the upper 24 bits as a fraction below 1. Each call advances the generator, so adding or
    // reordering draws changes what follows.
    return lo + (hi - lo) * (rng_next(r) >> 8) / 16777216.0;
}

static uint32_t hash2(int x, int y, uint32_t seed)
{
    // Casting to unsigned lets negative coordinates wrap predictably.
    uint32_t h = seed * 0x27d4eb2du ^ (uint32_t)x * 0x85ebca6bu ^ (uint32_t)y * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

static double lattice(int x, int y, uint32_t seed)
{
    return (hash2(x, y, seed) >> 8) / 16777215.0;
}

double value_noise(double x, double y, uint32_t seed)
{
    // floor, unlike a plain cast, rounds negatives down, keeping the fractions within 0 to 1.
    int ix = (int)floor(x), iy = (int)floor(y);
    double fx = x - ix, fy = y - iy;
    // This easing is flat at both ends, so neighbouring cells join without a visible crease.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

double fractal_noise(double x, double y, int octaves, uint32_t seed)
{
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        sum += weight * value_noise(x, y, seed + (uint32_t)o * 101u);
        total += weight;
        x *= 2;
        y *= 2;
        weight *= 0.5;
    }
    // Dividing by the summed weights, 1.75 for three octaves, keeps the result within 0 to 1. At
    // least one octave is needed.
    return sum / total;
}

static const int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Ordered dithering: the fraction between two ramp entries decides how many pixels of each 4 by 4
// block take the brighter one. With 16 entries, t = 0.5 gives position 7.5, so 8 of the 16 pixels
// use entry 8 and the others entry 7.
int ramp_pick(const RAMP &r, double t, int x, int y)
{
    if (t < 0)
        t = 0;
    if (t > 1)
        t = 1;
    double pos = t * (r.count - 1);
    int step = (int)pos;
    double threshold = (bayer4[y & 3][x & 3] + 0.5) / 16.0;
    if (pos - step > threshold && step < r.count - 1)
        step++;
    return r.first + step;
}

// Rounds to one flat entry, without dithering: 0.85 on a 16-entry ramp gives 12.75, so entry 13.
int ramp_at(const RAMP &r, double t)
{
    if (t < 0)
        t = 0;
    if (t > 1)
        t = 1;
    return r.first + (int)lround(t * (r.count - 1));
}

void add_outline(BITMAP *b, int color, int thickness)
{
    for (int pass = 0; pass < thickness; pass++) {
        BITMAP *copy = create_bitmap(b->w, b->h);
        // Neighbours are read from a copy, so pixels inked in this pass cannot spread further
        // until the next one.
        blit(b, copy, 0, 0, 0, 0, b->w, b->h);
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) {
                if (getpixel(copy, x, y) != 0)
                    continue;
                // The edge tests matter because getpixel returns -1 outside the bitmap, which
                // would count as a painted neighbour.
                bool touches = (x > 0 && getpixel(copy, x - 1, y) != 0) ||
                               (x < b->w - 1 && getpixel(copy, x + 1, y) != 0) ||
                               (y > 0 && getpixel(copy, x, y - 1) != 0) ||
                               (y < b->h - 1 && getpixel(copy, x, y + 1) != 0);
                if (touches)
                    putpixel(b, x, y, color);
            }
        destroy_bitmap(copy);
    }
}

// Paints every pixel of the ellipse with the ramp entry for its light as a
// lit ball (from the upper left and a little towards the viewer), dithered or
// in flat bands.
static void lit_ellipse(BITMAP *b, int cx, int cy, int rx, int ry, const RAMP &r, double lo, double hi,
                        bool dithered)
{
    for (int y = cy - ry; y <= cy + ry; y++)
        for (int x = cx - rx; x <= cx + rx; x++) {
            double dx = (x - cx + 0.5) / (rx + 0.5), dy = (y - cy + 0.5) / (ry + 0.5);
            double d2 = dx * dx + dy * dy;
            // Also keeps the square root below from going negative.
            if (d2 > 1)
                continue;
            // Dot product of the ball's surface normal with a light direction of about unit
            // length, so it stays near -1 to 1 and the next line maps it between lo and hi.
            double light = -0.55 * dx - 0.6 * dy + 0.58 * sqrt(1 - d2);
            double t = lo + (hi - lo) * (0.5 + 0.5 * light);
            putpixel(b, x, y, dithered ? ramp_pick(r, t, x, y) : ramp_at(r, t));
        }
}

void shaded_ellipse(BITMAP *b, int cx, int cy, int rx, int ry, const RAMP &r, double lo, double hi)
{
    lit_ellipse(b, cx, cy, rx, ry, r, lo, hi, true);
}

void banded_ellipse(BITMAP *b, int cx, int cy, int rx, int ry, const RAMP &r, double lo, double hi)
{
    lit_ellipse(b, cx, cy, rx, ry, r, lo, hi, false);
}

// New bitmaps have undefined contents, hence the clear. Returns null when allocation fails;
// otherwise the caller must destroy the bitmap.
BITMAP *blank_bitmap(int w, int h)
{
    BITMAP *b = create_bitmap(w, h);
    if (b)
        clear_to_color(b, PAL_MASK);
    return b;
}
