// The scene arithmetic, without a window: ground quads, melody sprites, scene.hills.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "test_scene_fixture.h"

namespace {

struct Vertex {
    float x, y, z, u, v;
};

void expect_vertex(const V3D_f &got, const Vertex &want, const char *what)
{
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
    EXPECT_EQ(got.u, want.u) << what;
    EXPECT_EQ(got.v, want.v) << what;
    EXPECT_EQ(got.c, 0) << what;
}

TEST_F(SceneUpdate, GroundQuadsAtRowZero)
{
    row_clock.pattern_ticks = 0;
    scene_update(&scene, &song);
    // Quad 0 spans 160-640 at the bottom, shrunk four times towards x 320 at the top.
    expect_vertex(scene.ground_quads[0][0], {640, 480, 1, 255, 255}, "quad 0 vertex 0");
    expect_vertex(scene.ground_quads[0][1], {400, 360, 50, 255, 1}, "quad 0 vertex 1");
    expect_vertex(scene.ground_quads[0][2], {280, 360, 50, 1, 1}, "quad 0 vertex 2");
    expect_vertex(scene.ground_quads[0][3], {160, 480, 1, 1, 255}, "quad 0 vertex 3");
    // Neighbours share an edge; the last quad ends 17280 pixels to the right.
    expect_vertex(scene.ground_quads[1][3], {640, 480, 1, 1, 255}, "quad 1 vertex 3");
    expect_vertex(scene.ground_quads[35][0], {17440, 480, 1, 255, 255}, "quad 35 vertex 0");
    // row 1 moves the bottom 4 pixels and the top 1 pixel.
    row_clock.pattern_ticks = 1;
    scene_update(&scene, &song);
    EXPECT_EQ(scene.ground_quads[0][0].x, 636);
    EXPECT_EQ(scene.ground_quads[0][1].x, 399);
}

// The parts of the drawn (even) quads' bottom and top edges that fall on the
// screen: what the ground strip shows at `ticks`.
std::vector<std::pair<float, float>> visible_ground(long long ticks)
{
    SCENE_STATE scene = {};
    update_ground(&scene, ticks);
    std::vector<std::pair<float, float>> spans;
    for (int c = 0; c < GROUND_QUADS; c += 2) {
        const V3D_f *q = scene.ground_quads[c];
        for (auto edge : {std::make_pair(q[3].x, q[0].x), std::make_pair(q[2].x, q[1].x)}) {
            float from = std::max(edge.first, 0.0f), to = std::min(edge.second, 640.0f);
            if (from < to)
                spans.push_back({from, to});
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

TEST_F(SceneUpdate, GroundGoesOnWithoutAJumpAcrossAnOrderChange)
{
    // (Later in a long pattern the ground repeats itself; the test below.)
    for (int r : {0, 10, 239}) {
        V3D_f before[GROUND_QUADS][4];
        update_ground(&scene, ticks_for_rows(64) + r);
        memcpy(before, scene.ground_quads, sizeof scene.ground_quads);
        update_ground(&scene, r);
        // A 64-row pattern's 3840 ticks are 32 quads (an even number, so the
        // drawn ones stay drawn).
        for (int c = 0; c + 32 < GROUND_QUADS; c++)
            for (int v = 0; v < 4; v++) {
                EXPECT_EQ(scene.ground_quads[c][v].x, before[c + 32][v].x) << "r " << r << " quad " << c;
                EXPECT_EQ(scene.ground_quads[c][v].y, before[c + 32][v].y) << "r " << r << " quad " << c;
            }
    }
}

TEST_F(SceneUpdate, GroundCoversTheScreenHoweverLongAPatternLasts)
{
    // The picture repeats every 240 ticks; long patterns never run out of quads.
    for (long long t : {4200LL, 4480LL, 5000LL, ticks_for_rows(256) - 1, 1LL << 40}) {
        std::vector<std::pair<float, float>> spans = visible_ground(t);
        EXPECT_EQ(spans, visible_ground(t - 240)) << "ticks " << t;
        ASSERT_FALSE(spans.empty()) << "ticks " << t;
        float shown = 0;
        for (auto &s : spans)
            shown += s.second - s.first;
        // Every other quad is textured: about half of the bottom (640) and top
        // (160) edges.
        EXPECT_GT(shown, 300) << "ticks " << t;
    }
}

TEST_F(SceneUpdate, MelodySpriteIsHeldAtTheRightEdgeThenLinesUpByRow)
{
    struct Case {
        int row, stop;
    };
    for (Case k : {Case{5, 48}, Case{0, 0}, Case{63, 624}}) {
        memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
        song_position.row = (unsigned char)k.row;
        melody_note(0, 0, 3);
        for (int i = 0; i < 5; i++) {
            scene_update(&scene, &song);
            ASSERT_EQ(scene.melody_sprites[0][k.row].x, 624) << "row " << k.row << " while playing";
        }
        no_melody_note();
        int x = 624;
        for (int i = 0; i < 60; i++) {
            scene_update(&scene, &song);
            if (x > 10 * k.row)
                x -= 16;
            ASSERT_EQ(scene.melody_sprites[0][k.row].x, x) << "row " << k.row << " frame " << i;
        }
        EXPECT_EQ(x, k.stop);
        EXPECT_EQ(scene.melody_sprites[0][k.row].size, 28) << "3 rows long";
    }
}

TEST_F(SceneUpdate, MelodySpriteHeightAndSizeFromTheNote)
{
    struct Case {
        int note, octave, length, y, size;
    };
    const Case cases[] = {
        {0, 0, 1, 250, 20},    // C, octave 0, one row
        {11, 1, 64, 40, 272},  // B, octave 1: 250 - 110 - 100; a note of the whole pattern
        {11, 2, 2, 140, 24},   // even octaves sit 100 pixels lower than odd ones
        {4, 3, 16, 110, 80},
    };
    for (const Case &k : cases) {
        memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
        song_position.row = 9;
        melody_note(k.note, k.octave, k.length);
        scene_update(&scene, &song);
        EXPECT_EQ(scene.melody_sprites[0][9].y, k.y) << "note " << k.note << " octave " << k.octave;
        EXPECT_EQ(scene.melody_sprites[0][9].size, k.size) << "len " << k.length;
    }
}

TEST_F(SceneUpdate, RowWithoutAMelodyNoteKeepsItsEntry)
{
    scene.melody_sprites[0][9].x = 30;
    scene.melody_sprites[0][9].y = 77;
    scene.melody_sprites[0][9].size = 40;
    song_position.row = 9;
    scene_update(&scene, &song);
    EXPECT_EQ(scene.melody_sprites[0][9].x, 30);
    EXPECT_EQ(scene.melody_sprites[0][9].y, 77);
    EXPECT_EQ(scene.melody_sprites[0][9].size, 40);
}

TEST_F(SceneUpdate, RowPastThePatternsLastStaysInItsBank)
{
    song_position.row = 255;  // never from the clock, which holds the pattern's last row
    melody_note(0, 0, 1);
    scene_update(&scene, &song);
    EXPECT_EQ(scene.melody_sprites[0][255].x, 640) << "right of where a 64-row pattern lines it up";
    EXPECT_EQ(scene.melody_sprites[1][0].size, 0) << "nothing spills into the other bank";
}

TEST_F(SceneUpdate, PreviousPatternSpritesRiseAndVanish)
{
    // Rows 7 and 8 placed at position 0 (bank 0), then the song moves on.
    struct Case {
        int row, step, frames_to_vanish;
    };
    const Case cases[] = {{7, 32, 7}, {8, 4, 56}, {15, 32, 7}, {0, 4, 56}};
    for (const Case &k : cases) {
        memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
        scene.melody_sprites[0][k.row].x = 70;
        scene.melody_sprites[0][k.row].y = 200;
        scene.melody_sprites[0][k.row].size = 20;
        song_position.order = 1;
        song_position.passes = 1;
        song_position.row = 0;
        no_melody_note();
        for (int i = 1; i < k.frames_to_vanish; i++) {
            scene_update(&scene, &song);
            ASSERT_EQ(scene.melody_sprites[0][k.row].y, 200 - i * k.step) << "row " << k.row;
            ASSERT_EQ(scene.melody_sprites[0][k.row].size, 20) << "row " << k.row << " frame " << i;
        }
        scene_update(&scene, &song);  // now wholly above the screen: y < -20
        EXPECT_LT(scene.melody_sprites[0][k.row].y, -20) << "row " << k.row;
        EXPECT_EQ(scene.melody_sprites[0][k.row].size, 0) << "row " << k.row;
        EXPECT_EQ(scene.melody_sprites[0][k.row].x, 70) << "the other bank does not slide";
    }
}

TEST_F(SceneUpdate, VanishedSpriteStopsRisingSoALongRunCannotOverflow)
{
    scene.melody_sprites[1][7].y = -30;
    scene.melody_sprites[1][7].size = 0;
    scene.melody_sprites[1][8].y = -2147483600;
    scene.melody_sprites[1][8].size = 0;
    frames(10);
    EXPECT_EQ(scene.melody_sprites[1][7].y, -30);
    EXPECT_EQ(scene.melody_sprites[1][8].y, -2147483600);
}

class SceneHills : public SceneUpdate {
protected:
    void SetUp() override
    {
                // Pattern 0: bass C on row 10, nothing on row 11; pattern 1: bass B on row 10.
        MW_MODULE m = scene_test_module(2, {0, 1});
        m.patterns[0].cell[10][1] = mw_cell("C-1", 1);
        m.patterns[1].cell[10][1] = mw_cell("B-3", 1);
        scene_use_module(this, m);
        ASSERT_NE(current_module, nullptr);
    }
    void at(int order, int r)
    {
        song_position.order = (unsigned char)order;
        song_position.pattern = current_module->order[order];
        row_clock.pattern_ticks = r;
        scene_update(&scene, &song);
    }
};

TEST_F(SceneHills, HillPositionFromNoteAndClock)
{
    struct Case {
        int order, row, entry, x, y, layer;
    };
    const Case cases[] = {
        {0, 0, 10, 1240, 320, 1},        // note 0: one pixel per tick
        {0, 600, 10, 640, 320, 1},       // at the right edge when the clock reaches row 10
        {0, 3000, 10, -1760, 320, 1},
        {1, 0, 10, 740, 210, 12},        // note 11: k = 6, 600 / 6 = 100
        {1, 7, 10, 739, 210, 12},        // 7 / 6 truncated
        {1, 600, 10, 640, 210, 12},
        {1, 7, HILL_PREVIOUS + 10, 1240 - 3847, 320, 1}, // the previous pattern's C, 3840 ticks further on
        {1, 0, HILL_PREVIOUS + 10, 1240 - 3840, 320, 1},
    };
    for (const Case &k : cases) {
        at(k.order, k.row);
        EXPECT_EQ(scene.hills[k.entry].x, k.x) << "order " << k.order << " row " << k.row;
        EXPECT_EQ(scene.hills[k.entry].y, k.y) << "order " << k.order << " row " << k.row;
        EXPECT_EQ(scene.hills[k.entry].layer, k.layer) << "order " << k.order << " row " << k.row;
    }
}

TEST_F(SceneHills, CellWithoutANoteClearsOnlyTheLayer)
{
    scene.hills[11].x = 123;
    scene.hills[11].y = 45;
    scene.hills[11].layer = 7;
    scene.hills[HILL_PREVIOUS + 11].x = 321;
    scene.hills[HILL_PREVIOUS + 11].layer = 7;
    at(1, 100);
    EXPECT_EQ(scene.hills[11].layer, 0);
    EXPECT_EQ(scene.hills[11].x, 123);
    EXPECT_EQ(scene.hills[11].y, 45);
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 11].layer, 0);
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 11].x, 321);
}

TEST_F(SceneHills, PositionZeroLeavesThePreviousPatternEntriesAlone)
{
    for (int e = HILL_PREVIOUS; e < HILL_PREVIOUS + 64; e++)
        scene.hills[e] = HILL{1000 + e * 3, 1001 + e * 3, 1002 + e * 3};
    at(0, 1234);
    for (int e = HILL_PREVIOUS; e < HILL_PREVIOUS + 64; e++) {
        const HILL &h = scene.hills[e];
        ASSERT_TRUE(h.x == 1000 + e * 3 && h.y == 1001 + e * 3 && h.layer == 1002 + e * 3) << "entry " << e;
    }
}

// A pass that starts again at the same position (a one-position song, a jump
// to the own position) is a new pass like any order change: the creatures of
// the pass that ended rise away, and the previous pattern's hills are those of
// the pattern just played, this position's own.
TEST_F(SceneHills, PositionStartingAgainEndsThePassBeforeIt)
{
    at(0, 3000);
    scene.melody_sprites[0][7] = MELODY_SPRITE{70, 200, 20};
    song_position.repeats = 1;
    song_position.passes = 1;
    song_position.repeating = true;
    at(0, 0);
    EXPECT_EQ(scene.melody_sprites[0][7].y, 200 - 32) << "the ended pass's creature rises";
    EXPECT_EQ(scene.melody_sprites[0][7].x, 70) << "and no longer slides";
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 10].layer, 1) << "the previous pass's bass C";
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 10].x, 1240 - 3840);
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 11].layer, 0);
}

TEST_F(SceneHills, RowSixtyThreeNeverHoldsAHill)
{
    // Every bass cell a note, so every other entry is written.
    MW_MODULE m = scene_test_module(2, {0, 1});
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r++)
            m.patterns[p].cell[r][1] = mw_cell("D-2", 1);
    scene_use_module(this, m);
    at(1, 500);
    for (int e : {0, 1, 62, 63, (int)HILL_PREVIOUS, HILL_PREVIOUS + 62, HILL_PREVIOUS + 63}) {
        bool last = e == 63 || e == HILL_PREVIOUS + 63;
        EXPECT_EQ(scene.hills[e].layer, last ? 0 : 3) << "entry " << e;
        if (last) {
            EXPECT_EQ(scene.hills[e].x, 0) << "entry " << e;
        }
    }
}

}  // namespace
