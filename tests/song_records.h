// One song's records as the program holds them, made afresh for each test
// (a fixture derives from it, or a test makes one): the module, its analysis,
// the clock and position, and the scene. The aliases name the parts the
// tests set and read.
#pragma once
#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/scene.h"

struct SONG_RECORDS {
    MODULE *current_module = nullptr;  // owned: take_module replaces it
    SONG_ANALYSIS analysis;
    CLOCKED_SONG song;
    SCENE_STATE scene = {};
    ROW_CLOCK &row_clock = song.clock;
    SONG_POSITION &song_position = song.position;
    CHANNEL_STATS &channel_stats = analysis.stats;
    CHANNEL_ROLES &channel_roles = analysis.roles;
    CHANNEL_SOUND &channel_sound = analysis.sound;
    SONG_PARTS &song_parts = analysis.parts;

    SONG_RECORDS() { song.analysis = &analysis; }
    SONG_RECORDS(const SONG_RECORDS &) = delete;
    SONG_RECORDS &operator=(const SONG_RECORDS &) = delete;
    ~SONG_RECORDS() { module_free(current_module); }

    // Makes `mod` the song's module in place of the one before, which is freed.
    void take_module(MODULE *mod)
    {
        if (mod != current_module)
            module_free(current_module);
        current_module = mod;
        song.module = mod;
    }

    // take_module, then the analysis of `mod` (its marked cells, parts and roles).
    void analyse(MODULE *mod, PARTS_CHOICE parts = PARTS_TABLE)
    {
        take_module(mod);
        if (mod)
            analysis_run(mod, &analysis, parts);
    }
};
