// The drum kit of parts worked out note by note: one picture for each kind of
// hit, each at the size the scene draws it, so the kinds tell apart at a
// glance: a big bass drum seen from the front, a small snare, a pair of hats.
#include "paint.h"
#include "pictures.h"

#include <cmath>
#include <initializer_list>

namespace {

// A ring of `ramp` between radii `inner` and `outer`, lit from the upper left.
void shaded_ring(BITMAP *b, int cx, int cy, double inner, double outer, const RAMP &ramp)
{
    for (int y = (int)(cy - outer); y <= (int)(cy + outer); y++)
        for (int x = (int)(cx - outer); x <= (int)(cx + outer); x++) {
            double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d < inner || d > outer)
                continue;
            double t = 0.55 - 0.35 * (dx + dy) / (outer * 1.414) + (d > outer - 1.5 ? 0.15 : 0);
            putpixel(b, x, y, ramp_pick(ramp, t, x, y));
        }
}

// Two splayed legs from the shell to the ground.
void draw_legs(BITMAP *b, int cx, int top, int bottom, int spread)
{
    int wood = ramp_at(ramp_stone, 0.35);
    for (int side : {-1, 1})
        for (int w = 0; w < 3; w++)
            line(b, cx + side * (spread - 6) + w, top, cx + side * spread + w, bottom, wood);
}

// A cylinder lying upright: shell of `shell`, gold hoops at both ends, seen a
// little from above so the top head shows as an ellipse.
void draw_cylinder(BITMAP *b, int cx, int rx, int top, int bottom, int ry, const RAMP &shell)
{
    const int hoop = 4;
    for (int x = cx - rx; x <= cx + rx; x++) {
        double u = (x - cx) / (double)rx;
        double curve = ry * std::sqrt(std::fmax(0, 1 - u * u));
        double t = 0.45 + 0.4 * (-u * 0.8 + std::sqrt(std::fmax(0, 1 - u * u)) * 0.6) - 0.1;
        for (int y = top; y <= bottom + (int)curve; y++) {
            bool in_hoop = bottom + curve - y < hoop || (y - (top + curve) >= -hoop && y - (top + curve) < hoop);
            putpixel(b, x, y, ramp_pick(in_hoop ? ramp_gold : shell, t, x, y));
        }
    }
    for (int y = top - ry; y <= top + ry; y++)
        for (int x = cx - rx; x <= cx + rx; x++) {
            double dx = (x - cx) / (double)rx, dy = (y - top) / (double)ry;
            double d = dx * dx + dy * dy;
            if (d <= 1)
                putpixel(b, x, y, ramp_pick(d > 0.75 ? ramp_gold : ramp_stone, 0.9 - 0.2 * dx - 0.1 * dy, x, y));
        }
}

// A thin flat disc of gold: a cymbal seen nearly edge on.
void draw_cymbal(BITMAP *b, int cx, int cy, int rx, int ry)
{
    for (int y = cy - ry; y <= cy + ry; y++)
        for (int x = cx - rx; x <= cx + rx; x++) {
            double dx = (x - cx) / (double)rx, dy = (y - cy) / (double)ry;
            double d = dx * dx + dy * dy;
            if (d > 1)
                continue;
            // Rings of the lathe, a bright bell in the middle.
            double t = 0.6 - 0.3 * dx - 0.25 * dy + (d < 0.08 ? 0.3 : 0) + ((int)(d * 10) % 2 ? -0.08 : 0);
            putpixel(b, x, y, ramp_pick(ramp_gold, t, x, y));
        }
}

}  // namespace

BITMAP *draw_kick()
{
    const int size = 96, cx = 47, cy = 44, outer = 40;
    BITMAP *b = blank_bitmap(size, size);
    if (!b)
        return nullptr;
    draw_legs(b, cx, cy + 20, size - 4, outer - 2);
    // The front head, cream with a red emblem, inside the red shell and gold hoop.
    shaded_ellipse(b, cx, cy, outer - 9, outer - 9, ramp_stone, 0.7, 1.0);
    shaded_ellipse(b, cx, cy + 4, 13, 13, ramp_red, 0.45, 0.9);
    shaded_ellipse(b, cx, cy + 4, 6, 6, ramp_gold, 0.6, 1.0);
    shaded_ring(b, cx, cy, outer - 9, outer - 4, ramp_gold);
    shaded_ring(b, cx, cy, outer - 4, outer, ramp_red);
    // Tension rods round the rim.
    for (int i = 0; i < 8; i++) {
        double a = M_PI * i / 4;
        int x = cx + (int)std::lround((outer - 2) * std::cos(a)), y = cy + (int)std::lround((outer - 2) * std::sin(a));
        rectfill(b, x - 1, y - 1, x + 1, y + 1, ramp_at(ramp_stone, 0.95));
    }
    add_outline(b, PAL_INK, 1);
    return b;
}

BITMAP *draw_snare()
{
    const int size = 64;
    BITMAP *b = blank_bitmap(size, size);
    if (!b)
        return nullptr;
    draw_legs(b, 31, 44, size - 3, 22);
    draw_cylinder(b, 31, 26, 26, 40, 8, ramp_cyan);
    // One stick resting on the head, its tip on the near side.
    for (int w = -1; w <= 1; w++)
        line(b, 50 + w, 4, 30 + w, 26, ramp_at(ramp_wood, 0.8 - 0.2 * w));
    shaded_ellipse(b, 30, 26, 3, 3, ramp_wood, 0.3, 1.0);
    add_outline(b, PAL_INK, 1);
    return b;
}

BITMAP *draw_hat()
{
    const int size = 48;
    BITMAP *b = blank_bitmap(size, size);
    if (!b)
        return nullptr;
    int rod = ramp_at(ramp_stone, 0.6);
    // The stand: a rod through both cymbals on a three-legged foot.
    vline(b, 23, 6, 40, rod);
    vline(b, 24, 6, 40, ramp_at(ramp_stone, 0.85));
    for (int w = 0; w < 2; w++) {
        line(b, 23 + w, 40, 12 + w, 45, rod);
        line(b, 23 + w, 40, 35 + w, 45, rod);
        vline(b, 23 + w, 40, 45, rod);
    }
    draw_cymbal(b, 23, 18, 20, 4);
    draw_cymbal(b, 23, 11, 20, 4);
    add_outline(b, PAL_INK, 1);
    return b;
}
