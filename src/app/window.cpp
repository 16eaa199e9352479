#include "app/window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/window_plan.h"
#include "app/x_screen.h"
#include "scene/picture_size.h"
#include "scene/present.h"

static int scale_asked;              // --scale, 0 for the largest that fits
static bool in_full_screen;          // the mode open is the whole screen
static WINDOW_PLAN plan;             // of the mode open
static BITMAP *scene_page;           // 8 bits, PICTURE_WIDTH x PICTURE_HEIGHT
static BITMAP *enlarged;             // the page at the screen's depth and the plan's scale; none on the X screen
static BITMAP *shown_page;           // the page as last put on the screen
static bool shown_valid;             // the screen holds shown_page, enlarged, where the plan puts it
static RGB palette[256];
static PRESENT_LOOKUP lookup;
static std::string title = "sivrel";

// The page goes straight into the X server's shared image where the screen
// is one (app/x_screen.h).
static bool on_x_screen;

// The depths to try: the desktop's first, then the common ones, then 8 bits,
// which Allegro converts itself under X.
static int depths_to_try(int *depths)
{
    int n = 0;
    int desktop = desktop_color_depth();
    if (desktop > 0)
        depths[n++] = desktop;
    for (int d : {32, 24, 16, 15, 8})
        if (d != desktop)
            depths[n++] = d;
    return n;
}

// Sets the mode of `p` at the first depth that opens, in full screen or in
// a window. Under X a full-screen mode needs the video mode extension and a
// mode of the desktop's size; where there is none (Xvfb, some servers), a
// window of the desktop's size stands in: with no window manager it covers
// the screen, and with one it is as large as the desktop allows.
static bool set_mode(const WINDOW_PLAN &p, bool full_screen)
{
    int depths[6];
    int n = depths_to_try(depths);
    int cards[2] = {full_screen ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED, GFX_AUTODETECT_WINDOWED};
    for (int c = 0; c < (full_screen ? 2 : 1); c++)
        for (int i = 0; i < n; i++) {
            set_color_depth(depths[i]);
            if (set_gfx_mode(cards[c], p.width, p.height, 0, 0) == 0)
                return true;
        }
    return false;
}

// After a mode opens: the enlarged page at its depth (where the page does
// not go straight into the X server's image), black bars, the palette and
// the title again.
static bool settle_mode(const WINDOW_PLAN &p)
{
    int depth = bitmap_color_depth(screen);
    if (enlarged)
        destroy_bitmap(enlarged);
    enlarged = NULL;
    on_x_screen = x_screen_find();
    if (!on_x_screen)
        enlarged = create_bitmap_ex(depth, PICTURE_WIDTH * p.scale, PICTURE_HEIGHT * p.scale);
    set_color_depth(8);
    if (!on_x_screen && !enlarged)
        return false;
    plan = p;
    shown_valid = false;
    present_lookup(palette, depth, &lookup);
    set_palette(palette);
    clear_to_color(screen, makecol_depth(depth, 0, 0, 0));
    set_window_title(title.c_str());
    set_display_switch_mode(SWITCH_BACKGROUND);
    return true;
}

static bool open_mode(bool full_screen)
{
    int w = 0, h = 0;
    if (get_desktop_resolution(&w, &h) != 0)
        w = h = 0;
    WINDOW_PLAN p = window_plan(w, h, scale_asked, full_screen);
    if (!set_mode(p, full_screen))
        return false;
    // A mode other than the one asked for (a window manager's limit, a
    // driver's own size): the scene at the largest scale that fits it.
    if (SCREEN_W != p.width || SCREEN_H != p.height) {
        int scale = window_fitting_scale(SCREEN_W, SCREEN_H, true);
        p = {SCREEN_W, SCREEN_H, scale, (SCREEN_W - PICTURE_WIDTH * scale) / 2,
             (SCREEN_H - PICTURE_HEIGHT * scale) / 2};
        if (p.x < 0 || p.y < 0)
            p.x = p.y = 0;
    }
    in_full_screen = full_screen;
    return settle_mode(p);
}

bool window_open(int scale, bool full_screen, char *reason, size_t size)
{
    scale_asked = scale;
    if (!scene_page)
        scene_page = create_bitmap_ex(8, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!shown_page)
        shown_page = create_bitmap_ex(8, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!scene_page || !shown_page) {
        snprintf(reason, size, "Not enough memory for the scene's page");
        return false;
    }
    clear_bitmap(scene_page);
    if (open_mode(full_screen) || (full_screen && open_mode(false)))
        return true;
    snprintf(reason, size, "Unable to open the %s: %s", full_screen ? "full screen" : "window",
             allegro_error[0] ? allegro_error : "no graphics mode");
    return false;
}

void window_toggle_full_screen()
{
    bool was = in_full_screen;
    if (!open_mode(!was))
        open_mode(was);
}

BITMAP *window_scene_page() { return scene_page; }

void window_set_palette(const RGB *p)
{
    memcpy(palette, p, sizeof palette);
    shown_valid = false;
    if (screen)
        present_lookup(palette, bitmap_color_depth(screen), &lookup);
    set_palette(palette);
}

// Only the pixels that changed since the last frame are converted, and only
// the band from the first to the last of them is sent to the X server: much
// of the scene (sky, status lines) holds still from frame to frame. Each
// frame ends with one call that puts the band up (on the X screen the shared
// image's update, elsewhere a blit), with an empty band when nothing
// changed. The page drawn becomes the one shown, and the one shown the page
// to draw the next frame into.
void window_present()
{
    if (!screen || (!on_x_screen && !enlarged))
        return;
    int first = 0, end = scene_page->h;
    if (shown_valid && !present_changed_rows(scene_page, shown_page, &first, &end))
        first = end = 0;
    for (int r = first; r < end; r++) {
        // Of each row only the pixels from the first to the last that
        // changed: the rest are on the screen (or in `enlarged`) already.
        int from = 0, to = scene_page->w;
        if (shown_valid && !present_changed_span(scene_page->line[r], shown_page->line[r], scene_page->w, &from, &to))
            continue;
        if (on_x_screen)
            present_convert_span(scene_page, lookup, plan.scale, screen, plan.x, plan.y, r, from, to, true);
        else
            present_convert_span(scene_page, lookup, plan.scale, enlarged, 0, 0, r, from, to);
    }
    std::swap(scene_page, shown_page);
    shown_valid = true;
    int top = first * plan.scale, width = PICTURE_WIDTH * plan.scale, height = (end - first) * plan.scale;
    if (on_x_screen) {
        present_stores_done();
        x_screen_send(plan.x, plan.y + top, width, height);
    } else {
        blit(enlarged, screen, 0, top, plan.x, plan.y + top, width, height);
    }
}

void window_name_song(const char *song_title, const char *path)
{
    title = window_title(song_title ? song_title : "", path);
    set_window_title(title.c_str());
}

void window_close()
{
    if (enlarged)
        destroy_bitmap(enlarged);
    if (scene_page)
        destroy_bitmap(scene_page);
    if (shown_page)
        destroy_bitmap(shown_page);
    enlarged = scene_page = shown_page = NULL;
    on_x_screen = false;
    shown_valid = false;
}
