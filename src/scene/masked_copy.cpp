#include "scene/masked_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MASKED_COPY_AVX2 1
#endif

static const uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
static const uint64_t HIGH = 0x8080808080808080ULL;

#if MASKED_COPY_AVX2
// The whole blocks of 32 pixels of a row, on a processor with AVX2; returns
// how many pixels it copied.
__attribute__((target("avx2"))) static int copy_blocks_avx2(const uint8_t *from, uint8_t *to, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i s = _mm256_loadu_si256((const __m256i *)(from + i));
        __m256i clear = _mm256_cmpeq_epi8(s, zero);  // 0xFF where the pixel is left out
        unsigned clear_bits = (unsigned)_mm256_movemask_epi8(clear);
        if (clear_bits == 0xFFFFFFFFu)
            continue;
        if (clear_bits == 0) {
            _mm256_storeu_si256((__m256i *)(to + i), s);
            continue;
        }
        __m256i d = _mm256_loadu_si256((const __m256i *)(to + i));
        _mm256_storeu_si256((__m256i *)(to + i), _mm256_blendv_epi8(s, d, clear));
    }
    return i;
}

static const bool has_avx2 = __builtin_cpu_supports("avx2");
#endif

// One row of `n` pixels: 32 at a time where the processor has AVX2, sixteen
// where it has SSE2 (every x86-64 one), then eight, then one. A span of
// colour 0 is only read.
static void copy_row(const uint8_t *from, uint8_t *to, int n)
{
    int i = 0;
#if MASKED_COPY_AVX2
    if (has_avx2)
        i = copy_blocks_avx2(from, to, n);
#endif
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

// Allegro's clipping of a blit, step by step: the source rectangle to the
// source, then the destination to the clipping rectangle. False when nothing
// is left.
static bool clip_blit(BITMAP *source, BITMAP *page, int &sx, int &sy, int &dx, int &dy, int &w, int &h)
{
    if (sx >= source->w || sy >= source->h || dx >= page->cr || dy >= page->cb)
        return false;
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
    return w > 0 && h > 0;
}

void masked_copy(BITMAP *source, BITMAP *page, int sx, int sy, int dx, int dy, int w, int h)
{
    if (!clip_blit(source, page, sx, sy, dx, dy, w, h))
        return;
    for (int r = 0; r < h; r++)
        copy_row(source->line[sy + r] + sx, page->line[dy + r] + dx, w);
}

void picture_runs(BITMAP *picture, PICTURE_RUNS *runs)
{
    runs->picture = picture;
    runs->w = picture->w;
    runs->h = picture->h;
    runs->row_first.assign(1, 0);
    runs->spans.clear();
    for (int y = 0; y < picture->h; y++) {
        const uint8_t *row = picture->line[y];
        for (int x = 0; x < picture->w;) {
            while (x < picture->w && row[x] == 0)
                x++;
            int start = x;
            while (x < picture->w && row[x] != 0)
                x++;
            if (x > start) {
                runs->spans.push_back(start);
                runs->spans.push_back(x);
            }
        }
        runs->row_first.push_back((int)runs->spans.size());
    }
}

bool picture_runs_fit(const PICTURE_RUNS *runs, const BITMAP *picture)
{
    return runs && runs->picture == picture && runs->w == picture->w && runs->h == picture->h &&
           (int)runs->row_first.size() == picture->h + 1;
}

void masked_copy_runs(BITMAP *source, const PICTURE_RUNS *runs, BITMAP *page, int sx, int sy, int dx, int dy, int w,
                      int h)
{
    if (!picture_runs_fit(runs, source)) {
        masked_copy(source, page, sx, sy, dx, dy, w, h);
        return;
    }
    if (!clip_blit(source, page, sx, sy, dx, dy, w, h))
        return;
    int end = sx + w;
    for (int r = 0; r < h; r++) {
        const uint8_t *from = source->line[sy + r];
        uint8_t *to = page->line[dy + r] + dx - sx;  // indexed by source column
        const int *span = runs->spans.data() + runs->row_first[sy + r];
        const int *last = runs->spans.data() + runs->row_first[sy + r + 1];
        for (; span < last && span[0] < end; span += 2) {
            int a = span[0] > sx ? span[0] : sx;
            int b = span[1] < end ? span[1] : end;
            if (a < b)
                memcpy(to + a, from + a, (size_t)(b - a));
        }
    }
}
