// The scene with parts worked out note by note: drums by kind in lanes of
// their own, hills and creatures from whatever channel carries the part, and
// the parts' cells on the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "scene_draw_fixture.h"
#include "sound_fixtures.h"

namespace {

// Parts worked out note by note over a module whose channels hold notes on
// every row of pattern 0: only the rows the parts name may show.
class SceneNoteParts : public SceneUpdate {
protected:
    void SetUp() override
    {
                MW_MODULE m = scene_test_module(2, {0, 1});
        for (int r = 0; r < 64; r++)
            for (int ch = 0; ch < 4; ch++)
                m.patterns[0].cell[r][ch] = mw_cell(ch == 3 ? "G-1" : "C-1", 1);
        m.patterns[0].cell[50][3] = mw_cell("E-1", 2);
        m.patterns[1].cell[5][0] = mw_cell("D-1", 3);
        scene_use_module(this, m);
        ASSERT_NE(current_module, nullptr);
        scene_note_parts(this);
    }
};

// A bass note held for 40 rows raises one hill where it starts, and the bass
// moving to another channel raises its next hill from that channel's cell.
TEST_F(SceneNoteParts, HeldBassIsOneHillAndTheBassFollowsItsChannel)
{
    set_part(this, 0, 10, PART_BASS, 1, 40);  // C held from row 10 to 49
    set_part(this, 0, 50, PART_BASS, 3, 14);  // then E on channel 3
    set_part(this, 1, 5, PART_BASS, 0, 20);   // and D on channel 0 of the next pattern
    song_position.order = 1;
    song_position.pattern = 1;
    song_position.passes = 1;
    row_clock.pattern_ticks = 0;
    scene_update(&scene, &song);
    struct Case {
        int entry, layer;
    };
    const Case cases[] = {
        {HILL_PREVIOUS + 10, 1}, {HILL_PREVIOUS + 11, 0}, {HILL_PREVIOUS + 30, 0}, {HILL_PREVIOUS + 49, 0},
        {HILL_PREVIOUS + 50, 5}, {HILL_PREVIOUS + 51, 0}, {HILL_PREVIOUS + 9, 0},
        {5, 3},                  {6, 0},                  {4, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(scene.hills[k.entry].layer, k.layer) << "entry " << k.entry;
    EXPECT_EQ(scene.hills[HILL_PREVIOUS + 50].y, 320 - 40) << "E, as the bass channel's cell shows it";
}

// The creature of each melody note is taken from the channel the part names
// on that row, and none from a channel's notes the melody does not hold.
TEST_F(SceneNoteParts, MelodyCreaturesFollowThePartFromChannelToChannel)
{
    set_part(this, 0, 3, PART_MELODY, 2, 2);
    set_part(this, 0, 5, PART_MELODY, 0, 1);
    struct Case {
        int row, channel;  // the channel whose cell the clock copies holds a note; -1 none
        int y;             // the creature placed at the right edge, 0 for none
    };
    const Case cases[] = {
        {3, 2, 250 - 0 - 100},  // C, octave 1
        {4, 2, 0},              // channel 2's next note is not the melody's
        {5, 0, 250 - 20 - 100}, // D on channel 0
        {6, 0, 0},
    };
    for (const Case &k : cases) {
                scene_note_parts(this);
        set_part(this, 0, 3, PART_MELODY, 2, 2);
        set_part(this, 0, 5, PART_MELODY, 0, 1);
        song_position.row = (unsigned char)k.row;
        song_position.row_cells[k.channel].note = (unsigned char)(k.row == 5 ? 2 : 0);
        song_position.row_cells[k.channel].octave = 1;
        place_melody_sprite(&scene, &song);
        const MELODY_SPRITE &s = scene.melody_sprites[0][k.row];
        EXPECT_EQ(s.size > 0, k.y != 0) << "row " << k.row;
        if (k.y) {
            EXPECT_EQ(s.y, k.y) << "row " << k.row;
            EXPECT_EQ(s.x, 640) << "row " << k.row;
        }
    }
}

// However long or high the note, a creature of the parts lies wholly in the
// sky: from the top of the picture down to the fence.
TEST_F(SceneNoteParts, CreatureOfAnyNoteStaysInsideTheSky)
{
    struct Case {
        int note, octave, length, y, size;
    };
    const Case cases[] = {
        {0, 0, 1, 250, 20},      // short low notes sit where the channel's do
        {11, 1, 3, 40, 28},
        {0, 0, 16, 248, 80},     // raised 2 pixels off the fence
        {0, 0, 600, 216, 112},   // a 600-row note: the largest creature, on the fence
        {11, 1, 600, 40, 112},   // the highest note, held as long
        {11, 3, 64, 40, 112},
    };
    set_part(this, 0, 9, PART_MELODY, 2, 1);
    for (const Case &k : cases) {
        memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
        parts_row(this, 0, 9)->length[PART_MELODY] = (unsigned short)k.length;
        song_position.row = 9;
        melody_note(k.note, k.octave, 1);
        place_melody_sprite(&scene, &song);
        const MELODY_SPRITE &s = scene.melody_sprites[0][9];
        EXPECT_EQ(s.y, k.y) << "note " << k.note << " octave " << k.octave << " length " << k.length;
        EXPECT_EQ(s.size, k.size) << "length " << k.length;
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.y + s.size, SKY_BOTTOM);
    }
}

// The status line shows the parts' cells, bass, drums, arpeggio and melody:
// each the one starting on the row or still sounding there, from whatever
// channel plays it.
TEST_F(SceneNoteParts, StatusLineShowsTheCellsOfTheParts)
{
    set_part(this, 0, 10, PART_BASS, 1, 40);
    set_drums(this, 0, 12, 1u << DRUM_HIGH, 3);
    set_part(this, 0, 12, PART_MELODY, 2, 2);
    set_part(this, 0, 50, PART_BASS, 3, 14);
    set_part(this, 0, 50, PART_ARPEGGIO, 0, 1);
    const char *empty = "---0  0 0 0", *c1 = " C-1  1 0 0", *g1 = " G-1  1 0 0", *e1 = " E-1  2 0 0";
    struct Case {
        int row;
        const char *bass, *drums, *arpeggio, *melody;
    };
    const Case cases[] = {
        {9, empty, empty, empty, empty},
        {10, c1, empty, empty, empty},
        {12, c1, g1, empty, c1},
        {13, c1, empty, empty, c1},  // the melody's note lasts two rows, the hat one
        {14, c1, empty, empty, empty},
        {49, c1, empty, empty, empty},
        {50, e1, empty, c1, empty},
        {63, e1, empty, empty, empty},
    };
    song_position.pattern = 0;
    for (const Case &k : cases) {
        song_position.row = (unsigned char)k.row;
        update_status_lines(&scene, &song);
        std::string want = std::string(k.bass) + " " + k.drums + " " + k.arpeggio + " " + k.melody;
        EXPECT_EQ(std::string(scene.cells_line), want) << "row " << k.row;
    }
}

}  // namespace

namespace {

// Drums of parts worked out note by note: order {1, 0, 2} as for SceneDrums.
class SceneNoteDrums : public SceneDraw {
protected:
    void SetUp() override
    {
                scene_use_module(this, scene_test_module(3, {1, 0, 2}));
        ASSERT_NE(current_module, nullptr);
        scene_note_parts(this);
        clear_to_color(page, SKY);
    }

    // Where each kind's picture stands: its middle row, and its width.
    struct Lane {
        int object, y, width;
    };
    static constexpr Lane lanes[DRUM_KINDS] = {
        {OBJ_DRUM_LOW, 296, 96}, {OBJ_DRUM_MIDDLE, 216, 64}, {OBJ_DRUM_HIGH, 156, 48}};

    // Pixels of `object`'s colour on the row through the middle of its lane.
    static int lane_pixels(int kind)
    {
        int n = 0;
        for (int x = 0; x < PICTURE_WIDTH; x++)
            n += at(x, lanes[kind].y) == colour_of(lanes[kind].object);
        return n;
    }
};

constexpr SceneNoteDrums::Lane SceneNoteDrums::lanes[DRUM_KINDS];

TEST_F(SceneNoteDrums, EachKindStruckOnARowIsDrawnOnceInItsOwnLane)
{
    struct Case {
        unsigned kinds;
        int channel;       // of the hit the row names; NO_PART_CHANNEL for none
        unsigned drawn;    // the kinds whose picture shows
        const char *what;
    };
    const Case cases[] = {
        {7, 2, 7, "kick, snare and hat on one row"},
        {1u << DRUM_HIGH, 0, 1u << DRUM_HIGH, "a hat alone stands high"},
        {1u << DRUM_LOW | 1u << DRUM_MIDDLE, 5, 1u << DRUM_LOW | 1u << DRUM_MIDDLE, "kick and snare"},
        {0, 3, 1u << DRUM_MIDDLE, "a hit of no known kind is drawn as a middle one"},
        {0, NO_PART_CHANNEL, 0, "no hit"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        scene_note_parts(this);
        ROW_PARTS *row = parts_row(this, 0, 20);
        row->channel[PART_DRUMS] = (signed char)k.channel;
        row->drum_kinds = (unsigned char)k.kinds;
        clear_to_color(page, SKY);
        song_position.order = 1;
        song_position.pattern = 0;
        row_clock.pattern_ticks = 20 * 60 + 320;  // the hit's middle has moved to x 320
        draw_drums(page, &scene, &song);
        for (int kind = 0; kind < DRUM_KINDS; kind++) {
            bool shown = k.drawn & (1u << kind);
            EXPECT_EQ(lane_pixels(kind), shown ? lanes[kind].width : 0) << "kind " << kind;
            if (shown) {
                EXPECT_EQ(at(320 - lanes[kind].width / 2, lanes[kind].y), colour_of(lanes[kind].object));
                EXPECT_EQ(at(320 + lanes[kind].width / 2, lanes[kind].y), SKY) << "kind " << kind;
            }
        }
        for (int y = 232; y < 359; y += 14)
            for (int x = 0; x < PICTURE_WIDTH; x++)
                ASSERT_NE(at(x, y), colour_of(OBJ_DRUM)) << "the four-channel drum at " << x << "," << y;
    }
}

// Each hit comes in at the right edge as its row is heard and moves on a
// pixel a tick, across the change of pattern too: no hit of a part entering
// pops up in the middle of the screen.
TEST_F(SceneNoteDrums, HitsEnterAtTheRightEdgeWhenHeardAndMoveOnAcrossPatterns)
{
    set_drums(this, 1, 63, 1u << DRUM_LOW);  // position 0's last row
    set_drums(this, 0, 0, 1u << DRUM_HIGH);  // position 1's first
    set_drums(this, 2, 63, 1u << DRUM_LOW);  // the song's last position: never before position 0
    struct Case {
        int order;
        long long ticks;
        int low_left, high_left;  // left edges; 640 for none on screen
    };
    const Case cases[] = {
        {0, 0, 640, 640},                 // the first pass has no previous pattern
        {0, 63 * 60 - 49, 640, 640},      // the kick's left edge not yet at the right edge
        {0, 63 * 60, 640 - 48, 640},      // heard: its middle at the right edge
        {0, 64 * 60 - 1, 581 - 48, 640},  // the last tick of the pattern
        {1, 0, 580 - 48, 640 - 24},       // the next pattern's first tick: one pixel on
        {1, 600, -20 - 48, 40 - 24},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "order " << k.order << " ticks " << k.ticks);
        clear_to_color(page, SKY);
        song_position.order = (unsigned char)k.order;
        song_position.pattern = current_module->order[k.order];
        row_clock.pattern_ticks = k.ticks;
        draw_drums(page, &scene, &song);
        int expected[2] = {k.low_left, k.high_left};
        int kinds[2] = {DRUM_LOW, DRUM_HIGH};
        for (int i = 0; i < 2; i++) {
            const Lane &lane = lanes[kinds[i]];
            int first = -1;
            for (int x = 0; x < PICTURE_WIDTH && first < 0; x++)
                if (at(x, lane.y) == colour_of(lane.object))
                    first = x;
            int left = expected[i];
            if (left >= PICTURE_WIDTH || left + lane.width <= 0) {
                EXPECT_EQ(first, -1) << "kind " << kinds[i];
            } else {
                EXPECT_EQ(first, left < 0 ? 0 : left) << "kind " << kinds[i];
                EXPECT_EQ(lane_pixels(kinds[i]), std::min(left + lane.width, 640) - std::max(left, 0));
            }
        }
    }
}

}  // namespace

namespace {

using namespace sound_fixtures;

// A module of eight channels whose kit is spread over three of them, a bass,
// a lead, played through the analysis: what start-up hands the scene.
MODULE *kit_over_three_channels()
{
    MODULE *mod = new MODULE;
    mod->notation = NOTATION_XM;
    mod->channels = 8;
    mod->song_length = 2;
    mod->order[1] = 1;
    mod->patterns = {{64, 0}, {64, 64 * 8}};
    mod->cells.assign(2 * 64 * 8, CELL{NO_NOTE, 0, 0, NO_VOLUME, 0, 0, 0, 0});
    mod->middle_c = 48;
    mod->octaves_above_mod = 2;
    mod->instrument_slots = 128;
    mod->samples = {kick(), snare(), hat(), saw(128), square(32)};
    mod->keyboards.resize(mod->samples.size());
    for (size_t i = 0; i < mod->samples.size(); i++)
        for (int n = 0; n < KEYBOARD_NOTES; n++) {
            mod->keyboards[i].sample[n] = (short)i;
            mod->keyboards[i].note[n] = (unsigned char)n;
        }
    auto put = [&](int pattern, int row, int ch, int note, int octave, int instrument) {
        CELL *c = module_cell_to_write(mod, pattern, row, ch);
        c->note = (unsigned char)note;
        c->octave = (unsigned char)octave;
        c->instrument = (unsigned char)instrument;
    };
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r++) {
            if (r % 8 == 0)
                put(p, r, 1, 0, 4, 1);  // kick
            if (r % 8 == 4)
                put(p, r, 6, 0, 4, 2);  // snare
            if (r % 2 == 0)
                put(p, r, 2, 0, 6, 3);  // hat, played fast enough to hiss above 4 kHz
            if (r % 4 == 0)
                put(p, r, 3, (r / 4) % 2 ? 7 : 0, 3, 4);      // bass C and G
            if (r % 2 == 0)
                put(p, r, 0, (r / 2) % 12, 5, 5);             // lead
        }
    return mod;
}

class SceneAnalysedKit : public SceneDraw {
protected:
    void SetUp() override
    {
        analyse(kit_over_three_channels());
        clear_to_color(page, SKY);
    }
};

// The kick, snare and hat of three channels reach the scene as hits of their
// kinds: the hat's row alone has the hat, the kick's row the kick and the hat.
TEST_F(SceneAnalysedKit, HitsOfAKitOverThreeChannelsShowByKind)
{
    ASSERT_FALSE(song_parts.by_channel);
    struct Case {
        int row;
        bool low, middle, high;
    };
    const Case cases[] = {{8, true, false, true}, {12, false, true, true}, {10, false, false, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "row " << k.row);
        clear_to_color(page, SKY);
        song_position.order = 0;
        song_position.pattern = 0;
        row_clock.pattern_ticks = 60 * k.row + 320;  // the row's hits centred at x 320, the row before's at 260
        draw_drums(page, &scene, &song);
        EXPECT_EQ(at(320, 296) == colour_of(OBJ_DRUM_LOW), k.low);
        EXPECT_EQ(at(320, 216) == colour_of(OBJ_DRUM_MIDDLE), k.middle);
        EXPECT_EQ(at(320, 156) == colour_of(OBJ_DRUM_HIGH), k.high);
    }
}

}  // namespace
