// The two status lines of text: the cells of the current row and the clock's
// position. Formatted once per frame into the scene state.
#include <cstdio>

#include "playback/clock.h"
#include "scene/scene.h"

static const char *note_name(unsigned char note)
{
    return note_names[note <= NO_NOTE ? note : (unsigned char)NO_NOTE];
}

static void format_cells_line(const CELL c[4])
{
    snprintf(scene.cells_line, sizeof scene.cells_line,
             "%2s-%i %2i %X%2X %2s-%i %2i %X%2X %2s-%i %2i %X%2X %2s-%i %2i %X%2X",
             note_name(c[0].note), c[0].octave, c[0].sample, c[0].effect, c[0].param,
             note_name(c[1].note), c[1].octave, c[1].sample, c[1].effect, c[1].param,
             note_name(c[2].note), c[2].octave, c[2].sample, c[2].effect, c[2].param,
             note_name(c[3].note), c[3].octave, c[3].sample, c[3].effect, c[3].param);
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
