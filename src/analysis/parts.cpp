// The scene's parts as the scene reads them: a row's parts and the cell that
// starts a part's note, whether each part is one channel or worked out note
// by note.
#include "analysis/parts.h"

#include "analysis/song_analysis.h"

// Null means there is no row-by-row choice to read: the parts go by channel, or the pattern or row
// lies outside the table.
const ROW_PARTS *row_parts(const SONG_PARTS *parts, int pattern, int row)
{
    if (parts->by_channel || pattern < 0 || (size_t)pattern >= parts->first_row.size() || row < 0)
        return nullptr;
    size_t first = parts->first_row[pattern];
    // Patterns lie end to end in `rows`, so the next one's start bounds this one. With patterns of
    // 64 and 32 rows, row 64 of pattern 0 gives 64 >= 64 and null, not pattern 1's first row.
    size_t next = (size_t)pattern + 1 < parts->first_row.size() ? parts->first_row[pattern + 1] : parts->rows.size();
    if (first + (size_t)row >= next || first + (size_t)row >= parts->rows.size())
        return nullptr;
    return &parts->rows[first + (size_t)row];
}

const CELL *part_cell(const SONG_ANALYSIS *an, const MODULE *mod, SCENE_PART part, int pattern, int row)
{
    const SONG_PARTS *parts = &an->parts;
    if (part < 0 || part >= SCENE_PARTS)
        return analysis_cell(an, mod, -1, 0, 0);
    if (parts->by_channel)
        return analysis_cell(an, mod, pattern, row, parts->channel_of[part]);
    const ROW_PARTS *r = row_parts(parts, pattern, row);
    int channel = r ? (int)r->channel[part] : (int)NO_PART_CHANNEL;
    // An empty cell for a row without the part: the module holds no pattern -1.
    return analysis_cell(an, mod, channel == (int)NO_PART_CHANNEL ? -1 : pattern, row, channel);
}

// `cells` runs parallel to the module's own cells, so a cell's offset there finds its marked copy.
// Null when the sizes differ or module_cell answers with a cell from outside that array.
CELL *marked_cell_to_write(const MODULE *mod, std::vector<CELL> *cells, int pattern, int row, int channel)
{
    const CELL *c = module_cell(mod, pattern, row, channel);
    if (cells->size() != mod->cells.size() || c < mod->cells.data() || c >= mod->cells.data() + mod->cells.size())
        return nullptr;
    return &(*cells)[(size_t)(c - mod->cells.data())];
}

CELL *marked_pattern_to_write(const MODULE *mod, std::vector<CELL> *cells, int pattern)
{
    const CELL *c = module_pattern_cells(mod, pattern);
    if (!c || cells->size() != mod->cells.size())
        return nullptr;
    return &(*cells)[(size_t)(c - mod->cells.data())];
}

const CELL *marked_cell(const MODULE *mod, const std::vector<CELL> &cells, int pattern, int row, int channel)
{
    // The const_cast only shares the lookup; nothing is written, and the result is const again.
    const CELL *c = marked_cell_to_write(mod, const_cast<std::vector<CELL> *>(&cells), pattern, row, channel);
    return c ? c : module_cell(mod, -1, 0, 0);
}

void parts_by_channel(const MODULE *, const CHANNEL_ROLES *roles, SONG_PARTS *parts)
{
    parts->by_channel = true;
    parts->channel_of[PART_BASS] = roles->bass;
    parts->channel_of[PART_DRUMS] = roles->drum;
    parts->channel_of[PART_ARPEGGIO] = roles->arpeggio;
    parts->channel_of[PART_MELODY] = roles->melody;
    // With by_channel set, row_parts returns before reading these, so rows from an earlier choice
    // by note are dropped.
    parts->first_row.clear();
    parts->rows.clear();
}
