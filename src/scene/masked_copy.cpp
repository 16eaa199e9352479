#include "scene/masked_copy.h"

#include <cstdint>
#include <cstring>

static const uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
static const uint64_t HIGH = 0x8080808080808080ULL;

// One row of `n` pixels.
static void copy_row(const uint8_t *from, uint8_t *to, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t s;
        memcpy(&s, from + i, 8);
        if (s == 0)
            continue;
        // The high bit of each byte of `set` is that of a non-zero byte of s.
        uint64_t set = (((s & LOW7) + LOW7) | s) & HIGH;
        if (set == HIGH) {
            memcpy(to + i, &s, 8);
            continue;
        }
        uint64_t mask = (set >> 7) * 0xFF;
        uint64_t d;
        memcpy(&d, to + i, 8);
        d = (d & ~mask) | (s & mask);
        memcpy(to + i, &d, 8);
    }
    for (; i < n; i++)
        if (from[i])
            to[i] = from[i];
}

void masked_copy(BITMAP *source, BITMAP *page, int sx, int sy, int dx, int dy, int w, int h)
{
    // Allegro's clipping of a blit, step by step: the source rectangle to
    // the source, then the destination to the clipping rectangle.
    if (sx >= source->w || sy >= source->h || dx >= page->cr || dy >= page->cb)
        return;
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (sx + w > source->w)
        w = source->w - sx;
    if (sy + h > source->h)
        h = source->h - sy;
    if (dx < page->cl) {
        w -= page->cl - dx;
        sx += page->cl - dx;
        dx = page->cl;
    }
    if (dy < page->ct) {
        h -= page->ct - dy;
        sy += page->ct - dy;
        dy = page->ct;
    }
    if (dx + w > page->cr)
        w = page->cr - dx;
    if (dy + h > page->cb)
        h = page->cb - dy;
    if (w <= 0 || h <= 0)
        return;
    for (int r = 0; r < h; r++)
        copy_row(source->line[sy + r] + sx, page->line[dy + r] + dx, w);
}
