// Frame composition: the eight passes, back to front, onto the hidden page.
#include "scene/scene.h"

#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"
#include "scene/datafile.h"
#include "scene/masked_copy.h"

static BITMAP *picture(int object) { return (BITMAP *)scene_datafile[object].dat; }

// Object `object`'s picture at (dx, dy), its top left w x h, colour 0 left out.
static void copy_picture(int object, BITMAP *page, int dx, int dy, int w, int h)
{
    BITMAP *pic = picture(object);
    const PICTURE_RUNS *runs = object < (int)scene_picture_runs.size() ? &scene_picture_runs[object] : nullptr;
    masked_copy_runs(pic, runs, page, 0, 0, dx, dy, w, h);
}

// How high the tower of `pattern` stands: 256 less its notes for a pattern of
// 256 cells (64 rows of four channels), and as full a share of 256 for any other.
static int tower_y(const CLOCKED_SONG *song, int pattern)
{
    long cells = (long)module_pattern_rows(song->module, pattern) * song->module->channels;
    long notes = pattern < MODULE_MOST_PATTERNS ? song->analysis->stats.note_counts[pattern][NOTE_COUNT_ALL_CHANNELS] : 0;
    return 256 - (int)(cells > 0 ? notes * 256 / cells : 0);
}

void draw_order_list(BITMAP *page, const SCENE_STATE *, const CLOCKED_SONG *song)
{
    int scroll = (int)(geometry_ticks(song->clock.ticks) / 30);
    int n = song->module->song_length;
    for (int c = 0; c < n; c++) {
        int pattern = module_pattern_at(song->module, c);
        if (pattern < 0)
            continue;  // a marker the player skips
        int y = tower_y(song, pattern);
        copy_picture(OBJ_TOWER, page, 200 * c - scroll, y, 255, 255);
        copy_picture(OBJ_TOWER, page, 200 * (n + c) - scroll, y, 255, 255);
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
    masked_copy_runs(pic, datafile_runs_of(pic), page, 0, 0, hill->x, hill->y, 255, 127);
}

void draw_hills(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    // Depth order by layer, highest (farthest) first; within a layer by row,
    // the previous pattern's hill before the current one's.
    int before_rows = previous_hill_rows(song);
    int now_rows = hill_rows(current_pattern_rows(song));
    int rows = before_rows > now_rows ? before_rows : now_rows;
    for (int p = HILL_LAYERS; p >= 1; p--) {
        BITMAP *pic = picture(hill_object(p));
        for (int c = 0; c < rows; c++) {
            const HILL *before = &scene->hills[HILL_PREVIOUS + c];
            if (c < before_rows && before->layer == p)
                draw_hill(page, pic, before);
            if (c < now_rows && scene->hills[c].layer == p)
                draw_hill(page, pic, &scene->hills[c]);
        }
    }
}

static void draw_creature(BITMAP *page, BITMAP *pic, const MELODY_SPRITE *sprite)
{
    if (sprite->size > 0)
        stretch_sprite(page, pic, sprite->x, sprite->y, sprite->size, sprite->size);
}

void draw_melody_sprites(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    // Every sprite changes picture together, every two rows.
    BITMAP *pic = picture((song->position.row & 3) >= 2 ? OBJ_CREATURE_B : OBJ_CREATURE_A);
    // Each bank holds the creatures of its own pattern: the current bank this
    // pattern's, the other the one before.
    int rows[2];
    rows[current_bank(song)] = creature_rows_drawn(current_pattern_rows(song));
    rows[1 - current_bank(song)] = creature_rows_drawn(previous_pattern_rows(song));
    for (int c = 0; c < MODULE_MOST_ROWS; c++) {
        if (c < rows[0])
            draw_creature(page, pic, &scene->melody_sprites[0][c]);
        if (c < rows[1])
            draw_creature(page, pic, &scene->melody_sprites[1][c]);
    }
}

void draw_ground_band(BITMAP *page, const SCENE_STATE *, const CLOCKED_SONG *)
{
    rectfill(page, 0, 360, PICTURE_WIDTH, PICTURE_HEIGHT, COLOR_GROUND_BAND);
}

// Whether a quad with corners `q` lies wholly left or right of `page`, so
// that Allegro's polygon filler would draw none of it: a quad's pixels lie
// between its corners' least and greatest x. The margin of a pixel keeps
// the filler's own rounding at the edges out of the question.
static bool quad_off_page(const V3D_f *q, const BITMAP *page)
{
    float least = q[0].x, most = q[0].x;
    for (int k = 1; k < 4; k++) {
        least = q[k].x < least ? q[k].x : least;
        most = q[k].x > most ? q[k].x : most;
    }
    return most < -1.0f || least > (float)page->w + 1.0f;
}

// Most of the strip's quads are off the page at any moment; they are left
// out before the filler works out their edges row by row.
void draw_ground_strip(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *)
{
    BITMAP *texture = picture(OBJ_GROUND);
    for (int c = 0; c < GROUND_QUADS; c += 2) {
        if (quad_off_page(scene->ground_quads[c], page))
            continue;
        V3D_f q[4];  // Allegro takes the vertices as writable
        for (int k = 0; k < 4; k++)
            q[k] = scene->ground_quads[c][k];
        quad3d_f(page, POLYTYPE_ATEX, texture, &q[0], &q[1], &q[2], &q[3]);
    }
}

void draw_tiles(BITMAP *page, const SCENE_STATE *, const CLOCKED_SONG *song)
{
    // The clock never goes negative; keep the offset in 0-63 even if it did.
    int offset = (int)(((song->clock.pattern_ticks % 64) + 64) % 64);
    for (int c = 0; c < 12; c++)
        copy_picture(OBJ_TILE, page, 64 * c - offset, 328, 127, 127);
}

void draw_status_text(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    int black = makecol(0, 0, 0);
    int x = page->w / 2;
    int middle = page->h / 2;
    textprintf_centre_ex(page, font, x, 120, black, -1, "poscent:%f", (double)song->position.song_fraction);
    textout_centre_ex(page, font, scene->cells_line, x, middle, black, -1);
    textout_centre_ex(page, font, scene->position_line, x, middle + 20, black, -1);
}

void scene_draw(BITMAP *page, const SCENE_STATE *scene, const CLOCKED_SONG *song)
{
    draw_order_list(page, scene, song);
    draw_hills(page, scene, song);
    draw_melody_sprites(page, scene, song);
    draw_ground_band(page, scene, song);
    draw_ground_strip(page, scene, song);
    draw_drums(page, scene, song);
    draw_tiles(page, scene, song);
    draw_status_text(page, scene, song);
}
