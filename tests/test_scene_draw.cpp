// The drawing passes, each into a 640x480 memory bitmap, checked by probing
// pixels. The pictures are solid blocks of distinct colours, so a pixel tells
// which object covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "scene_draw_fixture.h"

namespace {

// A block's top is 256 minus its pattern's note count: counts of 0, 256 and 100 give tops of 256,
// 0 and 156. Blocks stand 200 pixels apart and scroll a pixel every 30 ticks, so 1500 ticks put
// the first one at -50.
TEST_F(SceneDraw, OrderBlocksStandHigherForFullerPatterns)
{
    channel_stats.note_counts[0][NOTE_COUNT_ALL_CHANNELS] = 0;
    channel_stats.note_counts[1][NOTE_COUNT_ALL_CHANNELS] = 256;
    channel_stats.note_counts[2][NOTE_COUNT_ALL_CHANNELS] = 100;
    row_clock.ticks = 1500;  // 50 pixels of scroll
    draw_order_list(page, &scene, &song);
    struct Probe {
        int left, top;
    };
    // Positions 0-2, then the second copy of position 0 at 200 * 3.
    for (Probe p : {Probe{-50, 256}, Probe{150, 0}, Probe{350, 156}, Probe{550, 256}}) {
        // Sixty pixels in, because the first block begins at -50 and its probe must still land on
        // the page, at x 10.
        int x = p.left + 60;
        EXPECT_EQ(at(x, p.top), colour_of(OBJ_TOWER)) << "block at " << p.left;
        // A block with its top at 0 has no row above it to probe.
        if (p.top > 0) {
            EXPECT_EQ(at(x, p.top - 1), SKY) << "block at " << p.left;
        }
        if (p.left + BLOCK_W < 640) {
            EXPECT_EQ(at(p.left + BLOCK_W, p.top + 10), SKY) << "gap after block at " << p.left;
        }
    }
}

TEST_F(SceneDraw, HillPictureByLayer)
{
    // Indexed by layer. Entry 0 only fills the place, since the loop starts at 1; layers 1 to 3
    // share object 6 and layers 10 to 12 share object 2.
    const int object_of_layer[13] = {0, 6, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 2};
    for (int layer = 1; layer <= 12; layer++) {
        clear_to_color(page, SKY);
        memset(scene.hills, 0, sizeof scene.hills);
        scene.hills[30].x = 100;
        scene.hills[30].y = 200;
        scene.hills[30].layer = layer;
        draw_hills(page, &scene, &song);
        EXPECT_EQ(at(100, 200), colour_of(object_of_layer[layer])) << "layer " << layer;
        // The picture's last pixel: 100 + 254 across and 200 + 126 down. The two probes after it
        // step one pixel past the right and the bottom edge.
        EXPECT_EQ(at(354, 326), colour_of(object_of_layer[layer])) << "255 x 127";
        EXPECT_EQ(at(355, 326), SKY);
        EXPECT_EQ(at(354, 327), SKY);
    }
}

// The three pictures overlap in part, and each probe picks one pairing. At 200,250 entries 5 and
// 20 meet; at 380,250 entry 5 has ended at x 354, leaving entry 20 and the previous pattern's
// hill; at 380,215 the latter has not begun, as its top is 220.
TEST_F(SceneDraw, HigherHillLayersLieBehindLowerOnes)
{
    // Past position 0, or the previous pattern's hill set below would not be drawn.
    song_position.order = 1;
    // Row order is the opposite of depth order: the low row holds the near hill.
    scene.hills[5].x = 100, scene.hills[5].y = 200, scene.hills[5].layer = 1;
    scene.hills[20].x = 150, scene.hills[20].y = 210, scene.hills[20].layer = 12;
    scene.hills[HILL_PREVIOUS + 2].x = 300, scene.hills[HILL_PREVIOUS + 2].y = 220, scene.hills[HILL_PREVIOUS + 2].layer = 4;
    scene.hills[63].layer = 1;  // never drawn: row 63 holds no hill
    draw_hills(page, &scene, &song);
    EXPECT_EQ(at(200, 250), colour_of(6)) << "layer 1 over layer 12";
    EXPECT_EQ(at(380, 250), colour_of(5)) << "layer 4 (previous pattern) over layer 12";
    EXPECT_EQ(at(380, 215), colour_of(2)) << "layer 12 where nothing lies over it";
    EXPECT_EQ(at(10, 10), SKY) << "entry 63";
}

TEST_F(SceneDraw, PreviousPatternHillsOnlyPastPositionZero)
{
    scene.hills[HILL_PREVIOUS + 2].x = 300, scene.hills[HILL_PREVIOUS + 2].y = 220, scene.hills[HILL_PREVIOUS + 2].layer = 4;
    // Only the order changes between the two draws. The first must leave the probed pixel as sky,
    // so the page needs no clearing before the second.
    song_position.order = 0;
    draw_hills(page, &scene, &song);
    EXPECT_EQ(at(320, 250), SKY);
    song_position.order = 1;
    draw_hills(page, &scene, &song);
    EXPECT_EQ(at(320, 250), colour_of(5));
}

TEST_F(SceneDraw, MelodySpritePictureByRowAndRowsSixtyOnNeverShown)
{
    struct Case {
        int row, object;
    };
    // The picture changes every two rows: rows 0, 1 and 4 show object 8, rows 2, 3 and 6 object 7.
    // It follows the row being played, not the row a sprite is stored under.
    for (Case k : {Case{0, 8}, Case{1, 8}, Case{2, 7}, Case{3, 7}, Case{4, 8}, Case{6, 7}}) {
        clear_to_color(page, SKY);
        memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
        song_position.row = (unsigned char)k.row;
        int shown[][3] = {{0, 0, 300}, {1, 59, 400}};  // bank, row, x
        // Same height and size as the shown ones, so only their row, 60 or later, can keep them
        // off the page.
        int hidden[][3] = {{0, 60, 100}, {1, 63, 200}};
        for (auto &b : shown)
            scene.melody_sprites[b[0]][b[1]].x = b[2], scene.melody_sprites[b[0]][b[1]].y = 100, scene.melody_sprites[b[0]][b[1]].size = 40;
        for (auto &b : hidden)
            scene.melody_sprites[b[0]][b[1]].x = b[2], scene.melody_sprites[b[0]][b[1]].y = 100, scene.melody_sprites[b[0]][b[1]].size = 40;
        // Row 30 is within the drawn range, so here it is the zero size alone that hides the
        // sprite.
        scene.melody_sprites[0][30].x = 500, scene.melody_sprites[0][30].y = 100, scene.melody_sprites[0][30].size = 0;
        draw_melody_sprites(page, &scene, &song);
        for (auto &b : shown) {
            EXPECT_EQ(at(b[2], 100), colour_of(k.object)) << "row " << k.row;
            EXPECT_EQ(at(b[2] + 39, 139), colour_of(k.object)) << "scaled to 40 x 40";
            EXPECT_EQ(at(b[2] + 40, 139), SKY) << "scaled to 40 x 40";
        }
        for (auto &b : hidden)
            EXPECT_EQ(at(b[2] + 20, 120), SKY) << "row " << b[1];
        EXPECT_EQ(at(500, 100), SKY) << "size 0";
    }
}

TEST_F(SceneDraw, GroundBandCoversRows360To479)
{
    draw_ground_band(page, &scene, &song);
    for (int x : {0, 320, 639}) {
        EXPECT_EQ(at(x, 359), SKY);
        EXPECT_EQ(at(x, 360), BAND);
        EXPECT_EQ(at(x, 479), BAND);
    }
}

// The quads left out as off the page are the ones Allegro would draw nothing
// of: with a patterned texture, every tick of a pattern and of the wound-back
// repeats after it draws the page every quad drawn would.
TEST_F(SceneDraw, TheGroundStripDrawsWhatAllItsQuadsWould)
{
    BITMAP *solid_ground = (BITMAP *)objects[OBJ_GROUND].dat;
    BITMAP *texture = create_bitmap(solid_ground->w, solid_ground->h);
    // A solid texture would hide a shifted one. Here a step of one pixel changes the colour by 7
    // across or 3 down, modulo 60, so a slip along either axis shows.
    for (int y = 0; y < texture->h; y++)
        for (int x = 0; x < texture->w; x++)
            putpixel(texture, x, y, 1 + (x * 7 + y * 3) % 60);
    objects[OBJ_GROUND].dat = texture;
    BITMAP *every = create_bitmap(PICTURE_WIDTH, PICTURE_HEIGHT);
    int differing = 0;
    // Samples every seventh tick, 0 to 8995, and gives up after three differing ticks so that one
    // fault does not flood the log.
    for (long long ticks = 0; ticks < 9000 && differing < 3; ticks += 7) {
        update_ground(&scene, ticks);
        clear_to_color(page, SKY);
        clear_to_color(every, SKY);
        draw_ground_strip(page, &scene, &song);
        // Even quads carry the texture and odd ones are the gaps. This reference draws each even
        // quad, on the page or off it.
        for (int c = 0; c < GROUND_QUADS; c += 2) {
            V3D_f q[4];
            for (int k = 0; k < 4; k++)
                q[k] = scene.ground_quads[c][k];
            quad3d_f(every, POLYTYPE_ATEX, texture, &q[0], &q[1], &q[2], &q[3]);
        }
        // Compares page->w bytes a row, which is the whole row at one byte a pixel. The break
        // leaves at most one failure per tick.
        for (int y = 0; y < page->h; y++)
            if (memcmp(page->line[y], every->line[y], page->w) != 0) {
                ADD_FAILURE() << "tick " << ticks << ", row " << y;
                differing++;
                break;
            }
    }
    // The solid picture goes back before the texture is destroyed, or the object table would point
    // at a freed bitmap. The checks above are non-fatal, so a mismatch still reaches this line.
    objects[OBJ_GROUND].dat = solid_ground;
    destroy_bitmap(every);
    destroy_bitmap(texture);
}

TEST_F(SceneDraw, TexturedQuadsAlternateWithGaps)
{
    // At row 200 quad 0 lies off the left edge, the gap of quad 1 spans
    // -160..320 at the bottom and 200..320 at the top, quad 2 320..800 / 320..440.
    update_ground(&scene, 200);
    draw_ground_band(page, &scene, &song);
    draw_ground_strip(page, &scene, &song);
    struct Probe {
        int x, y, colour;
    };
    // Quads are 120 wide at the top and 480 at the bottom. Near the top, quad 3 therefore covers
    // 440..560 and quad 4 560..680, which puts x 500 in a gap and x 600 on texture.
    const Probe probes[] = {
        {100, 478, BAND}, {300, 478, BAND}, {340, 478, colour_of(OBJ_GROUND)}, {630, 478, colour_of(OBJ_GROUND)},
        {260, 362, BAND}, {380, 362, colour_of(OBJ_GROUND)}, {500, 362, BAND}, {600, 362, colour_of(OBJ_GROUND)},
        {380, 359, SKY},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(at(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
}

class SceneDrums : public SceneDraw {
protected:
    void SetUp() override
    {
                // Order {1, 0, 2}: pattern 1 precedes pattern 0; pattern 2 is the last position's.
        MW_MODULE m = scene_test_module(3, {1, 0, 2});
        m.patterns[0].cell[0][3] = mw_cell("C-2", 1);
        m.patterns[0].cell[2][3] = mw_cell("C-2", 1);
        m.patterns[1].cell[63][3] = mw_cell("C-2", 1);
        m.patterns[2].cell[62][3] = mw_cell("C-2", 1);
        m.patterns[0].cell[5][2] = mw_cell("C-2", 1);  // not the drum channel
        scene_use_module(this, m);
        // GoogleTest skips the test body after a fatal failure in SetUp, so the tests can rely on
        // a loaded module.
        ASSERT_NE(current_module, nullptr);
        clear_to_color(page, SKY);
    }
};

// The previous pattern lies 7680 pixels left of the current one: its row 63 is at 8064 - 7680 =
// 384. Each picture is 127 pixels square, so the drum at 256 ends at 382 and leaves one column of
// sky before the next.
TEST_F(SceneDrums, CurrentAndPreviousPatternDrums)
{
    // At row 640 the current pattern's row c stands at 128c; the previous
    // pattern's row 63 at 8064 - 640 - 7040 = 384.
    song_position.order = 1;
    song_position.pattern = 0;
    row_clock.pattern_ticks = 640;
    draw_drums(page, &scene, &song);
    struct Probe {
        int x, colour;
    };
    const int drum = colour_of(OBJ_DRUM);
    for (Probe p : {Probe{0, drum}, Probe{126, drum}, Probe{127, SKY}, Probe{256, drum},
                    Probe{383, SKY}, Probe{384, drum}, Probe{510, drum}, Probe{511, SKY},
                    Probe{640 - 1, SKY}}) {
        EXPECT_EQ(at(p.x, 232), p.colour) << "x " << p.x;
        EXPECT_EQ(at(p.x, 358), p.colour) << "x " << p.x;
    }
    EXPECT_EQ(at(0, 231), SKY);
    EXPECT_EQ(at(0, 359), SKY);
}

TEST_F(SceneDrums, AtPositionZeroThePreviousDrumsAreTheLastPositions)
{
    // Position 0 plays pattern 1; the song's last position plays pattern 2,
    // whose row 62 stands at 7936 - 640 - 7040 = 256.
    song_position.order = 0;
    song_position.pattern = 1;
    row_clock.pattern_ticks = 640;
    draw_drums(page, &scene, &song);
    EXPECT_EQ(at(300, 300), colour_of(OBJ_DRUM));
    // Pattern 0 has a drum on row 2 that would also cover x 300. Its row 0 drum would cover x 50,
    // so sky here shows that pattern 0 was not drawn instead.
    EXPECT_EQ(at(50, 300), SKY) << "pattern 1 has no drum on row 0";
}

TEST_F(SceneDraw, TilesRepeatEvery64Ticks)
{
    struct Case {
        int row;
        std::vector<int> tile, gap;
    };
    // Tiles are 40 wide with gaps of 24, and the row of them moves left by the ticks modulo 64. At
    // 65 it has moved one pixel: tile 0..38, gap 39..62, next tile from 63. The last case checks
    // that a large count wraps the same way.
    const Case cases[] = {
        {0, {0, 39, 64, 64 * 9 + 39}, {40, 63, 104}},
        {65, {0, 38, 63, 102, 639}, {39, 62, 103}},
        {64 * 1000 + 1, {0, 38, 63, 639}, {39, 62}},
    };
    for (const Case &k : cases) {
        clear_to_color(page, SKY);
        row_clock.pattern_ticks = k.row;
        draw_tiles(page, &scene, &song);
        for (int x : k.tile) {
            EXPECT_EQ(at(x, 328), colour_of(OBJ_TILE)) << "row " << k.row << " x " << x;
            EXPECT_EQ(at(x, 454), colour_of(OBJ_TILE)) << "row " << k.row << " x " << x;
        }
        for (int x : k.gap)
            EXPECT_EQ(at(x, 400), SKY) << "row " << k.row << " x " << x;
        EXPECT_EQ(at(10, 327), SKY);
        EXPECT_EQ(at(10, 455), SKY);
    }
}

TEST_F(SceneDraw, StatusTextInTheColourNearestBlack)
{
    // The text is looked for as BLACK below, which holds only if the palette's nearest match to
    // black is that entry.
    ASSERT_EQ(makecol(0, 0, 0), BLACK);
    song_position.song_fraction = 0.25f;
    strcpy(scene.cells_line, "C-2 01 000");
    strcpy(scene.position_line, "pos:0");
    draw_status_text(page, &scene, &song);
    // Which rows hold text, and how wide each line is.
    int first_x[480], last_x[480];
    for (int y = 0; y < 480; y++) {
        // 640 and -1 mark a row without text; any black pixel replaces both.
        first_x[y] = 640, last_x[y] = -1;
        for (int x = 0; x < 640; x++) {
            int p = at(x, y);
            ASSERT_TRUE(p == SKY || p == BLACK) << x << "," << y;
            if (p == BLACK)
                first_x[y] = std::min(first_x[y], x), last_x[y] = std::max(last_x[y], x);
        }
    }
    struct Line {
        int y, chars;
    };
    // "poscent:0.250000" has 16 characters of 8 pixels, centred on 320.
    for (Line l : {Line{120, 16}, Line{240, 10}, Line{260, 5}}) {
        int left = 640, right = -1;
        for (int y = l.y; y < l.y + 8; y++)
            left = std::min(left, first_x[y]), right = std::max(right, last_x[y]);
        // A glyph need not fill its 8-pixel cell, so each end has a little slack. For 16
        // characters the line spans 256..383: the first ink may lie at 256 to 258, the last at 381
        // to 383.
        EXPECT_GE(left, 320 - 4 * l.chars) << "line at " << l.y;
        EXPECT_LE(left, 320 - 4 * l.chars + 2) << "line at " << l.y;
        EXPECT_LT(right, 320 + 4 * l.chars) << "line at " << l.y;
        EXPECT_GE(right, 320 + 4 * l.chars - 3) << "line at " << l.y;
    }
    for (int y = 0; y < 480; y++) {
        bool in_a_line = (y >= 120 && y < 128) || (y >= 240 && y < 248) || (y >= 260 && y < 268);
        if (!in_a_line) {
            EXPECT_EQ(last_x[y], -1) << "stray text on row " << y;
        }
    }
}

TEST_F(SceneDraw, WholeFrameDrawsEveryPassInOrder)
{
    // A count of 256 raises the first block to the top of the page, where the probe at 100,10
    // finds it.
    channel_stats.note_counts[0][NOTE_COUNT_ALL_CHANNELS] = 256;
    row_clock.pattern_ticks = 0;
    scene_update(&scene, &song);
    scene_draw(page, &scene, &song);
    EXPECT_EQ(at(100, 10), colour_of(OBJ_TOWER)) << "order list";
    EXPECT_EQ(at(10, 400), colour_of(OBJ_TILE)) << "tiles over the band";
    EXPECT_EQ(at(500, 470), colour_of(OBJ_GROUND)) << "ground strip over the band";
    // Below the tiles, which end at row 454, and in a gap of the ground strip, so the band itself
    // shows.
    EXPECT_EQ(at(100, 470), BAND);
}

}  // namespace
