/*
 * Records each picture's opaque column ranges once, then draws by copying those ranges with
 * memcpy. A copy cuts the requested rectangle to both bitmaps first and each span to that
 * rectangle afterwards. Runs that are null or differ from the source in address or size send the
 * copy to masked_blit instead.
 */
#include "scene/masked_copy.h"

#include <cstdint>
#include <cstring>

// Allegro's clipping of a blit, step by step: the source rectangle to the
// source, then the destination to the clipping rectangle. False when nothing
// is left.
static bool clip_blit(BITMAP *source, BITMAP *page, int &sx, int &sy, int &dx, int &dy, int &w, int &h)
{
    if (sx >= source->w || sy >= source->h || dx >= page->cr || dy >= page->cb)
        return false;
    // Moves the destination right by the columns cut, so this must precede the page clipping: sx
    // -4, dx 10, w 20 become 0, 14, 16.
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
    // The cuts can leave a negative size, for instance when dx was moved past cr after the first
    // test.
    return w > 0 && h > 0;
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
        // Counts ints, not pairs: a first row 0 0 5 5 0 7 stores 2, 4, 5, 6 and pushes 4; an empty
        // row repeats the previous offset.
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
        masked_blit(source, page, sx, sy, dx, dy, w, h);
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
        // Spans run left to right, so the first one starting at or past end finishes the row.
        for (; span < last && span[0] < end; span += 2) {
            int a = span[0] > sx ? span[0] : sx;
            int b = span[1] < end ? span[1] : end;
            // A span wholly left of sx gives b <= a, which as a size_t would be huge.
            if (a < b)
                memcpy(to + a, from + a, (size_t)(b - a));
        }
    }
}
