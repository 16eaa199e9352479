// The player edge: DUMB renders the module into an Allegro audio stream; each
// frame the stream is topped up and the player's tempo, speed and position are
// handed back to the frame loop.
#include "playback/player.h"

#include <allegro.h>
#include <aldumb.h>

#include "playback/duh_loader.h"
#include "playback/sound_format.h"

static DUH *loaded_duh;
static AL_DUH_PLAYER *stream_player;
static DUMB_IT_SIGRENDERER *song_renderer;  // borrowed from stream_player

enum {
    PLAY_START = 0,         // from the beginning of the song
    PLAY_BUFFER = 4096      // samples rendered per poll, about 93 ms
};

PLAYER_REPORT player_report_of(DUMB_IT_SIGRENDERER *song)
{
    PLAYER_REPORT report;
    report.tempo = dumb_it_sr_get_tempo(song);
    report.speed = dumb_it_sr_get_speed(song);
    report.order = dumb_it_sr_get_current_order(song);
    report.row = dumb_it_sr_get_current_row(song);
    return report;
}

bool player_load(const MODULE *mod, const char *filename)
{
    loaded_duh = load_duh(mod, filename);
    return loaded_duh != NULL;
}

void player_start()
{
    // Every DUMB call below takes a NULL handle and passes NULL on, so a
    // missing module or sound device leaves the handles NULL and the frame
    // loop runs silently.
    dumb_it_do_initial_runthrough(loaded_duh);
    stream_player = al_start_duh(loaded_duh, LIVE_SOUND_CHANNELS, PLAY_START, 1.0f, PLAY_BUFFER,
                                 LIVE_SAMPLE_RATE);
    song_renderer = duh_get_it_sigrenderer(al_duh_get_sigrenderer(stream_player));
}

void player_stop()
{
    al_stop_duh(stream_player);
    stream_player = NULL;
    song_renderer = NULL;
    unload_duh(loaded_duh);
    loaded_duh = NULL;
}

PLAYER_REPORT player_poll()
{
    al_poll_duh(stream_player);
    // A player whose renderer has ended frees that renderer inside the poll;
    // forget the borrowed pointer then rather than read freed memory.
    if (stream_player && !al_duh_get_sigrenderer(stream_player))
        song_renderer = NULL;
    return player_report_of(song_renderer);
}
