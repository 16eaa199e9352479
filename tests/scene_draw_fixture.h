// Shared by the drawing tests: a datafile in memory whose pictures are solid
// blocks of distinct colours, so a pixel tells which object covers it, and a
// 640x480 page to draw on.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>

#include "scene/datafile.h"
#include "test_scene_fixture.h"

enum {
    SKY = COLOR_SKY,
    BAND = COLOR_GROUND_BAND,
    BLACK = 77,  // the only black entry of the test palette besides the mask colour
    TILE_W = 40, // narrower than the 127-pixel region, so the tiles do not overlap
    BLOCK_W = 150
};

inline int colour_of(int object) { return 10 + object; }

inline PALETTE palette;
inline DATAFILE objects[OBJ_COUNT + 1];

inline BITMAP *solid(int w, int h, int object)
{
    BITMAP *b = create_bitmap(w, h);
    clear_to_color(b, colour_of(object));
    return b;
}

inline void set_object(int i, void *dat, int type)
{
    objects[i].dat = dat;
    objects[i].type = type;
    objects[i].size = 0;
    objects[i].prop = NULL;
}

// A datafile in memory with the layout the program expects.
inline void build_datafile()
{
    int sizes[OBJ_COUNT][2] = {
        {TILE_W, 127}, {256, 256}, {255, 127}, {255, 127}, {255, 127}, {255, 127}, {255, 127},
        {32, 32}, {32, 32}, {BLOCK_W, BLOCK_W}, {0, 0}, {8, 8}, {8, 8}, {127, 127}, {96, 96}, {64, 64}, {48, 48}};
    for (int i = 0; i < OBJ_COUNT; i++)
        if (i != OBJ_PALETTE)
            set_object(i, solid(sizes[i][0], sizes[i][1], i), DAT_BITMAP);
    for (int i = 0; i < 256; i++)
        palette[i].r = palette[i].g = palette[i].b = 63;
    for (int i = 1; i < 64; i++)
        palette[i].g = (unsigned char)i;  // distinct, and all far from black
    palette[0].r = palette[0].g = palette[0].b = 0;
    palette[BLACK].r = palette[BLACK].g = palette[BLACK].b = 0;
    set_object(OBJ_PALETTE, palette, DAT_PALETTE);
    set_object(OBJ_COUNT, NULL, DAT_END);
    scene_datafile = objects;
    datafile_prepare_runs(objects);
}

class SceneDraw : public ::testing::Test, public SONG_RECORDS {
protected:
    static inline BITMAP *page;

    static void SetUpTestSuite()
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
        build_datafile();
        set_palette(palette);
        page = create_bitmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    }

    static void TearDownTestSuite()
    {
        for (int i = 0; i < OBJ_COUNT; i++)
            if (i != OBJ_PALETTE)
                destroy_bitmap((BITMAP *)objects[i].dat);
        destroy_bitmap(page);
    }

    void SetUp() override
    {
        scene_use_module(this, scene_test_module(3, {0, 1, 2}));
        ASSERT_NE(current_module, nullptr);
        clear_to_color(page, SKY);
    }

    static int at(int x, int y) { return getpixel(page, x, y); }
};
