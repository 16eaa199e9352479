// Five hill silhouettes, from a pale snowy range far away to a green wooded
// mound in front. Each is a height profile filled down to the bottom edge.
#include "paint.h"
#include "pictures.h"

#include <cmath>

namespace {

const int hill_w = 255;
const int hill_h = 127;

// How each of the five layers looks, farthest first.
struct HILL_STYLE {
    int peak_row;       // top of the highest point
    double half_width;  // of the base dome, in pixels
    double sharpness;   // dome exponent: 1 is a cone, 2 and more a round hill
    double roughness;   // amplitude of the ridge noise, in rows
    double detail;      // ridge noise frequency
    bool snow;
    int trees;          // 0 none, 1 round bushes, 2 conifers
};

const HILL_STYLE styles[5] = {
    {1, 126, 1.05, 22, 1 / 14.0, true, 0},
    {10, 124, 1.25, 14, 1 / 18.0, true, 0},
    {18, 122, 1.6, 9, 1 / 22.0, false, 2},
    {24, 118, 1.9, 6, 1 / 26.0, false, 2},
    {8, 112, 2.2, 4, 1 / 30.0, false, 1},
};

// Top row of the smooth dome under the hill at column x (may lie below the picture).
double dome_top(const HILL_STYLE &s, double x)
{
    double from_centre = fabs(x - hill_w / 2.0) / s.half_width;
    return s.peak_row + (hill_h - s.peak_row) * pow(from_centre, s.sharpness);
}

// Top row of the hill at column x, or hill_h when the column is empty.
double profile(const HILL_STYLE &s, int distance, double x)
{
    double from_centre = fabs(x - hill_w / 2.0) / s.half_width;
    if (from_centre >= 1)
        return hill_h;
    double ridge = fractal_noise(x * s.detail, distance * 3.1, 4, 500 + distance) - 0.5;
    // Ridge noise fades out towards the base so the silhouette ends cleanly.
    double top = dome_top(s, x) + ridge * s.roughness * 2 * (1 - from_centre);
    return top < s.peak_row ? s.peak_row : top;
}

// Brightness of the hill's face at (x, y), lit from the upper left: flanks that
// rise to the right face the light. Near the crest the light follows the ridge
// line; deeper down it follows the broad dome, with gullies running downhill.
double face_light(const HILL_STYLE &s, int distance, const double *top, int x, int y)
{
    double depth = y - top[x];
    double crest_slope = (top[x + 1] - top[x - 1]) / 2;
    double dome_slope = (dome_top(s, x) - dome_top(s, x - 2)) / 2;
    double blend = depth / 35 > 1 ? 1 : depth / 35;
    double slope = crest_slope + (dome_slope - crest_slope) * blend;
    uint32_t seed = 900 + (uint32_t)distance;
    double gully = fractal_noise((x + 1) / 9.0, y / 34.0, 3, seed) - fractal_noise((x - 1) / 9.0, y / 34.0, 3, seed);
    return -0.32 * tanh(slope * 0.7) - gully * s.roughness * (s.snow ? 0.09 : 0.025);
}

int hill_pixel(const HILL_STYLE &s, const RAMP &r, int distance, const double *top, int x, int y)
{
    double depth = y - top[x];
    double t = 0.56 + face_light(s, distance, top, x, y);
    t -= 0.004 * depth;                          // darker down the flank
    t += depth > 70 ? (depth - 70) * 0.004 : 0;  // mist in the valley
    if (depth < 2)
        t += 0.2;  // bright rim along the crest
    t += (fractal_noise(x / 6.0, y / 6.0, 2, 950 + distance) - 0.5) * 0.12;
    if (s.snow && depth < 10 + 8 * value_noise(x / 5.0, 0, 31) && y < 40 + 6 * distance)
        return ramp_pick(ramp_snow, 0.75 + 1.2 * face_light(s, distance, top, x, y), x, y);
    return ramp_pick(r, t, x, y);
}

// Round bushes or pointed firs standing along the crest.
void plant_trees(BITMAP *b, const HILL_STYLE &s, const RAMP &r, const double *top, int distance)
{
    RNG rng = rng_seeded(7000 + distance);
    int x = 14 + (int)rng_range(rng, 0, 10);
    while (x < hill_w - 14) {
        int ground = (int)top[x];
        if (ground < hill_h - 40) {
            if (s.trees == 1) {
                int rad = 5 + (int)rng_range(rng, 0, 4);
                shaded_ellipse(b, x, ground - rad + 3, rad, rad, r, 0.15, 0.9);
            } else {
                int height = 10 + (int)rng_range(rng, 0, 8);
                for (int dy = 0; dy < height; dy++) {
                    int half = dy * 4 / height + 1;
                    for (int dx = -half; dx <= half; dx++)
                        putpixel(b, x + dx, ground - height + dy + 2,
                                 ramp_at(r, dx <= 0 ? 0.45 : 0.2));
                }
            }
        }
        x += (s.trees == 1 ? 9 : 7) + (int)rng_range(rng, 0, 16);
    }
}

}  // namespace

BITMAP *draw_hill(int distance)
{
    const HILL_STYLE &s = styles[distance];
    const RAMP &r = ramp_hill[distance];
    BITMAP *b = blank_bitmap(hill_w, hill_h);
    if (!b)
        return nullptr;
    double top[hill_w + 2];
    for (int x = 0; x < hill_w + 2; x++)
        top[x] = profile(s, distance, x - 1);
    for (int x = 0; x < hill_w; x++)
        for (int y = (int)ceil(top[x + 1]); y < hill_h; y++)
            putpixel(b, x, y, hill_pixel(s, r, distance, top, x + 1, y));
    if (s.trees)
        plant_trees(b, s, r, top + 1, distance);
    return b;
}
