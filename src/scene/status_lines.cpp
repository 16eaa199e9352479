// The two status lines of text: the cells of the current row and the clock's
// position. Formatted once per frame into the scene state.
#include <cstdio>

#include <cstring>

#include "analysis/analysis.h"
#include "playback/clock.h"
#include "scene/scene.h"

// The status channels' cells, one blank between them.
static void format_cells_line(const CELL *cells)
{
    char *line = scene.cells_line;
    size_t room = sizeof scene.cells_line;
    line[0] = 0;
    for (int i = 0; i < channel_roles.status_channel_count && i < STATUS_CHANNELS; i++) {
        char text[CELL_TEXT_BYTES];
        module_format_cell(text, current_module, &cells[channel_roles.status_channels[i] % MODULE_MOST_CHANNELS]);
        size_t used = strlen(line);
        snprintf(line + used, room - used, "%s%s", i ? " " : "", text);
    }
}

static void format_position_line()
{
    snprintf(scene.position_line, sizeof scene.position_line,
             "pos:%i order:%i pattern:%i speed:%i timer:%lld", song_position.row,
             song_position.order, song_position.pattern, row_clock.rate, row_clock.ticks.load());
}

void update_status_lines()
{
    format_cells_line(song_position.row_cells);
    format_position_line();
}
