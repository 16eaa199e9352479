// The figures: the flying creature of the melody, the drum, and the tower that
// stands for each song position.
#include "paint.h"
#include "pictures.h"

#include <cmath>

namespace {

const int creature_size = 48;

void draw_wing(BITMAP *b, int cx, int cy, int rx, int ry, double angle)
{
    double ca = cos(angle), sa = sin(angle);
    for (int y = cy - 24; y <= cy + 24; y++)
        for (int x = cx - 24; x <= cx + 24; x++) {
            double dx = x - cx + 0.5, dy = y - cy + 0.5;
            double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            double d = u * u + v * v;
            if (d > 1 || x < 0 || y < 0 || x >= b->w || y >= b->h)
                continue;
            // Pale membrane, brighter at the tip, with a darker vein along the middle.
            double t = 0.55 + 0.35 * (u + 1) / 2 - (fabs(v) < 0.12 ? 0.3 : 0);
            putpixel(b, x, y, ramp_pick(ramp_cyan, t, x, y));
        }
}

void draw_antenna(BITMAP *b, int x0, int y0, int x1, int y1)
{
    line(b, x0, y0, x1, y1, ramp_at(ramp_pink, 0.2));
    line(b, x0 + 1, y0, x1 + 1, y1, ramp_at(ramp_pink, 0.2));
    shaded_ellipse(b, x1, y1, 3, 3, ramp_gold, 0.3, 1.0);
}

void draw_face(BITMAP *b, int ex, int ey)
{
    circlefill(b, ex, ey, 6, PAL_WHITE);
    circlefill(b, ex - 2, ey + 1, 3, PAL_INK);
    putpixel(b, ex - 3, ey - 1, PAL_WHITE);
    putpixel(b, ex - 3, ey, PAL_WHITE);
    // A rosy cheek and a small smile below the eye.
    shaded_ellipse(b, ex + 5, ey + 8, 3, 2, ramp_red, 0.55, 0.75);
    hline(b, ex - 5, ey + 10, ex - 2, PAL_INK);
    putpixel(b, ex - 6, ey + 9, PAL_INK);
    putpixel(b, ex - 1, ey + 9, PAL_INK);
}

}  // namespace

BITMAP *draw_creature(bool wings_up)
{
    BITMAP *b = blank_bitmap(creature_size, creature_size);
    if (!b)
        return nullptr;
    const int cx = 24, cy = 29;
    // Wings behind the body: raised in one frame, swept down in the other.
    if (wings_up) {
        draw_wing(b, 31, 12, 15, 7, -1.05);
        draw_wing(b, 22, 12, 13, 6, -1.35);
    } else {
        draw_wing(b, 36, 37, 13, 7, 0.55);
        draw_wing(b, 29, 39, 11, 6, 0.95);
    }
    add_outline(b, PAL_INK, 1);
    // Little legs tucked under the body.
    rectfill(b, 17, cy + 13, 19, cy + 16, PAL_INK);
    rectfill(b, 26, cy + 13, 28, cy + 16, PAL_INK);
    BITMAP *body = blank_bitmap(creature_size, creature_size);
    if (!body) {
        destroy_bitmap(b);
        return nullptr;
    }
    shaded_ellipse(body, cx, cy, 15, 14, ramp_pink, 0.05, 1.0);
    rectfill(body, cx - 9, cy - 10, cx - 8, cy - 9, PAL_WHITE);  // glint of the light
    // Spots on the back.
    shaded_ellipse(body, cx + 8, cy - 6, 3, 3, ramp_gold, 0.45, 1.0);
    shaded_ellipse(body, cx + 11, cy + 3, 2, 2, ramp_gold, 0.45, 1.0);
    draw_antenna(body, cx - 6, cy - 12, cx - 12, cy - 22);
    draw_antenna(body, cx - 1, cy - 13, cx + 1, cy - 24);
    add_outline(body, PAL_INK, 1);
    draw_face(body, cx - 6, cy - 2);
    masked_blit(body, b, 0, 0, 0, 0, creature_size, creature_size);
    destroy_bitmap(body);
    return b;
}

namespace {

const int drum_cx = 63;
const int drum_rx = 46;
const int drum_top = 54;     // centre row of the drum head
const int drum_bottom = 112; // centre row of the bottom rim
const int drum_ry = 13;      // vertical radius of the ellipses

// Cylinder shading: lit from the left, darkest on the right.
double cylinder_light(int x)
{
    double u = (x - drum_cx) / (double)drum_rx;
    return 0.5 + 0.45 * (-u * 0.8 + sqrt(fmax(0, 1 - u * u)) * 0.6) - 0.1;
}

void draw_drum_body(BITMAP *b)
{
    const int hoop = 7;  // height of the gold hoops at top and bottom
    for (int x = drum_cx - drum_rx; x <= drum_cx + drum_rx; x++) {
        double u = (x - drum_cx) / (double)drum_rx;
        double curve = drum_ry * sqrt(fmax(0, 1 - u * u));
        for (int y = drum_top; y <= drum_bottom + (int)curve; y++) {
            double below_top = y - (drum_top + curve) + hoop;  // 0..2*hoop inside the top hoop
            double above_bottom = drum_bottom + curve - y;      // 0..hoop inside the bottom hoop
            double t = cylinder_light(x);
            bool in_hoop = above_bottom < hoop || (below_top >= 0 && below_top < 2 * hoop);
            if (in_hoop && (above_bottom < 2 || (below_top >= 2 * hoop - 2 && below_top < 2 * hoop)))
                t += 0.2;  // a bright lip on each hoop
            putpixel(b, x, y, ramp_pick(in_hoop ? ramp_gold : ramp_red, t, x, y));
        }
    }
}

// The cord crosses between the hoops in a lattice of diagonals.
void draw_cord(BITMAP *b)
{
    const int zig = 8;
    int cord = ramp_at(ramp_stone, 0.9);
    for (int i = 0; i < zig - 1; i++) {
        double a0 = M_PI * (i + 0.5) / zig, a1 = M_PI * (i + 1.5) / zig;
        int x0 = drum_cx - (int)(drum_rx * cos(a0)), x1 = drum_cx - (int)(drum_rx * cos(a1));
        int y0 = drum_top + 7 + (int)(drum_ry * sin(a0));
        int y1 = drum_bottom - 7 + (int)(drum_ry * sin(a1));
        line(b, x0, y0, x1, y1, cord);
        line(b, x0 + 1, y0, x1 + 1, y1, cord);
        line(b, x1, y0, x0, y1, cord);
    }
}

void draw_head(BITMAP *b)
{
    for (int y = drum_top - drum_ry; y <= drum_top + drum_ry; y++)
        for (int x = drum_cx - drum_rx; x <= drum_cx + drum_rx; x++) {
            double dx = (x - drum_cx) / (double)drum_rx, dy = (y - drum_top) / (double)drum_ry;
            double d = dx * dx + dy * dy;
            if (d > 1)
                continue;
            double t = d > 0.8 ? 0.75 : 0.88 - 0.2 * dx - 0.15 * dy;
            putpixel(b, x, y, ramp_pick(d > 0.8 ? ramp_gold : ramp_stone, t, x, y));
        }
}

void draw_stick(BITMAP *b, int x0, int y0, int x1, int y1)
{
    for (int w = -1; w <= 1; w++)
        line(b, x0 + w, y0, x1 + w, y1, ramp_at(ramp_wood, 0.8 - 0.2 * w));
    shaded_ellipse(b, x0, y0, 5, 5, ramp_wood, 0.3, 1.0);
}

}  // namespace

BITMAP *draw_drum()
{
    BITMAP *b = blank_bitmap(127, 127);
    if (!b)
        return nullptr;
    draw_drum_body(b);
    draw_cord(b);
    draw_head(b);
    draw_stick(b, 30, 10, 72, 50);
    draw_stick(b, 98, 6, 52, 52);
    add_outline(b, PAL_INK, 1);
    return b;
}

namespace {

const int tower_cx = 127;
const int tower_rx = 40;   // half width of the shaft
const int roof_base = 70;  // row where the roof meets the balcony
const int spire_tip = 6;

void draw_shaft(BITMAP *b)
{
    for (int y = roof_base + 10; y < 255; y++)
        for (int x = tower_cx - tower_rx; x <= tower_cx + tower_rx; x++) {
            double u = (x - tower_cx) / (double)tower_rx;
            double t = 0.62 - 0.38 * u + 0.15 * sqrt(fmax(0, 1 - u * u)) - 0.15;
            // Courses of stones: a dark joint every 10 rows, staggered bricks.
            int course = (y - roof_base) / 10;
            int brick_x = (int)((asin(fmax(-1.0, fmin(1.0, u))) + 2) * 6) + course * 3;
            if ((y - roof_base) % 10 == 0 || brick_x % 6 == 0)
                t -= 0.16;
            putpixel(b, x, y, ramp_pick(ramp_tower, t, x, y));
        }
}

void draw_balcony(BITMAP *b)
{
    int top = roof_base, bottom = roof_base + 12, rx = tower_rx + 7;
    for (int x = tower_cx - rx; x <= tower_cx + rx; x++) {
        double u = (x - tower_cx) / (double)rx;
        // Crenellations: merlons every 12 pixels.
        int start = ((x - tower_cx + 120) / 6) % 2 ? top - 6 : top;
        for (int y = start; y <= bottom; y++)
            putpixel(b, x, y, ramp_pick(ramp_tower, 0.82 - 0.4 * u - (y > bottom - 3 ? 0.25 : 0), x, y));
    }
}

void draw_roof(BITMAP *b)
{
    for (int y = spire_tip; y < roof_base - 6; y++) {
        double f = (y - spire_tip) / (double)(roof_base - 6 - spire_tip);
        int half = (int)(f * (tower_rx - 2)) + 1;
        for (int x = tower_cx - half; x <= tower_cx + half; x++) {
            double u = (x - tower_cx) / (double)half;
            double t = 0.8 - 0.45 * u - (((y - spire_tip) / 6) % 2 && (x + y) % 5 == 0 ? 0.1 : 0);
            putpixel(b, x, y, ramp_pick(ramp_roof, t, x, y));
        }
    }
    // A small pennant on the spire.
    vline(b, tower_cx, 0, spire_tip, ramp_at(ramp_tower, 0.2));
    triangle(b, tower_cx + 1, 0, tower_cx + 1, 6, tower_cx + 13, 3, ramp_at(ramp_gold, 0.8));
}

void draw_window(BITMAP *b, int cx, int top, int w, int h)
{
    int glow = ramp_at(ramp_gold, 0.85);
    rectfill(b, cx - w / 2, top + w / 2, cx + w / 2, top + h, glow);
    circlefill(b, cx, top + w / 2, w / 2, glow);
    rectfill(b, cx - w / 2, top + h - 2, cx + w / 2, top + h, ramp_at(ramp_gold, 0.6));
    vline(b, cx, top + 2, top + h, ramp_at(ramp_wood, 0.3));
}

}  // namespace

BITMAP *draw_tower()
{
    BITMAP *b = blank_bitmap(255, 255);
    if (!b)
        return nullptr;
    draw_shaft(b);
    draw_balcony(b);
    draw_roof(b);
    add_outline(b, ramp_at(ramp_tower, 0.0), 1);
    draw_window(b, tower_cx - 12, roof_base + 22, 9, 18);
    draw_window(b, tower_cx + 10, roof_base + 22, 9, 18);
    draw_window(b, tower_cx - 4, roof_base + 70, 10, 20);
    draw_window(b, tower_cx - 14, roof_base + 124, 9, 18);
    draw_window(b, tower_cx + 6, roof_base + 124, 9, 18);
    return b;
}
