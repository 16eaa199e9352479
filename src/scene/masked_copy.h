// The scene's pictures onto its page with colour 0 left out: the pixels of
// Allegro's masked_blit between 8-bit bitmaps, with its clipping, copied by
// each picture's opaque spans. Allegro's own tests every pixel, and the
// pictures' copies are most of a frame's drawing.
#pragma once
#include <allegro.h>

#include <vector>

// Where one 8-bit picture is not colour 0: for each row, its spans of
// non-zero pixels, left to right. Worked out once per picture, so that a copy
// writes those spans whole and never looks at a left-out pixel.
struct PICTURE_RUNS {
    const BITMAP *picture = nullptr;  // the picture they were worked out from
    int w = 0, h = 0;                 // its size then
    std::vector<int> row_first;       // h + 1 entries: row y's spans are spans[row_first[y] .. row_first[y + 1])
    std::vector<int> spans;           // pairs: first column, one past the last
};

// `runs` = the opaque spans of 8-bit bitmap `picture`, as it is now.
void picture_runs(BITMAP *picture, PICTURE_RUNS *runs);

// True when `runs` (which may be null) was worked out from `picture` at its
// present size.
bool picture_runs_fit(const PICTURE_RUNS *runs, const BITMAP *picture);

// The pixels of masked_blit(source, page, sx, sy, dx, dy, w, h) for two 8-bit
// bitmaps (the rectangle cut to `source` and to `page`'s clipping rectangle,
// every pixel of it but those of colour 0 copied), span by span from `runs`;
// when `runs` does not fit `source`, masked_blit itself.
// The runs must have been worked out since `source`'s pixels last changed.
void masked_copy_runs(BITMAP *source, const PICTURE_RUNS *runs, BITMAP *page, int sx, int sy, int dx, int dy, int w,
                      int h);
