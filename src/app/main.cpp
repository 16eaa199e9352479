// sivrel: reads quorvela2.mod, prints its dump and channel analysis, then plays
// it and draws a scene driven by its pattern data until Escape.
#include <allegro.h>
#include <aldumb.h>

#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "app/startup.h"
#include "module/module.h"
#include "playback/playback.h"
#include "scene/assets.h"
#include "scene/scene.h"

static BITMAP *page1, *page2, *active_page;
static char bufa[256];

// Ends start-up the one way it fails: back to text mode, a message box, status 1.
static int fail(const char *message)
{
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s", message);
    return 1;
}

static void release_pages()
{
    if (page1)
        destroy_bitmap(page1);
    if (page2)
        destroy_bitmap(page2);
    page1 = page2 = NULL;
}

// Two video pages for page flipping. X11 carves video bitmaps out of the virtual
// screen, so ask for one twice the window's height; drivers that refuse a
// virtual screen get a second try without one.
static bool open_window_with_two_pages()
{
    static const int virtual_heights[] = {960, 0};
    for (int h : virtual_heights) {
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, h) != 0)
            continue;
        page1 = create_video_bitmap(SCREEN_W, SCREEN_H);
        page2 = create_video_bitmap(SCREEN_W, SCREEN_H);
        if (page1 && page2)
            return true;
        release_pages();
    }
    return false;
}

static void run_frames()
{
    while (!key[KEY_ESC]) {
        clear_to_color(active_page, COLOR_SKY);
        update_current_data();
        scene_draw(active_page);
        show_video_bitmap(active_page);
        active_page = (active_page == page1) ? page2 : page1;
    }
}

int main(int argc, char **argv)
{
    (void)argc;
    if (allegro_init() != 0) {
        fprintf(stderr, "sivrel: cannot start Allegro (is there a display?): %s\n", allegro_error);
        return 1;
    }
    install_keyboard();
    install_timer();
    install_mouse();
    dumb_register_packfiles();
    install_sound(DIGI_AUTODETECT, MIDI_NONE, argv[0]);

    if (!open_window_with_two_pages())
        return fail("Unable to create two video memory pages\n");
    active_page = page2;

    datafile_path(bufa, sizeof bufa, argv[0]);
    // Allegro's loader jumps to a null reader on a datafile cut short: look first.
    data = datafile_is_whole(bufa) ? load_datafile(bufa) : NULL;
    if (!data) {
        char message[300];
        snprintf(message, sizeof message, "Error loading %s!\n", bufa);
        return fail(message);
    }
    if (const char *problem = check_datafile(data, bufa))
        return fail(problem);
    set_palette((RGB *)data[OBJ_PALETTE].dat);
    set_display_switch_mode(SWITCH_BACKGROUND);

    strcpy(modd, "quorvela2.mod");
    module = read_mod(modd);
    if (!module)
        return fail(mod_error);
    print_mod(module);
    analyze_mod(module);
    fflush(stdout);
    playback_start(modd);

    run_frames();

    playback_stop();
    remove_timer();
    remove_sound();
    dumb_exit();
    allegro_exit();
    return 0;
}
