// Shared by the scene tests: a module written by the module writer and read back
// by the program's own reader into a fresh song's records for each test.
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
#include "song_records.h"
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

// The scene's inputs for a module written by the module writer: a fresh
// song's records (test_scene_fixture's SONG_RECORDS), with the four-channel
// table's parts: bass on channel 1, melody on 2, drums on 3, every channel on
// the status line, and each row's cells empty.
inline void scene_use_module(SONG_RECORDS *r, const MW_MODULE &m)
{
    r->take_module(read_written(m, "fixture"));
    if (!r->current_module)
        return;
    for (auto &cell : r->song_position.row_cells) {
        cell = CELL{};
        cell.note = NO_NOTE;
    }
    r->channel_roles.bass = 1;
    r->channel_roles.melody = 2;
    r->channel_roles.drum = 3;
    r->channel_roles.status_channel_count = 4;
    for (int i = 0; i < 4; i++)
        r->channel_roles.status_channels[i] = (unsigned char)i;
    r->analysis.cells = r->current_module->cells;
    parts_by_channel(r->current_module, &r->channel_roles, &r->song_parts);
}

// The scene state, updated without a window, over a two-pattern module.
class SceneUpdate : public ::testing::Test, public SONG_RECORDS {
protected:
    void SetUp() override
    {
        scene_use_module(this, scene_test_module(2, {0, 1}));
        ASSERT_NE(current_module, nullptr);
    }

    // The current row's melody cell, as the tracking step copies it.
    void melody_note(int note, int octave, int length)
    {
        CELL *cell = &song_position.row_cells[channel_roles.melody];
        cell->note = (unsigned char)note;
        cell->octave = (unsigned char)octave;
        cell->length = (unsigned char)length;
    }
    void no_melody_note() { song_position.row_cells[channel_roles.melody].note = NO_NOTE; }

    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            scene_update(&scene, &song);
    }
};

// Parts worked out note by note for the loaded module, every row empty: the
// scene then reads the rows set with set_part and set_drums.
inline void scene_note_parts(SONG_RECORDS *r)
{
    SONG_PARTS &song_parts = r->song_parts;
    const MODULE *current_module = r->current_module;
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

inline ROW_PARTS *parts_row(SONG_RECORDS *r, int pattern, int row)
{
    SONG_PARTS &song_parts = r->song_parts;
    return &song_parts.rows[song_parts.first_row[pattern] + (size_t)row];
}

// `part`'s note starts on `channel` at `row` of `pattern` and lasts `length` rows.
inline void set_part(SONG_RECORDS *r, int pattern, int row, SCENE_PART part, int channel, int length)
{
    parts_row(r, pattern, row)->channel[part] = (signed char)channel;
    parts_row(r, pattern, row)->length[part] = (unsigned short)length;
}

// Hits of `kinds` (bits 1 << DRUM_KIND) at `row` of `pattern`, one of them on `channel`.
inline void set_drums(SONG_RECORDS *r, int pattern, int row, unsigned kinds, int channel = 0)
{
    set_part(r, pattern, row, PART_DRUMS, channel, 1);
    parts_row(r, pattern, row)->drum_kinds = (unsigned char)kinds;
}
