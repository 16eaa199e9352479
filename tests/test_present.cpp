// The scene's page on the screen: the depth conversion and enlargement
// against Allegro's own blit and stretch_blit, and the masked copy of the
// pictures against Allegro's masked_blit, pixel for pixel, on bitmaps of
// every palette index with edges cut every way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "scene/masked_copy.h"
#include "scene/present.h"

namespace {

class Present : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }

    // A palette whose entries differ in each component.
    static void make_palette(RGB palette[256])
    {
        for (int i = 0; i < 256; i++)
            palette[i] = RGB{(unsigned char)(i & 63), (unsigned char)((i * 7) & 63), (unsigned char)((i >> 2) & 63), 0};
    }

    // An 8-bit bitmap of w x h holding every index, with runs of colour 0
    // of every length up to 11 for the masked copy to skip.
    // Runs of one colour, 0 a third of the time, each at most `longest_run` long.
    static BITMAP *pattern(int w, int h, unsigned seed, int longest_run = 11)
    {
        BITMAP *b = create_bitmap_ex(8, w, h);
        srand(seed);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w;) {
                int run = 1 + rand() % longest_run;
                int colour = rand() % 3 == 0 ? 0 : rand() % 256;
                for (; run > 0 && x < w; run--, x++)
                    putpixel(b, x, y, colour);
            }
        return b;
    }

    static void expect_same(BITMAP *a, BITMAP *b, const char *what)
    {
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        int wrong = 0;
        for (int y = 0; y < a->h; y++)
            for (int x = 0; x < a->w; x++)
                if (getpixel(a, x, y) != getpixel(b, x, y) && wrong++ < 3)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << getpixel(a, x, y)
                                  << ", Allegro's " << getpixel(b, x, y);
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(Present, ConversionMatchesAllegrosBlitAtEveryDepthAndScale)
{
    RGB palette[256];
    make_palette(palette);
    set_color_depth(8);
    set_palette(palette);
    BITMAP *page = pattern(37, 23, 1);
    for (int depth : {8, 15, 16, 24, 32})
        for (int scale : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ", scale " << scale);
            PRESENT_LOOKUP lookup;
            present_lookup(palette, depth, &lookup);
            BITMAP *ours = create_bitmap_ex(depth, 37 * scale + 5, 23 * scale + 3);
            BITMAP *theirs = create_bitmap_ex(depth, ours->w, ours->h);
            BITMAP *converted = create_bitmap_ex(depth, 37, 23);
            clear_to_color(ours, 1);
            clear_to_color(theirs, 1);
            blit(page, converted, 0, 0, 0, 0, 37, 23);
            stretch_blit(converted, theirs, 0, 0, 37, 23, 2, 1, 37 * scale, 23 * scale);
            present_convert(page, lookup, scale, ours, 2, 1);
            expect_same(ours, theirs, "converted page");
            destroy_bitmap(converted);
            destroy_bitmap(theirs);
            destroy_bitmap(ours);
        }
    destroy_bitmap(page);
}

TEST_F(Present, ConversionLeavesOutBlocksPastTheEdges)
{
    RGB palette[256];
    make_palette(palette);
    PRESENT_LOOKUP lookup;
    present_lookup(palette, 32, &lookup);
    BITMAP *page = create_bitmap_ex(8, 4, 4);
    clear_to_color(page, 9);
    BITMAP *out = create_bitmap_ex(32, 7, 7);
    struct Case {
        int x, y;
        int first_x, last_x, first_y, last_y;  // the pixels written, inclusive
    } cases[] = {
        {-1, -1, 1, 6, 1, 6},  // the blocks cut by the left and top edges are left out
        {2, 2, 2, 5, 2, 5},    // the blocks cut by the right and bottom edges too
        {-8, 0, 0, -1, 0, -1}, // nothing inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        clear_to_color(out, 0);
        present_convert(page, lookup, 2, out, c.x, c.y);
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 7; x++) {
                bool inside = x >= c.first_x && x <= c.last_x && y >= c.first_y && y <= c.last_y;
                EXPECT_EQ((uint32_t)getpixel(out, x, y), inside ? lookup.pixel[9] : 0u) << x << "," << y;
            }
    }
    destroy_bitmap(out);
    destroy_bitmap(page);
}

// Short runs, and runs long enough that whole blocks of the copy are clear or
// whole blocks opaque.
// Both copies, the one that tests pixels and the one by worked-out spans
// (and that one given spans of another picture, which it must not trust).
TEST_F(Present, MaskedCopyMatchesAllegrosMaskedBlit)
{
    for (int longest_run : {11, 60}) {
        SCOPED_TRACE(testing::Message() << "runs up to " << longest_run);
        BITMAP *picture = pattern(61, 29, 2, longest_run);
        BITMAP *other = pattern(61, 29, 5, longest_run);
        PICTURE_RUNS runs, other_runs;
        picture_runs(picture, &runs);
        picture_runs(other, &other_runs);
        struct Case {
            int sx, sy, dx, dy, w, h;
        } cases[] = {
            {0, 0, 10, 5, 61, 29},      // whole, inside
            {0, 0, 10, 5, 255, 255},    // a rectangle larger than the picture
            {0, 0, -13, -7, 61, 29},    // cut left and top
            {0, 0, 60, 40, 61, 29},     // cut right and bottom
            {5, 3, 1, 2, 17, 9},        // part of the picture
            {-4, -2, 3, 3, 20, 20},     // a source corner before the picture
            {70, 0, 0, 0, 10, 10},      // a source past the picture: nothing
            {0, 0, 80, 0, 61, 29},      // past the page: nothing
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "source " << c.sx << "," << c.sy << " to " << c.dx << "," << c.dy
                                            << " size " << c.w << "x" << c.h);
            BITMAP *theirs = pattern(80, 50, 3);
            set_clip_rect(theirs, 2, 1, 76, 47);
            masked_blit(picture, theirs, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
            for (const PICTURE_RUNS *r : {&runs, &other_runs}) {
                BITMAP *by_runs = pattern(80, 50, 3);
                set_clip_rect(by_runs, 2, 1, 76, 47);
                masked_copy_runs(picture, r, by_runs, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
                expect_same(by_runs, theirs, r == &runs ? "page by spans" : "page by another picture's spans");
                destroy_bitmap(by_runs);
            }
            destroy_bitmap(theirs);
        }
        destroy_bitmap(picture);
        destroy_bitmap(other);
    }
}

}  // namespace
