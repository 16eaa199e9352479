// The ground: a cobbled texture for the perspective strip and the fence that
// stands along the horizon.
#include "paint.h"
#include "pictures.h"

#include <cmath>

namespace {

const int cobble_cols = 7;  // cells across the texture
const int cobble_rows = 5;  // cells down: taller than wide, the strip squashes v
const double cell_w = 256.0 / cobble_cols;
const double cell_h = 256.0 / cobble_rows;

struct COBBLE_HIT {
    double d1, d2;  // distance to the nearest and second-nearest centre
    double ox, oy;  // offset from the nearest centre, in cell units
    int id;         // which stone
};

void cobble_centre(int cx, int cy, double *x, double *y)
{
    RNG r = rng_seeded(0xc0bb1e00u + (uint32_t)(cy * 31 + cx) * 7919u);
    double jx = rng_range(r, 0.2, 0.8), jy = rng_range(r, 0.2, 0.8);
    *x = (cx + jx) * cell_w;
    *y = (cy + jy) * cell_h;
}

COBBLE_HIT nearest_cobble(double x, double y)
{
    COBBLE_HIT hit = {1e9, 1e9, 0, 0, 0};
    int gx = (int)floor(x / cell_w), gy = (int)floor(y / cell_h);
    for (int cy = gy - 1; cy <= gy + 1; cy++)
        for (int cx = gx - 1; cx <= gx + 1; cx++) {
            double px, py;
            cobble_centre(cx, cy, &px, &py);
            double dx = (x - px) / cell_w, dy = (y - py) / cell_h;
            double d = sqrt(dx * dx + dy * dy);
            if (d < hit.d1) {
                hit.d2 = hit.d1;
                hit.d1 = d;
                hit.ox = dx;
                hit.oy = dy;
                hit.id = cy * 64 + cx + 4096;
            } else if (d < hit.d2) {
                hit.d2 = d;
            }
        }
    return hit;
}

// Lawn in the band's own colour creeps over the left and right edges of the
// paving, so each paved stretch sits in the lawn that fills the gaps between.
bool lawn_edge(int x, int y)
{
    double reach = 5 + 9 * fractal_noise(y / 10.0, 3.5, 3, 61) + 4 * value_noise(y / 2.0, 7.5, 62);
    return x < reach || 255 - x < reach;
}

int lawn_pixel(int x, int y)
{
    double blade = value_noise(x / 1.5, y / 4.0, 63);
    double t = (PAL_GROUND_BAND - ramp_meadow.first) / (double)(ramp_meadow.count - 1);
    return ramp_pick(ramp_meadow, t - 0.04 + 0.14 * (blade - 0.4), x, y);
}

int ground_pixel(int x, int y)
{
    if (lawn_edge(x, y))
        return lawn_pixel(x, y);
    COBBLE_HIT h = nearest_cobble(x + 0.5, y + 0.5);
    double edge = h.d2 - h.d1;  // 0 on the joint between two stones
    double moss = fractal_noise(x / 24.0, y / 24.0, 3, 77);
    double joint = 0.10 + 0.05 * moss;
    if (edge < joint) {
        // Mossy grass between the stones, brighter in tufts.
        double blade = value_noise(x / 1.5, y / 5.0, 5);
        return ramp_pick(ramp_meadow, 0.22 + 0.35 * moss + 0.25 * blade - (joint - edge) * 1.2, x, y);
    }
    RNG r = rng_seeded((uint32_t)h.id * 2654435761u);
    double tone = rng_range(r, 0.30, 0.62);
    // Rounded stone lit from the far left: bright where the surface faces the
    // light, a darker rim just inside the joint.
    double rim = edge < joint + 0.06 ? (joint + 0.06 - edge) * 5.0 : 0;
    double facing = -0.9 * h.ox - 0.7 * h.oy;
    double grain = fractal_noise(x / 6.0, y / 6.0, 3, (uint32_t)h.id) - 0.5;
    double t = tone + 0.45 * facing + 0.22 * grain - rim;
    return ramp_pick(ramp_stone, t, x, y);
}

// A few blades of grass and tiny flowers growing over the stones' edges.
void sprinkle_flowers(BITMAP *b)
{
    RNG r = rng_seeded(4242);
    for (int i = 0; i < 90; i++) {
        int x = (int)rng_range(r, 4, 252), y = (int)rng_range(r, 4, 252);
        COBBLE_HIT h = nearest_cobble(x, y);
        if (h.d2 - h.d1 > 0.2)
            continue;  // flowers grow in the joints only
        int petal = (rng_next(r) & 1) ? ramp_at(ramp_gold, 0.85) : PAL_WHITE;
        // Drawn tall: the strip squashes the texture to half its height.
        rectfill(b, x - 1, y - 2, x + 1, y + 2, petal);
        putpixel(b, x - 2, y, petal);
        putpixel(b, x + 2, y, petal);
        putpixel(b, x, y, ramp_at(ramp_gold, 0.5));
    }
}

}  // namespace

BITMAP *draw_ground_texture()
{
    BITMAP *b = blank_bitmap(256, 256);
    if (!b)
        return nullptr;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            putpixel(b, x, y, ground_pixel(x, y));
    sprinkle_flowers(b);
    return b;
}

namespace {

const int fence_period = 64;
const int picket_spacing = 16;
const int picket_width = 10;
const int picket_top = 12;    // tile row of a picket's point (screen y 340)
const int picket_bottom = 66; // tile row where pickets meet the grass
const int rail_rows[2] = {26, 52};

int wrap(int x)
{
    return ((x % fence_period) + fence_period) % fence_period;
}

// Cream paint lit from the left: light on the left of each plank, shadow on the right.
int paint_pixel(double across, int x, int y)
{
    return ramp_pick(ramp_stone, 0.95 - 0.45 * across, x, y);
}

void draw_rails(BITMAP *b)
{
    for (int rail : rail_rows)
        for (int y = rail; y < rail + 6; y++)
            for (int x = 0; x < b->w; x++) {
                double t = y == rail ? 0.95 : (y >= rail + 4 ? 0.55 : 0.78);
                putpixel(b, x, y, ramp_pick(ramp_stone, t, x, y));
            }
}

void draw_pickets(BITMAP *b)
{
    for (int x = 0; x < b->w; x++) {
        int in_period = wrap(x) % picket_spacing;
        if (in_period >= picket_width)
            continue;
        double across = in_period / (double)(picket_width - 1);
        // A pointed top: the point sits in the middle of the plank.
        int point = picket_top + abs(2 * in_period - (picket_width - 1)) * 2 / 3;
        for (int y = point; y < picket_bottom; y++)
            putpixel(b, x, y, paint_pixel(across, x, y));
    }
}

// Rail shadow on the pickets' faces, so the rails sit behind them.
void shade_under_rails(BITMAP *b)
{
    for (int rail : rail_rows)
        for (int x = 0; x < b->w; x++)
            if (wrap(x) % picket_spacing < picket_width)
                putpixel(b, x, rail + 6, ramp_at(ramp_stone, 0.45));
}

void draw_grass_tufts(BITMAP *b)
{
    for (int x = 0; x < b->w; x++) {
        int px = wrap(x);
        double n = value_noise(px / 3.0, 0, 99) * 0.6 + value_noise(px / 9.0, 4, 98) * 0.4;
        // Blades alternate tall and short to look like tufts; the foot of the
        // strip is ragged so it melts into the lawn below.
        int height = 4 + (int)(n * 14) + ((px * 7) % 5 == 0 ? 5 : 0);
        int base = picket_bottom + 4 + (int)(value_noise(px / 2.0, 9, 97) * 5);
        for (int y = base - height; y < base; y++) {
            double t = 0.28 + 0.45 * (base - y) / (double)height;
            putpixel(b, x, y, ramp_pick(ramp_meadow, t, px, y));
        }
    }
}

}  // namespace

BITMAP *draw_fence_tile()
{
    BITMAP *b = blank_bitmap(127, 127);
    if (!b)
        return nullptr;
    draw_rails(b);
    draw_pickets(b);
    shade_under_rails(b);
    add_outline(b, PAL_INK, 1);
    draw_grass_tufts(b);
    return b;
}
