// The player edge: DUMB renders the module into an Allegro audio stream, and
// each frame hands the player's tempo, speed and position to the row clock.
#include "playback/playback.h"

#include <allegro.h>

#include "playback/clock.h"
#include "scene/scene.h"

DUH *duh;
AL_DUH_PLAYER *dp;
DUH_SIGRENDERER *duhsr;
DUMB_IT_SIGRENDERER *itsr;

enum {
    PLAY_CHANNELS = 1,      // mono
    PLAY_START = 0,         // from the beginning of the song
    PLAY_BUFFER = 4096,     // samples rendered per poll, about 93 ms
    PLAY_FREQUENCY = 44100  // Hz
};

void playback_start(const char *filename)
{
    clock_start();
    // Every DUMB call below takes a NULL handle and passes NULL on, so a
    // missing module or sound device leaves all four handles NULL and the
    // frame loop runs silently. Only the file name itself must be real.
    duh = filename ? dumb_load_mod_quick(filename) : NULL;
    dumb_it_do_initial_runthrough(duh);
    dp = al_start_duh(duh, PLAY_CHANNELS, PLAY_START, 1.0f, PLAY_BUFFER, PLAY_FREQUENCY);
    duhsr = al_duh_get_sigrenderer(dp);
    itsr = duh_get_it_sigrenderer(duhsr);
}

void playback_stop()
{
    al_stop_duh(dp);
    dp = NULL;
    duhsr = NULL;
    itsr = NULL;
    unload_duh(duh);
    duh = NULL;
}

// Renders the next buffer when the stream has room for it. A player whose
// renderer has ended frees that renderer inside the poll; forget the borrowed
// pointers then rather than read freed memory.
static void poll_player()
{
    al_poll_duh(dp);
    if (dp && !al_duh_get_sigrenderer(dp)) {
        duhsr = NULL;
        itsr = NULL;
    }
}

void update_current_data()
{
    poll_player();
    int period = clock_track(dumb_it_sr_get_tempo(itsr), dumb_it_sr_get_speed(itsr),
                             dumb_it_sr_get_current_order(itsr),
                             dumb_it_sr_get_current_row(itsr));
    if (period > 0)
        install_int_ex(timingproc, period);
    scene_update();
}
