// Putting up only what changed: the band of rows that differ from the page
// last shown, the pixels that differ within a row, and the conversion of
// those alone, into memory of this program's or memory another reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "scene/present.h"

namespace {

// Checks partial screen updates against a reference that is simpler to trust. The two searches,
// for changed rows and for changed columns, are compared with ranges written out by hand in case
// tables. The two partial conversions are compared pixel by pixel with present_convert's output
// for the whole page. Their target is first filled with the raw value 3, so a write outside the
// requested part shows up as well as a wrong one inside it. Ranges are half-open throughout: the
// end is one past the last row or column.
class PresentRows : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, since Allegro must be installed before any bitmap
    // is created. SYSTEM_NONE needs no display, so the tests work on memory bitmaps alone.
    static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }

    // A palette whose entries differ, and a w x h page of many indices.
    static void varied_palette(RGB *palette)
    {
        // Components stay within 0 to 63, the range of an Allegro palette. Red and green repeat
        // every 64 entries and blue tells those apart: entries 1 and 65 both have red 1 and green
        // 5, but blue 0 and 16.
        for (int i = 0; i < 256; i++)
            palette[i] = RGB{(unsigned char)(i & 63), (unsigned char)((i * 5) & 63), (unsigned char)((i >> 2) & 63), 0};
    }
    // The caller owns the page and must destroy it. Steps of 31 across and 17 down make
    // neighbouring pixels differ, so a conversion shifted by a column or a row is noticed: (0,0)
    // holds 1, (1,0) holds 32 and (0,1) holds 18.
    static BITMAP *patterned_page(int w, int h)
    {
        BITMAP *page = create_bitmap_ex(8, w, h);
        for (int y = 0; y < page->h; y++)
            for (int x = 0; x < page->w; x++)
                putpixel(page, x, y, (x * 31 + y * 17 + 1) & 255);
        return page;
    }
};

TEST_F(PresentRows, TheBandRunsFromTheFirstRowThatDiffersToTheLast)
{
    const int w = 13, h = 9;
    BITMAP *shown = create_bitmap_ex(8, w, h);
    BITMAP *page = create_bitmap_ex(8, w, h);
    struct Case {
        const char *what;
        int pixels[3][2];  // x, y of the pixels changed; y -1 for none
        bool changed;
        int first, end;
    } cases[] = {
        {"nothing changed", {{0, -1}, {0, -1}, {0, -1}}, false, 0, 0},
        {"one row", {{5, 4}, {0, -1}, {0, -1}}, true, 4, 5},
        {"the last column of the last row", {{w - 1, h - 1}, {0, -1}, {0, -1}}, true, h - 1, h},
        {"the first column of the first row", {{0, 0}, {0, -1}, {0, -1}}, true, 0, 1},
        {"two rows apart: the rows between them too", {{3, 2}, {7, 6}, {0, -1}}, true, 2, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both pages are refilled for each case, or the pixels changed by the case before would
        // widen the band.
        clear_to_color(shown, 7);
        clear_to_color(page, 7);
        for (auto &p : c.pixels)
            if (p[1] >= 0)
                putpixel(page, p[0], p[1], 8);
        // Starting from -1 shows that the function sets both outputs even when nothing changed,
        // where 0 and 0 are expected.
        int first = -1, end = -1;
        EXPECT_EQ(present_changed_rows(page, shown, &first, &end), c.changed);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
    }
    destroy_bitmap(page);
    destroy_bitmap(shown);
}

TEST_F(PresentRows, ConvertingABandWritesItsRowsAsTheWholePageWouldAndNoOthers)
{
    RGB palette[256];
    varied_palette(palette);
    BITMAP *page = patterned_page(11, 7);
    for (int depth : {8, 16, 24, 32})
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", scale " << scale);
            PRESENT_LOOKUP lookup;
            present_lookup(palette, depth, &lookup);
            BITMAP *whole = create_bitmap_ex(depth, 11 * scale, 7 * scale);
            BITMAP *band = create_bitmap_ex(depth, whole->w, whole->h);
            // The target is exactly the scaled page's size, so this fills every pixel and needs no
            // clearing first.
            present_convert(page, lookup, scale, whole, 0, 0);
            clear_to_color(band, 3);
            // The band is given in page rows, not target rows: at scale 3, rows 2 to 5 become
            // target rows 6 to 14.
            present_convert_rows(page, lookup, scale, band, 0, 0, 2, 5);
            int wrong = 0;
            for (int y = 0; y < band->h; y++)
                for (int x = 0; x < band->w; x++) {
                    bool in_band = y >= 2 * scale && y < 5 * scale;
                    int expected = in_band ? getpixel(whole, x, y) : 3;
                    // The count rises only on a mismatch; the first three are reported by position
                    // and the rest only counted.
                    if (getpixel(band, x, y) != expected && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            destroy_bitmap(band);
            destroy_bitmap(whole);
        }
    destroy_bitmap(page);
}

TEST_F(PresentRows, TheSpanRunsFromTheFirstPixelThatDiffersToTheLast)
{
    struct Case {
        const char *what;
        int width;
        int changed[2];  // columns changed; -1 for none
        bool differs;
        int from, end;
    } cases[] = {
        {"nothing changed", 640, {-1, -1}, false, 0, 0},
        {"one pixel inside a block of eight", 640, {13, -1}, true, 13, 14},
        {"the first and the last pixel", 640, {0, 639}, true, 0, 640},
        {"two apart: the pixels between them too", 640, {9, 300}, true, 9, 301},
        {"a row shorter than a block", 5, {4, -1}, true, 4, 5},
        {"the tail after the last whole block", 21, {17, 20}, true, 17, 21},
        {"a row of no pixels", 0, {-1, -1}, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One element more than the width leaves room for the differing value past the end, and
        // gives the row of no pixels a real element to point at.
        std::vector<uint8_t> shown(c.width + 1, 7), row(c.width + 1, 7);
        row[c.width] = 9;  // past the end: never looked at
        for (int x : c.changed)
            if (x >= 0)
                row[x] = 8;
        int from = -1, end = -1;
        // Reading one column too far would find that extra difference: the unchanged row would
        // count as changed, and the row of 21 would end at 22.
        EXPECT_EQ(present_changed_span(row.data(), shown.data(), c.width, &from, &end), c.differs);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(end, c.end);
    }
}

// A span, converted with plain stores or around the caches, at every
// alignment of the row in memory: the pixels the whole page's conversion
// writes there, and no others.
TEST_F(PresentRows, ASpanIsConvertedAsTheWholePageWouldAtEveryAlignment)
{
    RGB palette[256];
    varied_palette(palette);
    BITMAP *page = patterned_page(23, 3);
    // Column ranges of the page: the full row, an inner stretch, the first column, the last, and a
    // single one in the middle.
    const int spans[][2] = {{0, 23}, {3, 12}, {0, 1}, {22, 23}, {5, 6}};
    for (int depth : {16, 32})
        for (int scale : {1, 2, 3})
            for (int x = 0; x < 4; x++)
                for (bool around : {false, true})
                    for (auto &span : spans) {
                        SCOPED_TRACE(testing::Message() << "depth " << depth << ", scale " << scale << ", x " << x
                                                        << (around ? ", around the caches" : "") << ", columns "
                                                        << span[0] << "-" << span[1]);
                        PRESENT_LOOKUP lookup;
                        present_lookup(palette, depth, &lookup);
                        // The x columns left of the page are part of the bitmap, so a store that
                        // starts too early lands where it can be seen.
                        int w = x + 23 * scale, h = 3 * scale;
                        BITMAP *whole = create_bitmap_ex(depth, w, h);
                        BITMAP *part = create_bitmap_ex(depth, w, h);
                        clear_to_color(whole, 3);
                        present_convert(page, lookup, scale, whole, x, 0);
                        clear_to_color(part, 3);
                        // Only page row 1 of the three is converted, which leaves a row above and
                        // one below to catch stray writes.
                        present_convert_span(page, lookup, scale, part, x, 0, 1, span[0], span[1], around);
                        // Called after the span is written and before any pixel is read back, for
                        // plain stores too.
                        present_stores_done();
                        int wrong = 0;
                        for (int py = 0; py < h; py++)
                            for (int px = 0; px < w; px++) {
                                int column = (px - x) / scale;
                                // The test px >= x is needed because division rounds towards zero:
                                // at scale 2 the pixel just left of the page would otherwise count
                                // as column 0. With x 2, scale 3 and columns 3 to 12, the inside
                                // is pixels 11 to 37 of rows 3 to 5.
                                bool inside = py / scale == 1 && px >= x && column >= span[0] && column < span[1];
                                int expected = inside ? getpixel(whole, px, py) : 3;
                                if (getpixel(part, px, py) != expected && wrong++ < 3)
                                    ADD_FAILURE() << "pixel " << px << "," << py;
                            }
                        EXPECT_EQ(wrong, 0);
                        destroy_bitmap(part);
                        destroy_bitmap(whole);
                    }
    destroy_bitmap(page);
}

}  // namespace
