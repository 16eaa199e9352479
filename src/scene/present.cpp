#include "scene/present.h"

#include <algorithm>
#include <cstring>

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

void present_convert_rows(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y,
                          int from_row, int end_row)
{
    if (scale < 1)
        return;
    // The part of the page that lands inside `out`, in whole source pixels
    // (a block cut by the edge is left out whole, so a partly shown pixel
    // never writes past the bitmap).
    int first_column = x < 0 ? (-x + scale - 1) / scale : 0;
    int last_column = std::min(page->w, (out->w - x) / scale);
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
