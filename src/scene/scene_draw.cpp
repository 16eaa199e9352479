// Frame composition: the eight passes, back to front, onto the hidden page.
#include "scene/scene.h"

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/datafile.h"

static BITMAP *picture(int object) { return (BITMAP *)scene_datafile[object].dat; }

static bool has_note(int pattern, int r, int channel)
{
    return current_module->pattern[pattern][r][channel].note != NO_NOTE;
}

void draw_order_list(BITMAP *page)
{
    int scroll = (int)(geometry_ticks(row_clock.ticks) / 30);
    int n = current_module->song_length;
    for (int c = 0; c < n; c++) {
        // Masked: a 129th pattern slot of note_counts would be the totals row.
        int pattern = current_module->order[c] & (MOD_PATTERNS - 1);
        int y = 256 - (int)channel_stats.note_counts[pattern][NOTE_COUNT_ALL_CHANNELS];
        masked_blit(picture(OBJ_TOWER), page, 0, 0, 200 * c - scroll, y, 255, 255);
        masked_blit(picture(OBJ_TOWER), page, 0, 0, 200 * (n + c) - scroll, y, 255, 255);
    }
}

// Layers 1-3 use the nearest hill picture, 10-12 the farthest.
static int hill_object(int layer)
{
    int h = (layer - 2) / 2;
    if (h < 0)
        h = 0;
    if (h > 4)
        h = 4;
    return OBJ_HILL_NEAR - h;
}

static void draw_hill(BITMAP *page, BITMAP *pic, const HILL *hill)
{
    masked_blit(pic, page, 0, 0, hill->x, hill->y, 255, 127);
}

void draw_hills(BITMAP *page)
{
    // Depth order by layer, highest (farthest) first; within a layer by row,
    // the previous pattern's hill before the current one's.
    for (int p = HILL_LAYERS; p >= 1; p--) {
        BITMAP *pic = picture(hill_object(p));
        for (int c = 0; c < HILL_ROWS; c++) {
            const HILL *before = &scene.hills[HILL_PREVIOUS + c];
            if (has_previous_pattern() && before->layer == p)
                draw_hill(page, pic, before);
            if (scene.hills[c].layer == p)
                draw_hill(page, pic, &scene.hills[c]);
        }
    }
}

static void draw_creature(BITMAP *page, BITMAP *pic, const MELODY_SPRITE *sprite)
{
    if (sprite->size > 0)
        stretch_sprite(page, pic, sprite->x, sprite->y, sprite->size, sprite->size);
}

void draw_melody_sprites(BITMAP *page)
{
    // Every sprite changes picture together, every two rows.
    BITMAP *pic = picture((song_position.row & 3) >= 2 ? OBJ_CREATURE_B : OBJ_CREATURE_A);
    for (int c = 0; c < CREATURE_ROWS_DRAWN; c++) {
        draw_creature(page, pic, &scene.melody_sprites[0][c]);
        draw_creature(page, pic, &scene.melody_sprites[1][c]);
    }
}

void draw_ground_band(BITMAP *page)
{
    rectfill(page, 0, 360, PICTURE_WIDTH, PICTURE_HEIGHT, COLOR_GROUND_BAND);
}

void draw_ground_strip(BITMAP *page)
{
    BITMAP *texture = picture(OBJ_GROUND);
    for (int c = 0; c < GROUND_QUADS; c += 2) {
        V3D_f *q = scene.ground_quads[c];
        quad3d_f(page, POLYTYPE_ATEX, texture, &q[0], &q[1], &q[2], &q[3]);
    }
}

void draw_drums(BITMAP *page)
{
    int now = (int)geometry_ticks(row_clock.pattern_ticks);
    int drum = channel_roles.drum & 3;
    int current = song_position.pattern & (MOD_PATTERNS - 1);
    // Past tick 2999 every drum of the previous pattern has left the screen.
    int before = now <= 2999 ? previous_pattern() : -1;
    BITMAP *pic = picture(OBJ_DRUM);
    for (int c = 0; c < MOD_ROWS; c++) {
        if (has_note(current, c, drum))
            masked_blit(pic, page, 0, 0, 128 * c - now + 640, 232, 127, 127);
        if (before >= 0 && has_note(before, c, drum))
            masked_blit(pic, page, 0, 0, 128 * c - now - 7040, 232, 127, 127);
    }
}

void draw_tiles(BITMAP *page)
{
    // The clock never goes negative; keep the offset in 0-63 even if it did.
    int offset = (int)(((row_clock.pattern_ticks % 64) + 64) % 64);
    for (int c = 0; c < 12; c++)
        masked_blit(picture(OBJ_TILE), page, 0, 0, 64 * c - offset, 328, 127, 127);
}

void draw_status_text(BITMAP *page)
{
    int black = makecol(0, 0, 0);
    int x = page->w / 2;
    int middle = page->h / 2;
    textprintf_centre_ex(page, font, x, 120, black, -1, "poscent:%f", (double)song_position.song_fraction);
    textout_centre_ex(page, font, scene.cells_line, x, middle, black, -1);
    textout_centre_ex(page, font, scene.position_line, x, middle + 20, black, -1);
}

void scene_draw(BITMAP *page)
{
    draw_order_list(page);
    draw_hills(page);
    draw_melody_sprites(page);
    draw_ground_band(page);
    draw_ground_strip(page);
    draw_drums(page);
    draw_tiles(page);
    draw_status_text(page);
}
