// The two status lines of text: the cells of the current row and the clock's
// position. Formatted once per frame into the scene state.
#include <cstdio>

#include <cstring>

#include "analysis/analysis.h"
#include "analysis/parts.h"
#include "analysis/song_analysis.h"
#include "playback/clock.h"
#include "scene/scene.h"

// Appends one cell's text to the cells line, one blank after any before it.
static void append_cell(SCENE_STATE *scene, const CLOCKED_SONG *song, const CELL *cell, bool first)
{
    char text[CELL_TEXT_BYTES];
    module_format_cell(text, song->module, cell);
    size_t used = strlen(scene->cells_line);
    snprintf(scene->cells_line + used, sizeof scene->cells_line - used, "%s%s", first ? "" : " ", text);
}

// The status channels' cells, one blank between them.
static void format_channel_cells(SCENE_STATE *scene, const CLOCKED_SONG *song, const CELL *cells)
{
    for (int i = 0; i < song->analysis->roles.status_channel_count && i < STATUS_CHANNELS; i++)
        append_cell(scene, song, &cells[song->analysis->roles.status_channels[i] % MODULE_MOST_CHANNELS], i == 0);
}

const CELL *part_cell_sounding(const CLOCKED_SONG *song, SCENE_PART part, int pattern, int row)
{
    for (int r = row; r >= 0; r--) {
        const ROW_PARTS *parts = row_parts(&song->analysis->parts, pattern, r);
        if (!parts || parts->channel[part] < 0)
            continue;
        if (r + parts->length[part] > row)
            return part_cell(song->analysis, song->module, part, pattern, r);
        break;  // the part's last note has ended
    }
    return part_cell(song->analysis, song->module, part, -1, 0);
}

// The cells of the parts, in the order bass, drums, arpeggio, melody: each the
// cell that starts the part's note on this row, or the one still sounding.
static void format_part_cells(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    for (int part = 0; part < SCENE_PARTS; part++)
        append_cell(scene, song, part_cell_sounding(song, (SCENE_PART)part, song->position.pattern, song->position.row), part == 0);
}

static void format_position_line(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    snprintf(scene->position_line, sizeof scene->position_line,
             "pos:%i order:%i pattern:%i speed:%i timer:%lld", song->position.row,
             song->position.order, song->position.pattern, song->clock.rate, song->clock.ticks.load());
}

void update_status_lines(SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    scene->cells_line[0] = 0;
    if (song->analysis->parts.by_channel)
        format_channel_cells(scene, song, song->position.row_cells);
    else
        format_part_cells(scene, song);
    format_position_line(scene, song);
}
