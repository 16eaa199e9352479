#include "scene/masked_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static const uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
static const uint64_t HIGH = 0x8080808080808080ULL;

// One row of `n` pixels: sixteen at a time where the processor has SSE2
// (every x86-64 one), then eight, then one. A span of colour 0 is only read.
static void copy_row(const uint8_t *from, uint8_t *to, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i s = _mm_loadu_si128((const __m128i *)(from + i));
        __m128i clear = _mm_cmpeq_epi8(s, zero);  // 0xFF where the pixel is left out
        int clear_bits = _mm_movemask_epi8(clear);
        if (clear_bits == 0xFFFF)
            continue;
        if (clear_bits == 0) {
            _mm_storeu_si128((__m128i *)(to + i), s);
            continue;
        }
        __m128i d = _mm_loadu_si128((const __m128i *)(to + i));
        _mm_storeu_si128((__m128i *)(to + i), _mm_or_si128(_mm_and_si128(clear, d), s));
    }
#endif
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
