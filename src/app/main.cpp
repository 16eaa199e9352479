// sivrel [MODULE]: reads the module (quorvela2.mod without one), prints its dump
// and channel analysis, then plays it and draws a scene driven by its pattern
// data until Escape or a stop signal (live_stop.h).
#include <allegro.h>
#include <dlfcn.h>

#include <time.h>

#include <cerrno>
#include <cstdio>

#include "analysis/analysis.h"
#include "app/command_line.h"
#include "app/live_stop.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/player.h"
#include "scene/datafile.h"
#include "scene/picture_size.h"
#include "scene/scene.h"

static const char *module_name;  // from the command line, or the one read from the working directory
static PLAYER player = player_none();
static bool sound_device;  // Allegro found a device to play the sound on
static PARTS_CHOICE parts_choice;  // --parts: what a four-channel MOD shows

static BITMAP *page1, *page2, *hidden_page;
static char datafile_path[4096];

// Ends start-up the one way it fails: back to text mode, a message box, status 1.
static int fail(const char *reason)
{
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s\n", reason);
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
    static const int virtual_heights[] = {2 * PICTURE_HEIGHT, 0};
    for (int h : virtual_heights) {
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, PICTURE_WIDTH, PICTURE_HEIGHT, 0, h) != 0)
            continue;
        page1 = create_video_bitmap(SCREEN_W, SCREEN_H);
        page2 = create_video_bitmap(SCREEN_W, SCREEN_H);
        if (page1 && page2)
            return true;
        release_pages();
    }
    return false;
}

static void install_clock_timer(int period)
{
    install_int_ex(clock_tick, period);
}

// A window under X does not wait for the display when its pages flip, so
// without a wait of its own the loop draws hundreds of frames a second that
// no one sees and holds a whole core. Each frame therefore ends by sleeping
// until the next refresh of the display: at the rate the graphics driver
// reports, or 60 Hz, the rate of nearly every display, where it reports
// none (X11's does not). Deadlines follow one another from the first frame,
// so the rate does not drift; a frame that ran past its deadline starts the
// count again rather than rushing the frames after it. The sleep ends the
// frame rather than starting its drawing, so that each frame polls the
// player just before it is drawn and shown.
static void wait_for_next_refresh()
{
    static struct timespec deadline;
    const long second = 1000000000L;
    const long period = second / (get_refresh_rate() > 0 ? get_refresh_rate() : 60);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long late = (long long)(now.tv_sec - deadline.tv_sec) * second + (now.tv_nsec - deadline.tv_nsec);
    if (late > period)
        deadline = now;
    deadline.tv_nsec += period;
    if (deadline.tv_nsec >= second) {
        deadline.tv_nsec -= second;
        deadline.tv_sec++;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL) == EINTR) {
    }
}

// One frame: the player's position drives the clock, the clock the scene.
static void run_frame()
{
    PLAYER_REPORT heard = player_poll(&player);
    clock_track(heard.tempo, heard.speed, heard.order, heard.row, install_clock_timer,
                player_heard_row_samples(&player));
    scene_update();
    clear_to_color(hidden_page, COLOR_SKY);
    scene_draw(hidden_page);
    show_video_bitmap(hidden_page);
    hidden_page = (hidden_page == page1) ? page2 : page1;
    wait_for_next_refresh();
}

// ALSA's library prints its own lines on standard error when it finds no
// device; the program says that once, in its own words. Allegro loads ALSA
// with its sound driver module at start-up, so it is found among the
// libraries already loaded, if at all.
static void drop_alsa_message(const char *, int, const char *, int, const char *, ...) {}

static void quiet_alsa()
{
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa)
        return;
    typedef void (*HANDLER)(const char *, int, const char *, int, const char *, ...);
    int (*set_handler)(HANDLER) = (int (*)(HANDLER))dlsym(alsa, "snd_lib_error_set_handler");
    if (set_handler)
        set_handler(drop_alsa_message);
    dlclose(alsa);  // Allegro's own reference keeps it loaded
}

// Allegro's keyboard, timer, mouse and sound. ALSA is asked first, so that
// when it has no device its reason can be told; then whatever Allegro finds.
// Without a device the song plays silently at its own pace, and the program
// says so once.
static void install_devices(const char *argv0)
{
    install_keyboard();
    install_timer();
    install_mouse();
    quiet_alsa();
    char alsa_reason[ALLEGRO_ERROR_SIZE] = "";
    if (install_sound(DIGI_ALSA, MIDI_NONE, argv0) != 0) {
        snprintf(alsa_reason, sizeof alsa_reason, "%s", allegro_error[0] ? allegro_error : "no device");
        install_sound(DIGI_AUTODETECT, MIDI_NONE, argv0);
    }
    sound_device = digi_driver && digi_driver->id != DIGI_NONE;
    if (!sound_device)
        fprintf(stderr, "sivrel: no sound device (ALSA: %s); playing without sound\n",
                alsa_reason[0] ? alsa_reason : "none found");
}

// The pictures and their palette, from the datafile the program finds.
static bool load_pictures(const char *argv0, char *reason, size_t size)
{
    if (!datafile_find(datafile_path, sizeof datafile_path, argv0, reason, size))
        return false;
    scene_datafile = datafile_load_checked(datafile_path, reason, size);
    if (!scene_datafile)
        return false;
    set_palette((RGB *)scene_datafile[OBJ_PALETTE].dat);
    set_display_switch_mode(SWITCH_BACKGROUND);
    return true;
}

// The module, loaded into the player too, then its dump and its analysis on
// standard output. A module the player cannot play is refused before anything
// is printed.
static bool load_module(char *reason, size_t size)
{
    current_module = module_read(module_name, reason, size);
    if (!current_module)
        return false;
    if (!player_open(&player, current_module, module_name, reason, size))
        return false;
    module_print_dump(current_module);
    analysis_run(current_module, module_name, stdout, parts_choice);
    fflush(stdout);
    return true;
}

static void shut_down()
{
    player_close(&player);
    remove_timer();
    remove_sound();
    song_libraries_exit();
    allegro_exit();
}

// Ends the program after a stop signal, through the same shutdown as Escape:
// status 128 + the signal.
static int stopped()
{
    shut_down();
    return live_stop_status(live_stop_signal);
}

int main(int argc, char **argv)
{
    int status = parse_live_arguments(argc, argv, &module_name, stdout, stderr, &parts_choice);
    if (status >= 0)
        return status;
    live_stop_hold();
    if (allegro_init() != 0) {
        fprintf(stderr, "sivrel: cannot start Allegro (is there a display?): %s\n", allegro_error);
        return 1;
    }
    install_devices(argv[0]);
    live_stop_catch();
    if (live_stop_signal)
        return stopped();
    if (!open_window_with_two_pages())
        return fail("Unable to create two video memory pages");
    hidden_page = page2;

    char reason[600];
    if (live_stop_signal)
        return stopped();
    if (!load_pictures(argv[0], reason, sizeof reason))
        return fail(reason);
    if (live_stop_signal)
        return stopped();
    if (!load_module(reason, sizeof reason))
        return fail(reason);
    if (live_stop_signal)
        return stopped();
    clock_start();
    player_start(&player, sound_device);

    while (!key[KEY_ESC] && !live_stop_signal)
        run_frame();

    shut_down();
    return live_stop_signal ? live_stop_status(live_stop_signal) : 0;
}
