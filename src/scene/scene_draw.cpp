// Frame composition: the eight passes, back to front, onto the hidden page.
#include "scene/scene.h"

#include "analysis/analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/assets.h"

static BITMAP *picture(int object) { return (BITMAP *)data[object].dat; }

static bool has_note(int pattern, int r, int channel)
{
    return module->pattern[pattern][r][channel].note != NO_NOTE;
}

void draw_order_list(BITMAP *page)
{
    int scroll = sec / 30;
    int n = module->n_order;
    for (int c = 0; c < n; c++) {
        // Masked: a 129th pattern slot of notecount would be the totals row.
        int y = 256 - (int)notecount[module->order[c] & (MOD_PATTERNS - 1)][4];
        masked_blit(picture(OBJ_BLOCK), page, 0, 0, 200 * c - scroll, y, 255, 255);
        masked_blit(picture(OBJ_BLOCK), page, 0, 0, 200 * (n + c) - scroll, y, 255, 255);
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

static void draw_hill(BITMAP *page, BITMAP *pic, const int *hill)
{
    masked_blit(pic, page, 0, 0, hill[HILL_X], hill[HILL_Y], 255, 127);
}

void draw_hills(BITMAP *page)
{
    // Depth order by layer, highest (farthest) first; within a layer by row,
    // the previous pattern's hill before the current one's.
    for (int p = HILL_LAYERS; p >= 1; p--) {
        BITMAP *pic = picture(hill_object(p));
        for (int c = 0; c < HILL_ROWS; c++) {
            if (cur_order != 0 && hills[HILL_PREVIOUS + c][HILL_LAYER] == p)
                draw_hill(page, pic, hills[HILL_PREVIOUS + c]);
            if (hills[c][HILL_LAYER] == p)
                draw_hill(page, pic, hills[c]);
        }
    }
}

static void draw_bug(BITMAP *page, BITMAP *pic, const int *bug)
{
    if (bug[BUG_SIZE] > 0)
        stretch_sprite(page, pic, bug[BUG_X], bug[BUG_Y], bug[BUG_SIZE], bug[BUG_SIZE]);
}

void draw_melody_sprites(BITMAP *page)
{
    // Every sprite changes picture together, every two rows.
    BITMAP *pic = picture((cur_row & 3) >= 2 ? OBJ_BUG_B : OBJ_BUG_A);
    for (int c = 0; c < BUG_ROWS_DRAWN; c++) {
        draw_bug(page, pic, bugz[0][c]);
        draw_bug(page, pic, bugz[1][c]);
    }
}

void draw_ground_band(BITMAP *page)
{
    rectfill(page, 0, 360, 640, 480, COLOR_GROUND_BAND);
}

void draw_ground_strip(BITMAP *page)
{
    BITMAP *texture = picture(OBJ_GROUND);
    for (int c = 0; c < GROUND_QUADS; c += 2)
        quad3d_f(page, POLYTYPE_ATEX, texture, &grnd[c][0], &grnd[c][1], &grnd[c][2], &grnd[c][3]);
}

void draw_drums(BITMAP *page)
{
    int now = row;
    int drum = chan_perc & 3;
    int current = cur_pattern & (MOD_PATTERNS - 1);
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
    int offset = ((row % 64) + 64) % 64;
    for (int c = 0; c < 12; c++)
        masked_blit(picture(OBJ_TILE), page, 0, 0, 64 * c - offset, 328, 127, 127);
}

void draw_status_text(BITMAP *page)
{
    int black = makecol(0, 0, 0);
    int x = page->w / 2;
    int middle = page->h / 2;
    textprintf_centre_ex(page, font, x, 120, black, -1, "poscent:%f", (double)poscent);
    textout_centre_ex(page, font, tmp2, x, middle, black, -1);
    textout_centre_ex(page, font, tmp, x, middle + 20, black, -1);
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
