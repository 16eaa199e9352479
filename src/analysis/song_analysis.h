// One song's analysis in one record: the channel statistics, how the
// channels sound, the roles, every note with its voice, the parts the scene
// shows, and the module's cells with the marks the analysis gives them (each
// note's length and heard note), so that the module itself stays as its file
// has it. analysis_run fills a record; the report is written from it.
#pragma once
#include <cstdio>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/note_parts.h"
#include "analysis/parts.h"
#include "analysis/song_notes.h"
#include "module/module.h"

struct SONG_ANALYSIS {
    CHANNEL_STATS stats = {};
    CHANNEL_SOUND sound = {};  // all zero for a four-channel MOD shown by its table
    CHANNEL_ROLES roles = {};
    SONG_NOTES notes;                 // empty for a four-channel MOD shown by its table
    SONG_PARTS parts;
    std::vector<VOICE_PARTS> voices;  // when the parts are chosen note by note, else empty
    std::vector<CELL> cells;          // the module's cells, marked: length and heard_note filled
    int patterns_scanned = 0;         // patterns counted (the module's, at most MODULE_MOST_PATTERNS)
    ROLE_CHOICE reported = {};        // the roles the report names
};

// Analyses `mod` into `an`, replacing all it held: counts the notes, marks
// each note's length (and, but for a four-channel MOD shown by its table,
// its heard note) in the marked cells, picks the channel roles and the parts
// the scene shows. Instrument numbers above the module's instrument slots are
// left out of the distinct count. `mod` is not changed.
void analysis_run(const MODULE *mod, SONG_ANALYSIS *an, PARTS_CHOICE parts = PARTS_TABLE);

// Writes the analysis report of `an`, headed by `module_name`, on `out`.
void analysis_write_report(const SONG_ANALYSIS *an, const char *module_name, FILE *out);

// The marked cell of the analysed module at `pattern`, `row`, `channel`; an
// empty cell for anything the module does not hold.
inline const CELL *analysis_cell(const SONG_ANALYSIS *an, const MODULE *mod, int pattern, int row, int channel)
{
    return marked_cell(mod, an->cells, pattern, row, channel);
}

// The marked cell starting `part`'s note at `row` of `pattern`, or an empty cell.
const CELL *part_cell(const SONG_ANALYSIS *an, const MODULE *mod, SCENE_PART part, int pattern, int row);
