// The scene over passes the player cuts short or enters late: a pattern
// break (Dxx) ends a pattern early and may enter the next at a row past its
// first. Every frame is worked out as sivrel-render works it out, from the
// reports of the song's own player, so the breaks are the player's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "playback/offline_player.h"
#include "render/render.h"
#include "scene_draw_fixture.h"
#include "video/video_format.h"
#include "xm_read_fixture.h"

namespace {

// A 64-row pattern broken at row 16 into row `entry` of the next.
struct BreakCase {
    int param;  // Dxx's parameter: the row entered, as XM writes it (tens, units)
    int entry;
};

class ScenePasses : public SceneDraw, public ::testing::WithParamInterface<BreakCase> {
protected:
    enum { BREAK_ROW = 16, HELD_ROW = 8, KICK_ROW = 12, UNHEARD_ROW = 20, FRAMES = 4 * VIDEO_FPS };

    std::vector<FRAME_CUE> cues;

    // Bass notes on pattern 0's rows up to the break, a kick at KICK_ROW, and
    // a hat and a bass note on rows no pass plays: pattern 0's rows after the
    // break, and pattern 1's row before the row entered.
    void SetUp() override
    {
        const BreakCase k = GetParam();
        XW_MODULE m = ::song({0, 1}, {64, 64}, 2);
        for (int r = 0; r < BREAK_ROW; r += 4)
            m.patterns[0].at(r, 0) = xw_cell("C-3", 1);
        m.patterns[0].at(BREAK_ROW, 1) = xw_cell("---", 0, 0, 0xD, k.param);
        m.patterns[0].at(UNHEARD_ROW, 0) = xw_cell("E-3", 1);
        for (int r = k.entry; r < 64; r += 8)
            m.patterns[1].at(r, 0) = xw_cell("G-3", 1);
        std::vector<unsigned char> bytes = xw_build(m);
        READ_RESULT read = read_bytes(bytes);
        ASSERT_NE(read.mod, nullptr) << read.error;
        take_module(read.mod);
        analysis.cells = current_module->cells;
        scene_note_parts(this);
        for (int r = 0; r < BREAK_ROW; r += 4)
            set_part(this, 0, r, PART_BASS, 0, 4);
        set_part(this, 0, UNHEARD_ROW, PART_BASS, 0, 4);
        for (int r = k.entry; r < 64; r += 8)
            set_part(this, 1, r, PART_BASS, 0, 8);
        set_drums(this, 0, KICK_ROW, 1u << DRUM_LOW);
        set_drums(this, 0, UNHEARD_ROW, 1u << DRUM_HIGH);
        if (k.entry > 0) {
            set_part(this, 1, k.entry - 1, PART_BASS, 0, 1);
            set_drums(this, 1, k.entry - 1, 1u << DRUM_HIGH);
        }
        char reason[512];
        OFFLINE_PLAYER player = {};
        ASSERT_TRUE(offline_player_open_bytes(&player, current_module, bytes, "break.xm", reason, sizeof reason))
            << reason;
        std::vector<int16_t> sound;
        render_sound_pass(&player, FRAMES, &sound, &cues);
        offline_player_close(&player);
        ASSERT_EQ(cues.size(), (size_t)FRAMES);
        clock_start(&song);
    }

    // The left edge of the first run of `object`'s colour on row `y`; -1 for none.
    static int left_edge(int object, int y)
    {
        for (int x = 0; x < PICTURE_WIDTH; x++)
            if (at(x, y) == colour_of(object))
                return x;
        return -1;
    }
};

// Across the break, the kick and the hill of the rows heard before it move
// on a frame's worth at a time (at 500 ticks a second, under 9 ticks a frame),
// as they moved before it: they neither jump nor vanish mid-screen. No hit
// and no hill of a row the player passed over is ever shown.
TEST_P(ScenePasses, RowsHeardBeforeABreakMoveOnAndRowsPassedOverNeverShow)
{
    const BreakCase k = GetParam();
    int last_x = -1, last_hill = 0, broke_at = -1;
    for (int f = 0; f < FRAMES; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " order " << cues[f].player.order << " row "
                                        << cues[f].player.row);
        const FRAME_CUE &cue = cues[f];
        clock_track_exact(&song, cue.player.tempo, cue.player.speed, cue.player.order, cue.player.row,
                          cue.pattern_ticks);
        scene_update(&scene, &song);
        clear_to_color(page, SKY);
        draw_drums(page, &scene, &song);
        bool after = song_position.order == 1;
        if (after && broke_at < 0) {
            broke_at = f;
            ASSERT_EQ(cues[f - 1].player.row, BREAK_ROW) << "the player breaks at row 16";
            ASSERT_EQ(cue.player.row, k.entry);
        }
        // The kick moves left a pixel a tick from when it is heard until it leaves the screen.
        int x = left_edge(OBJ_DRUM_LOW, 296);
        if (last_x > 0) {
            EXPECT_TRUE(x >= last_x - 9 && x <= last_x) << "the kick went from " << last_x << " to " << x;
        }
        last_x = x;
        EXPECT_EQ(left_edge(OBJ_DRUM_HIGH, 156), -1) << "a hat on a row never played";
        // The hill of HELD_ROW, a near one (C, a pixel a tick), from the start to
        // past the left edge.
        const HILL &hill = scene.hills[after ? HILL_PREVIOUS + HELD_ROW : HELD_ROW];
        if (hill.x > -PICTURE_WIDTH) {
            EXPECT_EQ(hill.layer, 1);
            if (f > 0) {
                EXPECT_TRUE(hill.x >= last_hill - 9 && hill.x <= last_hill) << last_hill << " to " << hill.x;
            }
        }
        last_hill = hill.x;
        if (after) {
            EXPECT_EQ(scene.hills[HILL_PREVIOUS + UNHEARD_ROW].layer, 0) << "a bass note after the break";
            if (k.entry > 0) {
                EXPECT_EQ(scene.hills[k.entry - 1].layer, 0) << "a bass note before the row entered";
            }
            EXPECT_EQ(scene.hills[k.entry].layer, 8) << "G, on the row entered";
        }
    }
    EXPECT_GT(broke_at, 0) << "the song never reached its second position";
}

INSTANTIATE_TEST_SUITE_P(Breaks, ScenePasses, testing::Values(BreakCase{0x00, 0}, BreakCase{0x08, 8}));

}  // namespace
