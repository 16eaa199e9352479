#include "scene/present.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void present_lookup(const RGB palette[256], int depth, PRESENT_LOOKUP *lookup)
{
    lookup->depth = depth;
    for (int i = 0; i < 256; i++) {
        if (depth == 8) {
            lookup->pixel[i] = (uint32_t)i;
            continue;
        }
        lookup->pixel[i] = (uint32_t)makecol_depth(depth, _rgb_scale_6[palette[i].r & 63],
                                                   _rgb_scale_6[palette[i].g & 63], _rgb_scale_6[palette[i].b & 63]);
    }
}

// One output row: the `count` pixels at `source`, each `scale`
// times, into `row` (pixels of T).
template <typename T>
static void convert_row(const uint8_t *source, int count, const uint32_t *pixel, int scale, T *row)
{
    if (scale == 1) {
        for (int i = 0; i < count; i++)
            row[i] = (T)pixel[source[i]];
        return;
    }
    for (int i = 0; i < count; i++) {
        T value = (T)pixel[source[i]];
        for (int k = 0; k < scale; k++)
            *row++ = value;
    }
}

// 32-bit pixels, two to a 64-bit store: half the stores of one at a time.
static void convert_row_32(const uint8_t *source, int count, const uint32_t *pixel, int scale, uint32_t *row)
{
    if (scale == 1) {
        int i = 0;
        for (; i + 2 <= count; i += 2) {
            uint64_t pair = (uint64_t)pixel[source[i]] | (uint64_t)pixel[source[i + 1]] << 32;
            memcpy(row + i, &pair, 8);
        }
        for (; i < count; i++)
            row[i] = pixel[source[i]];
        return;
    }
    if (scale == 2) {
        for (int i = 0; i < count; i++) {
            uint64_t pair = (uint64_t)pixel[source[i]] * 0x100000001ULL;
            memcpy(row + 2 * i, &pair, 8);
        }
        return;
    }
    convert_row(source, count, pixel, scale, row);
}

#if defined(__SSE2__)
// The same as convert_row_32 at scale 1 or 2, with stores that go around the
// caches: for memory another process reads next (an X server's shared image),
// which this one will not read back.
static void stream_row_32(const uint8_t *source, int count, const uint32_t *pixel, int scale, uint32_t *row)
{
    int out = count * scale, o = 0;
    // Plain stores up to the first 8-byte boundary, then two pixels a store.
    if (((uintptr_t)row & 7) != 0) {
        row[0] = pixel[source[0]];
        o = 1;
    }
    if (scale == 1) {
#pragma GCC unroll 4
        for (; o + 2 <= out; o += 2) {
            uint64_t pair = (uint64_t)pixel[source[o]] | (uint64_t)pixel[source[o + 1]] << 32;
            _mm_stream_si64((long long *)(row + o), (long long)pair);
        }
    } else if (o == 0) {
        for (; o + 2 <= out; o += 2)
            _mm_stream_si64((long long *)(row + o), (long long)((uint64_t)pixel[source[o / 2]] * 0x100000001ULL));
    }
    for (; o < out; o++)
        row[o] = pixel[source[o / scale]];
}
#endif

// Packed 3-byte pixels, in the byte order of Allegro's 24-bit bitmaps (low
// byte first).
static void convert_row_24(const uint8_t *source, int count, const uint32_t *pixel, int scale, uint8_t *row)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (scale == 1 && count > 0) {
        // Four bytes a pixel, the fourth overwritten by the next pixel; the
        // last pixel byte by byte so that nothing is written past the row.
        for (int i = 0; i < count - 1; i++, row += 3)
            memcpy(row, &pixel[source[i]], 4);
        source += count - 1;
        count = 1;
    }
#endif
    for (int i = 0; i < count; i++) {
        uint32_t value = pixel[source[i]];
        for (int k = 0; k < scale; k++) {
            row[0] = (uint8_t)value;
            row[1] = (uint8_t)(value >> 8);
            row[2] = (uint8_t)(value >> 16);
            row += 3;
        }
    }
}

void present_convert(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y)
{
    present_convert_rows(page, lookup, scale, out, x, y, 0, page->h);
}

bool present_changed_rows(BITMAP *page, BITMAP *shown, int *first_row, int *end_row)
{
    int rows = std::min(page->h, shown->h);
    size_t bytes = (size_t)std::min(page->w, shown->w);
    int first = 0;
    while (first < rows && memcmp(page->line[first], shown->line[first], bytes) == 0)
        first++;
    if (first == rows) {
        *first_row = *end_row = 0;
        return false;
    }
    int end = rows;
    while (end > first && memcmp(page->line[end - 1], shown->line[end - 1], bytes) == 0)
        end--;
    *first_row = first;
    *end_row = end;
    return true;
}

// The page's rows [from_row, end_row) and columns [from_column, end_column)
// into `out`, as present_convert_rows and present_convert_span say.
static void convert_area(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y,
                         int from_row, int end_row, int from_column, int end_column, bool around_caches)
{
    if (scale < 1)
        return;
    // The part of the page that lands inside `out`, in whole source pixels
    // (a block cut by the edge is left out whole, so a partly shown pixel
    // never writes past the bitmap).
    int first_column = std::max(from_column, x < 0 ? (-x + scale - 1) / scale : 0);
    int last_column = std::min(std::min(end_column, page->w), (out->w - x) / scale);
    int first_row = std::max(from_row, y < 0 ? (-y + scale - 1) / scale : 0);
    int last_row = std::min(std::min(end_row, page->h), (out->h - y) / scale);
    if (first_column >= last_column || first_row >= last_row)
        return;
    int count = last_column - first_column;
    int bytes_per_pixel = (lookup.depth + 7) / 8;
    int row_bytes = count * scale * bytes_per_pixel;
    int left = x + first_column * scale;
    for (int r = first_row; r < last_row; r++) {
        const uint8_t *source = page->line[r] + first_column;
        int top = y + r * scale;
        uint8_t *target = out->line[top] + left * bytes_per_pixel;
#if defined(__SSE2__)
        if (around_caches && lookup.depth == 32 && scale <= 2) {
            // Each row of the block converted again: reading one back would
            // fetch it from memory.
            for (int k = 0; k < scale; k++)
                stream_row_32(source, count, lookup.pixel, scale,
                              (uint32_t *)(out->line[top + k] + left * bytes_per_pixel));
            continue;
        }
#endif
        switch (lookup.depth) {
        case 8:
            convert_row(source, count, lookup.pixel, scale, target);
            break;
        case 15:
        case 16:
            convert_row(source, count, lookup.pixel, scale, (uint16_t *)target);
            break;
        case 24:
            convert_row_24(source, count, lookup.pixel, scale, target);
            break;
        default:
            convert_row_32(source, count, lookup.pixel, scale, (uint32_t *)target);
            break;
        }
        // The other rows of the block repeat the first.
        for (int k = 1; k < scale; k++)
            memcpy(out->line[top + k] + left * bytes_per_pixel, target, row_bytes);
    }
}

void present_convert_rows(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y,
                          int from_row, int end_row)
{
    convert_area(page, lookup, scale, out, x, y, from_row, end_row, 0, page->w, false);
}

void present_convert_span(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y, int row,
                          int from_column, int end_column, bool around_caches)
{
    convert_area(page, lookup, scale, out, x, y, row, row + 1, from_column, end_column, around_caches);
}

#if defined(__SSE2__)
// Whether the 16 bytes at `a` and `b` are the same.
static inline bool same_16(const uint8_t *a, const uint8_t *b)
{
    __m128i x = _mm_loadu_si128((const __m128i *)a), y = _mm_loadu_si128((const __m128i *)b);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xffff;
}
#else
static inline bool same_16(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 16) == 0; }
#endif

bool present_changed_span(const uint8_t *row, const uint8_t *shown, int width, int *from_column, int *end_column)
{
    // Sixteen bytes a step while they are the same, from each end.
    int first = 0;
    while (first + 16 <= width && same_16(row + first, shown + first))
        first += 16;
    while (first < width && row[first] == shown[first])
        first++;
    if (first == width) {
        *from_column = *end_column = 0;
        return false;
    }
    int end = width;
    while (end - 16 >= first && same_16(row + end - 16, shown + end - 16))
        end -= 16;
    while (end > first && row[end - 1] == shown[end - 1])
        end--;
    *from_column = first;
    *end_column = end;
    return true;
}

void present_stores_done()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
