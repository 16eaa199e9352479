// Putting up only what changed: the band of rows that differ from the page
// last shown, and the conversion of that band alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "scene/present.h"

namespace {

class PresentRows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }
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
        clear_to_color(shown, 7);
        clear_to_color(page, 7);
        for (auto &p : c.pixels)
            if (p[1] >= 0)
                putpixel(page, p[0], p[1], 8);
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
    for (int i = 0; i < 256; i++)
        palette[i] = RGB{(unsigned char)(i & 63), (unsigned char)((i * 5) & 63), (unsigned char)((i >> 2) & 63), 0};
    BITMAP *page = create_bitmap_ex(8, 11, 7);
    for (int y = 0; y < page->h; y++)
        for (int x = 0; x < page->w; x++)
            putpixel(page, x, y, (x * 31 + y * 17) & 255);
    for (int depth : {8, 16, 24, 32})
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", scale " << scale);
            PRESENT_LOOKUP lookup;
            present_lookup(palette, depth, &lookup);
            BITMAP *whole = create_bitmap_ex(depth, 11 * scale, 7 * scale);
            BITMAP *band = create_bitmap_ex(depth, whole->w, whole->h);
            present_convert(page, lookup, scale, whole, 0, 0);
            clear_to_color(band, 3);
            present_convert_rows(page, lookup, scale, band, 0, 0, 2, 5);
            int wrong = 0;
            for (int y = 0; y < band->h; y++)
                for (int x = 0; x < band->w; x++) {
                    bool in_band = y >= 2 * scale && y < 5 * scale;
                    int expected = in_band ? getpixel(whole, x, y) : 3;
                    if (getpixel(band, x, y) != expected && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            destroy_bitmap(band);
            destroy_bitmap(whole);
        }
    destroy_bitmap(page);
}

}  // namespace
