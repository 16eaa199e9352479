// Putting the scene's 8-bit page on a screen of any colour depth, each pixel
// enlarged to a block: one pass per output row, a 256-entry lookup from
// palette index to the screen's pixel value, written straight into the
// destination bitmap's lines. Allegro's own blit from an 8-bit bitmap to a
// deeper one converts pixel by pixel through a slower general path, and under
// X its 8-bit screen is converted again on every update.
#pragma once
#include <allegro.h>

#include <cstdint>

// The screen pixel of each palette index, at one colour depth.
struct PRESENT_LOOKUP {
    int depth;           // 8, 15, 16, 24 or 32
    uint32_t pixel[256];  // at depth 8 the index itself
};

// The lookup for `palette` (Allegro's 6-bit entries) at colour depth `depth`,
// each entry the value Allegro's blit from an 8-bit bitmap with that palette
// selected writes (makecol_depth of the entry scaled to 8 bits).
void present_lookup(const RGB palette[256], int depth, PRESENT_LOOKUP *lookup);

// Writes 8-bit bitmap `page` into `out` (a memory bitmap of lookup.depth) with
// its top left corner at (x, y), every pixel a `scale` x `scale` block of its
// colour. Rows and columns that would fall outside `out` are left out.
void present_convert(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y);

// The same for the page's rows `first_row` up to (not including) `end_row`
// only; the rest of `out` is left as it is.
void present_convert_rows(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y,
                          int first_row, int end_row);

// The same for the columns `from_column` up to (not including) `end_column`
// of the page's row `row` only. With `around_caches`, 32-bit rows at scale 1
// and 2 are written with stores that bypass the caches, for an `out` that
// another process reads and this one does not (an X server's shared image);
// the caller fences before handing it over (present_stores_done).
void present_convert_span(BITMAP *page, const PRESENT_LOOKUP &lookup, int scale, BITMAP *out, int x, int y, int row,
                          int from_column, int end_column, bool around_caches = false);

// The columns in which the `width` pixels of `row` and `shown` differ: sets
// `from_column` and `end_column` to the first that differs and one past the
// last. False, with both 0, when they are the same.
bool present_changed_span(const uint8_t *row, const uint8_t *shown, int width, int *from_column, int *end_column);

// Makes the stores of present_convert_span(..., around_caches) visible to
// whoever reads the bitmap next.
void present_stores_done();

// The rows that differ between 8-bit bitmaps `page` and `shown` (of the same
// size): sets `first_row` and `end_row` to the first that differs and one
// past the last. False, with both 0, when every row is the same.
bool present_changed_rows(BITMAP *page, BITMAP *shown, int *first_row, int *end_row);
