// The drums above the ground. For parts taken one channel each, one picture
// per note of the drum channel; for parts worked out note by note, the hits of
// each row by kind, one picture of each kind struck, in a lane of its own.
#include "scene/scene.h"

#include "analysis/parts.h"
#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/datafile.h"
#include "scene/masked_copy.h"

static BITMAP *picture(int object) { return (BITMAP *)scene_datafile[object].dat; }

static void draw_channel_drums(BITMAP *page, const CLOCKED_SONG *song)
{
    int now = (int)geometry_ticks(song->clock.pattern_ticks);
    int current = song->position.pattern;
    BITMAP *pic = picture(OBJ_DRUM);
    // 128 pixels a row, moving a pixel a tick; the previous pattern's row c
    // stands where row c - 60 of this one would.
    for (int c = 0; c < current_pattern_rows(song); c++)
        if (cell_has_note(part_cell(song->analysis, song->module, PART_DRUMS, current, c)))
            masked_copy_runs(pic, datafile_runs_of(pic), page, 0, 0, 128 * c - now + 640, 232, 127, 127);
    int before = previous_pattern(song), before_rows = previous_pattern_rows(song);
    // Once the previous pattern's last row has passed the left edge, none of it shows.
    if (128 * before_rows - now - 7040 <= 0)
        return;
    for (int c = 0; c < before_rows; c++)
        if (cell_has_note(part_cell(song->analysis, song->module, PART_DRUMS, before, c)))
            masked_copy_runs(pic, datafile_runs_of(pic), page, 0, 0, 128 * c - now - 7040, 232, 127, 127);
}

// Where each kind of hit stands: the row of pixels its picture's foot rests
// on. The kick stands big and low on the ground behind the fence, the snare
// above it and the small hats highest, so a hat on every row leaves the kicks
// and snares in sight.
static const struct {
    int object, foot;
} drum_lanes[DRUM_KINDS] = {
    {OBJ_DRUM_LOW, 344},
    {OBJ_DRUM_MIDDLE, 248},
    {OBJ_DRUM_HIGH, 180},
};

// The kinds struck on a row: the row's kinds, or a middle hit for a drum hit
// of no known kind.
static unsigned drum_kinds_struck(const ROW_PARTS *parts)
{
    if (!parts)
        return 0;
    if (parts->drum_kinds)
        return parts->drum_kinds;
    return parts->channel[PART_DRUMS] != NO_PART_CHANNEL ? 1u << DRUM_MIDDLE : 0;
}

// The hits of `pattern`'s rows from `first` up to before `end`; `ticks` is the
// clock relative to the start of that pattern. A hit moves left a pixel a
// tick, as the fence does, and is centred on the right edge when its row is heard.
static void draw_pattern_hits(BITMAP *page, const CLOCKED_SONG *song, int pattern, int first, int end, long long ticks)
{
    for (int c = first; c < end; c++) {
        long long centre = PICTURE_WIDTH + ticks_for_rows(c) - ticks;
        if (centre > PICTURE_WIDTH + 64)
            break;  // this row and every later one are still to come
        unsigned kinds = drum_kinds_struck(row_parts(&song->analysis->parts, pattern, c));
        // The kick first: the smaller pictures above it are drawn over its top.
        for (int k = 0; k < DRUM_KINDS; k++) {
            if (!(kinds & (1u << k)))
                continue;
            BITMAP *pic = picture(drum_lanes[k].object);
            if (centre + pic->w / 2 < 0)
                continue;
            masked_copy_runs(pic, datafile_runs_of(pic), page, 0, 0, (int)centre - pic->w / 2,
                             drum_lanes[k].foot - pic->h, pic->w, pic->h);
        }
    }
}

static void draw_note_drums(BITMAP *page, const CLOCKED_SONG *song)
{
    long long now = geometry_ticks(song->clock.pattern_ticks);
    PREVIOUS_PLACE before = previous_place(song, now);
    draw_pattern_hits(page, song, before.pattern, before.first_row, before.end_row, before.ticks);
    draw_pattern_hits(page, song, song->position.pattern, current_first_row(song), current_pattern_rows(song), now);
}

void draw_drums(BITMAP *page, const SCENE_STATE *, const CLOCKED_SONG *song)
{
    if (song->analysis->parts.by_channel)
        draw_channel_drums(page, song);
    else
        draw_note_drums(page, song);
}
