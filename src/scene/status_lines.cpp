// The two status lines of text: the cells of the current row and the clock's
// position. Formatted once per frame into the scene state.
#include <cstdio>

#include "playback/clock.h"
#include "scene/scene.h"

// The four cells' texts, one blank between them.
static void format_cells_line(const CELL c[4])
{
    char text[4][CELL_TEXT_BYTES];
    for (int ch = 0; ch < 4; ch++)
        module_format_cell(text[ch], &c[ch]);
    snprintf(scene.cells_line, sizeof scene.cells_line, "%s %s %s %s", text[0], text[1], text[2], text[3]);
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
