// For the tests of the analysis: the record of the module a test analysed
// last, made afresh by each analyse(), and the names of its parts.
#pragma once
#include <cstdio>

#include "analysis/song_analysis.h"

inline SONG_ANALYSIS analysed;
inline const CHANNEL_STATS &channel_stats = analysed.stats;
inline const CHANNEL_ROLES &channel_roles = analysed.roles;
inline const CHANNEL_SOUND &channel_sound = analysed.sound;
inline const SONG_PARTS &song_parts = analysed.parts;
inline const SONG_NOTES &song_notes = analysed.notes;
inline const std::vector<VOICE_PARTS> &song_voice_parts = analysed.voices;

// Analyses `mod` into `analysed` and writes the report headed by `name` on
// `report` (none when NULL).
inline void analyse(const MODULE *mod, const char *name, FILE *report = stdout, PARTS_CHOICE parts = PARTS_TABLE)
{
    analysis_run(mod, &analysed, parts);
    if (report)
        analysis_write_report(&analysed, name, report);
}

// The cell of `mod` as the last analysis marked it: with its length and heard note.
inline const CELL *marked(const MODULE *mod, int pattern, int row, int channel)
{
    return analysis_cell(&analysed, mod, pattern, row, channel);
}
