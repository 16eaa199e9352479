// The packed asset datafile: object kinds and sizes the drawing passes rely
// on, the palette entries the program uses by number, and the mask colour.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cerrno>
#include <cstdlib>

#include "scene/datafile.h"

namespace {

class AssetFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
        file = load_datafile(SIVREL_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (file)
            unload_datafile(file);
        file = nullptr;
    }
    void SetUp() override { ASSERT_NE(file, nullptr) << "cannot load " << SIVREL_DATAFILE; }

    static BITMAP *bitmap(int i) { return (BITMAP *)file[i].dat; }
    static RGB *palette() { return (RGB *)file[OBJ_PALETTE].dat; }

    static DATAFILE *file;
};

DATAFILE *AssetFile::file = nullptr;

int object_count(DATAFILE *d)
{
    int n = 0;
    while (d[n].type != DAT_END)
        n++;
    return n;
}

struct PICTURE {
    int object;
    int w, h;
    bool masked;  // drawn with the mask: its corners must be see-through
};

const PICTURE pictures[] = {
    {OBJ_TILE, 127, 127, true},   {OBJ_GROUND, 256, 256, false}, {2, 255, 127, true},
    {3, 255, 127, true},          {4, 255, 127, true},           {5, 255, 127, true},
    {OBJ_HILL_NEAR, 255, 127, true}, {OBJ_CREATURE_B, 128, 128, true}, {OBJ_CREATURE_A, 128, 128, true},
    {OBJ_TOWER, 255, 255, true},  {OBJ_DRUM, 127, 127, true},
    {OBJ_DRUM_LOW, 96, 96, true}, {OBJ_DRUM_MIDDLE, 64, 64, true}, {OBJ_DRUM_HIGH, 48, 48, true},
};

TEST_F(AssetFile, PicturesHaveTheKindSizeAndMaskTheSceneDrawsWith)
{
    ASSERT_GE(object_count(file), OBJ_COUNT);
    EXPECT_EQ(file[OBJ_PALETTE].type, DAT_PALETTE);
    for (const PICTURE &p : pictures) {
        SCOPED_TRACE(p.object);
        ASSERT_EQ(file[p.object].type, DAT_BITMAP);
        BITMAP *b = bitmap(p.object);
        EXPECT_EQ(bitmap_color_depth(b), 8);
        EXPECT_EQ(b->w, p.w);
        EXPECT_EQ(b->h, p.h);
        if (p.masked) {
            EXPECT_EQ(getpixel(b, 0, 0), 0);
            EXPECT_EQ(getpixel(b, b->w - 1, 0), 0);
        }
    }
}

// The ground strip is drawn opaque: a pixel of index 0 would show as a black hole.
TEST_F(AssetFile, GroundTextureHasNoMaskPixels)
{
    BITMAP *b = bitmap(OBJ_GROUND);
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            ASSERT_NE(getpixel(b, x, y), 0) << x << "," << y;
}

bool is_mask(BITMAP *b, int x, int y)
{
    return x < 0 || y < 0 || x >= b->w || y >= b->h || getpixel(b, x, y) == 0;
}

// The melody sprites are stretched from 20 to 272 pixels and fly over sky,
// towers and hills: a part drawn up to the canvas edge would be cut off
// there, and a silhouette pixel that is not black ink would blur into pale sky.
TEST_F(AssetFile, MelodySpritesLieInsideTheirCanvasWithAnInkOutline)
{
    RGB *pal = palette();
    for (int object : {OBJ_CREATURE_A, OBJ_CREATURE_B}) {
        SCOPED_TRACE(object);
        BITMAP *b = bitmap(object);
        int edge_pixels = 0, outline_breaks = 0;
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) {
                if (is_mask(b, x, y))
                    continue;
                if (x == 0 || y == 0 || x == b->w - 1 || y == b->h - 1)
                    edge_pixels++;
                bool silhouette = is_mask(b, x - 1, y) || is_mask(b, x + 1, y) ||
                                  is_mask(b, x, y - 1) || is_mask(b, x, y + 1);
                RGB c = pal[getpixel(b, x, y)];
                if (silhouette && c.r + c.g + c.b != 0)
                    outline_breaks++;
            }
        EXPECT_EQ(edge_pixels, 0) << "opaque pixels on the canvas edge";
        EXPECT_EQ(outline_breaks, 0) << "silhouette pixels that are not black";
    }
}

TEST_F(AssetFile, PaletteHoldsTheMaskSkyAndBandColours)
{
    RGB *pal = palette();
    EXPECT_EQ(pal[0].r + pal[0].g + pal[0].b, 0);
    EXPECT_EQ(pal[COLOR_SKY].r, 39);
    EXPECT_EQ(pal[COLOR_SKY].g, 51);
    EXPECT_EQ(pal[COLOR_SKY].b, 59);
    EXPECT_EQ(pal[COLOR_GROUND_BAND].r, 15);
    EXPECT_EQ(pal[COLOR_GROUND_BAND].g, 27);
    EXPECT_EQ(pal[COLOR_GROUND_BAND].b, 10);
}

// Allegro's best fit never answers the mask entry 0, so the status text's
// makecol(0, 0, 0) needs a second entry that is true black.
TEST_F(AssetFile, BlackTextFindsTrueBlack)
{
    select_palette(palette());
    int ink = makecol(0, 0, 0);
    RGB c = palette()[ink];
    EXPECT_NE(ink, 0);
    EXPECT_EQ(c.r + c.g + c.b, 0) << "ink entry " << ink;
    unselect_palette();
}

}  // namespace
