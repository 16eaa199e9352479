// sivrel [OPTIONS] [MODULE|FOLDER]...: reads a module of the list
// (quorvela2.mod without one), prints its dump and channel analysis, then
// plays it and draws a scene driven by its pattern data until Escape or a
// stop signal (live_stop.h).
#include <allegro.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "analysis/analysis.h"
#include "app/command_line.h"
#include "app/background_thread.h"
#include "app/devices.h"
#include "app/display.h"
#include "app/keys.h"
#include "app/live_controls.h"
#include "app/live_song.h"
#include "app/live_stop.h"
#include "app/module_files.h"
#include "app/playlist.h"
#include "app/timer_ticks.h"
#include "app/window.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/player.h"
#include "scene/datafile.h"
#include "scene/picture_size.h"
#include "scene/scene.h"

static LIVE_OPTIONS options;  // from the command line: the window's scale and full screen too
static PLAYLIST playlist;     // the modules given, or the default one
static PLAYER player = player_none();
static bool sound_device;  // Allegro found a device to play the sound on

// The presses of the keys, counted on Allegro's input thread, and the count
// the last frame saw.
static KEY_COUNTS key_counts;
static KEYS_SEEN keys_seen;

static void on_key_event(int scancode) { keys_event(&key_counts, scancode); }

static char datafile_path[4096];

// Ends start-up the one way it fails: back to text mode, a message box, status 1.
static bool first_song_opened();

static int fail(const char *reason)
{
    first_song_opened();
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("%s\n", reason);
    return 1;
}

// The song playing: its file's bytes, module, analysis, clock and scene.
static LIVE_SONG live;

// The counters the row clock's timer moves on: the clock of the song
// playing, or none.
static ROW_CLOCK *timer_clock;

// The row clock's timer, counted from the time each frame starts rather
// than by a thread woken at every tick (timer_ticks.h); stopped while the
// song is paused, so that a paused picture holds still.
static TIMER_TICKS row_timer;

static void hand_out_ticks(long long due)
{
    for (ROW_CLOCK *clock = timer_clock; clock && due > 0; due--)
        clock_tick(clock);
}

// The ticks that came due since the last frame, onto the clock.
static void count_clock_ticks() { hand_out_ticks(timer_ticks_due(&row_timer, timer_ticks_now_ns())); }

// The row clock's timer period, running unless the song is paused.
static int clock_period;

static void install_clock_timer(int period)
{
    clock_period = period;
    if (!player.paused)
        hand_out_ticks(timer_ticks_change_period(&row_timer, period, timer_ticks_now_ns()));
}

static void stop_clock_timer()
{
    count_clock_ticks();
    timer_ticks_stop(&row_timer);
}

// Sound and picture stop together: the player holds the position heard,
// and the row clock's timer stops.
static void pause_resume()
{
    if (!player.playing)
        return;
    if (!player.paused) {
        player_pause(&player);
        stop_clock_timer();
    } else {
        player_resume(&player);
        if (clock_period > 0)
            timer_ticks_start(&row_timer, clock_period, timer_ticks_now_ns());
    }
}

// The song position a seek has asked for until the player is heard there;
// -1 for none.
static int position_asked = -1;

static void move_position(int by)
{
    int order = live_position_target(live.session->clocked.position.order, position_asked, by);
    if (player_seek_order(&player, order))
        position_asked = order;
}

// True once the list is over: the program is to end, with `list_status`.
static bool list_over;
static int list_status;

// True once the song playing has been followed past its end.
static bool end_followed;

static void replace_song(int index, int by);
static void draw_frame();
static void print_song_printout();

// Goes where `step` leads in the list of modules, moving in direction `by`
// past modules that cannot be opened.
static void follow_step(PLAYLIST_STEP step, int by)
{
    if (step.kind == PLAYLIST_OVER)
        list_over = true;
    if (step.kind == PLAYLIST_OPEN)
        replace_song(step.index, by);
}

static void move_module(int by) { follow_step(playlist_move(playlist, by), by); }
static void full_screen() { window_toggle_full_screen(); }
static const LIVE_CONTROLS controls = {pause_resume, move_position, move_module, full_screen};

// Follows the list when the song of the module playing ends, the first time
// it would start over. True when another module was opened in its place, or
// none could be.
static bool follow_song_end()
{
    if (end_followed || !player_song_ended(&player))
        return false;
    end_followed = true;
    PLAYLIST_STEP step = playlist_after_end(playlist);
    follow_step(step, 1);
    return step.kind == PLAYLIST_OPEN;
}

// True when the keys pressed since the last frame ask to quit; carries out
// the others.
static bool read_keys()
{
    KEYS_SEEN now = keys_look(key_counts);
    std::vector<LIVE_ACTION> actions = keys_actions(keys_seen, now);
    keys_seen = now;
    return live_controls_apply(actions, controls);
}

// Draws the frame of the player's position and puts it on the screen: the
// player's position drives the clock, the clock the scene.
static void draw_frame()
{
    PLAYER_REPORT heard = player_poll(&player);
    if (follow_song_end()) {
        if (!live.session)
            return;  // none of the modules left opened: the list is over
        heard = player_poll(&player);  // the new song's player, not the one closed
    }
    if (heard.order == position_asked)
        position_asked = -1;
    count_clock_ticks();
    clock_track(&live.session->clocked, heard.tempo, heard.speed, heard.order, heard.row, install_clock_timer,
                player_heard_row_samples(&player));
    scene_update(live.scene, &live.session->clocked);
    clear_to_color(window_scene_page(), COLOR_SKY);
    scene_draw(window_scene_page(), live.scene, &live.session->clocked);
    window_present();
}

// One frame of the loop: drawn, then the print-out of a song whose first
// frame this was, then the wait for the next refresh.
static void run_frame()
{
    draw_frame();
    if (!live.session)
        return;
    print_song_printout();
    devices_wait_for_next_refresh();
}

// The pictures and their palette, from the datafile the program finds.
static bool load_pictures(const char *argv0, char *reason, size_t size)
{
    if (!datafile_find(datafile_path, sizeof datafile_path, argv0, reason, size))
        return false;
    scene_datafile = datafile_load_checked(datafile_path, reason, size);
    if (!scene_datafile)
        return false;
    window_set_palette((RGB *)scene_datafile[OBJ_PALETTE].dat);
    return true;
}

// Opens song `path` into the song and the player, calling no Allegro
// function, so that the first song opens beside the window.
static bool open_song_records(const char *path, char *reason, size_t size)
{
    return live_song_open(&live, &player, path, options.parts, reason, size);
}

// Makes the song opened the one playing: its clock the timer's, its name
// the window's.
static void adopt_song()
{
    timer_clock = &live.session->clocked.clock;
    window_name_song(live.session->module->title.c_str(), live.session->path.c_str());
}

// Opens song `path` as the one playing.
static bool open_song(const char *path, char *reason, size_t size)
{
    if (!open_song_records(path, reason, size))
        return false;
    adopt_song();
    return true;
}

// The first song of the list, opened on a thread of its own while Allegro
// starts and the window opens: reading, decoding and analysing a large
// module takes longer than the rest of start-up together.
struct FIRST_SONG {
    std::thread thread;
    PLAYLIST_OPENED opened = PLAYLIST_NONE_LEFT;
    char reason[600] = "";
};
static FIRST_SONG first_song;

static void open_first_song()
{
    auto open = [] {
        first_song.opened = playlist_open(&playlist, {PLAYLIST_OPEN, 0}, 1, open_song_records, stderr,
                                          first_song.reason, sizeof first_song.reason);
    };
    try {
        first_song.thread = std::thread(open);
    } catch (const std::system_error &) {
        open();  // no thread to be had: in turn
    }
}

// Waits for the first song; true when it opened.
static bool first_song_opened()
{
    if (first_song.thread.joinable())
        first_song.thread.join();
    return first_song.opened == PLAYLIST_OPENED_ONE;
}

static void print_song_printout() { live_song_print(&live, stdout); }

// Releases the song playing and its player, the timer already removed.
static void close_song()
{
    timer_clock = NULL;
    live_song_close(&live, &player);
}

// Opens module `index` of the list in place of the one playing, or the
// first after it in direction `by` that opens; the one playing is closed
// first, its print-out given if its first frame never came. When none
// opens, the list is over.
static void replace_song(int index, int by)
{
    timer_ticks_stop(&row_timer);
    clock_period = 0;
    print_song_printout();
    close_song();
    position_asked = -1;
    end_followed = false;
    char reason[600];
    PLAYLIST_OPENED opened =
        playlist_open(&playlist, {PLAYLIST_OPEN, index}, by, open_song, stderr, reason, sizeof reason);
    if (opened != PLAYLIST_OPENED_ONE) {
        if (opened == PLAYLIST_NONE_LEFT && reason[0])
            fprintf(stderr, "sivrel: %s\n", reason);
        list_over = true;
        list_status = opened == PLAYLIST_NONE_LEFT ? 1 : 0;
        return;
    }
    // Its first frame, at the song's start, before the player renders its
    // first buffer.
    draw_frame();
    player_start(&player, sound_device);
}

// The list of the modules to play, from the files and folders given, or the
// default module. False, having said why on standard error, when folders
// were given that hold no file.
static bool make_playlist(const char *argv0)
{
    std::vector<std::string> files;
    if (options.inputs.empty()) {
        char executable[4096];
        ssize_t n = readlink("/proc/self/exe", executable, sizeof executable - 1);
        executable[n > 0 ? n : 0] = 0;
        files.push_back(module_files_default(n > 0 ? executable : argv0,
                                             [](const char *path) { return access(path, F_OK) == 0; }, stderr));
    } else {
        files = module_files_expand(options.inputs, stderr);
    }
    if (files.empty()) {
        fprintf(stderr, "sivrel: no files to play in the folder%s given\n", options.inputs.size() > 1 ? "s" : "");
        return false;
    }
    uint64_t seed = (uint64_t)time(NULL) * 1000003u ^ (uint64_t)getpid();
    playlist = playlist_make(files, options.shuffle, options.repeat, seed);
    return true;
}

static void shut_down()
{
    first_song_opened();
    timer_ticks_stop(&row_timer);
    print_song_printout();
    close_song();
    window_close();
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
    int status = parse_live_arguments(argc, argv, &options, stdout, stderr);
    if (status >= 0)
        return status;
    live_stop_hold();
    if (!make_playlist(argv[0]))
        return 1;
    display_end_when_lost();
    background_thread_install();
    if (allegro_init() != 0) {
        char reason[600];
        display_failure_reason(getenv("DISPLAY"), reason, sizeof reason);
        fprintf(stderr, "sivrel: cannot open the display: %s\n", reason);
        return 1;
    }
    open_first_song();
    display_end_when_lost();
    devices_install_input(on_key_event);
    live_stop_catch();
    if (live_stop_signal)
        return stopped();
    char reason[600];
    if (!window_open(options.scale, options.fullscreen, reason, sizeof reason))
        return fail(reason);
    if (live_stop_signal)
        return stopped();
    if (!load_pictures(argv[0], reason, sizeof reason))
        return fail(reason);
    if (live_stop_signal)
        return stopped();
    if (!first_song_opened())
        return fail(first_song.reason);
    adopt_song();
    if (live_stop_signal)
        return stopped();
    // The first frame goes up before the sound starts, at the song's start;
    // the print-out comes after the sound has started.
    draw_frame();
    sound_device = devices_install_sound(argv[0]);
    player_start(&player, sound_device);

    while (!read_keys() && !live_stop_signal && !list_over)
        run_frame();

    shut_down();
    return live_stop_signal ? live_stop_status(live_stop_signal) : list_status;
}
