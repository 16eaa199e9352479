// Shared by the scene tests: a module written by the module writer and read back
// by the program's own reader, and the scene's inputs reset between tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/parts.h"
#include "modwriter.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/scene.h"
#include "written_module.h"

// One bare sample so the module plays; no notes anywhere.
inline MW_MODULE scene_test_module(int n_patterns, std::vector<unsigned char> order)
{
    MW_MODULE m;
    m.samples[0].data.assign(16, 40);
    m.patterns.resize(n_patterns);
    m.order = order;
    return m;
}

// Reads `m` through module_read_stream into the global `module` (freed by the next call).
inline void scene_load_module(const MW_MODULE &m)
{
    module_free(current_module);
    current_module = read_written(m, "fixture");
}

inline void scene_reset_inputs()
{
    memset(scene.ground_quads, 0, sizeof scene.ground_quads);
    memset(scene.melody_sprites, 0, sizeof scene.melody_sprites);
    memset(scene.hills, 0, sizeof scene.hills);
    memset(channel_stats.note_counts, 0, sizeof channel_stats.note_counts);
    for (auto &cell : song_position.row_cells) {
        cell = CELL{};
        cell.note = NO_NOTE;
    }
    row_clock.pattern_ticks = 0;
    row_clock.ticks = 0;
    song_position.order = song_position.pattern = song_position.row = song_position.player_row = 0;
    song_position.repeats = 0;
    song_position.passes = 0;
    song_position.repeating = false;
    channel_roles.bass = 1;
    channel_roles.melody = 2;
    channel_roles.drum = 3;
    channel_roles.status_channel_count = 4;
    for (int i = 0; i < 4; i++)
        channel_roles.status_channels[i] = (unsigned char)i;
    parts_by_channel(current_module, &channel_roles, &song_parts);
    song_position.song_fraction = 0;
    scene.position_line[0] = scene.cells_line[0] = 0;
}

// The scene state, updated without a window, over a two-pattern module.
class SceneUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene_reset_inputs();
        scene_load_module(scene_test_module(2, {0, 1}));
        ASSERT_NE(current_module, nullptr);
    }

    // The current row's melody cell, as the tracking step copies it.
    static void melody_note(int note, int octave, int length)
    {
        CELL *cell = &song_position.row_cells[channel_roles.melody];
        cell->note = (unsigned char)note;
        cell->octave = (unsigned char)octave;
        cell->length = (unsigned char)length;
    }
    static void no_melody_note() { song_position.row_cells[channel_roles.melody].note = NO_NOTE; }

    static void frames(int n)
    {
        for (int i = 0; i < n; i++)
            scene_update();
    }
};

// Parts worked out note by note for the loaded module, every row empty: the
// scene then reads the rows set with set_part and set_drums.
inline void scene_note_parts()
{
    song_parts = SONG_PARTS{};
    song_parts.by_channel = false;
    ROW_PARTS empty = {};
    for (int k = 0; k < SCENE_PARTS; k++)
        empty.channel[k] = NO_PART_CHANNEL;
    for (size_t p = 0; p < current_module->patterns.size(); p++) {
        song_parts.first_row.push_back(song_parts.rows.size());
        song_parts.rows.insert(song_parts.rows.end(), (size_t)current_module->patterns[p].rows, empty);
    }
}

inline ROW_PARTS *parts_row(int pattern, int row)
{
    return &song_parts.rows[song_parts.first_row[pattern] + (size_t)row];
}

// `part`'s note starts on `channel` at `row` of `pattern` and lasts `length` rows.
inline void set_part(int pattern, int row, SCENE_PART part, int channel, int length)
{
    parts_row(pattern, row)->channel[part] = (signed char)channel;
    parts_row(pattern, row)->length[part] = (unsigned short)length;
}

// Hits of `kinds` (bits 1 << DRUM_KIND) at `row` of `pattern`, one of them on `channel`.
inline void set_drums(int pattern, int row, unsigned kinds, int channel = 0)
{
    set_part(pattern, row, PART_DRUMS, channel, 1);
    parts_row(pattern, row)->drum_kinds = (unsigned char)kinds;
}
