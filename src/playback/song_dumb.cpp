// DUMB's edge: a four-channel MOD rendered by DUMB, from the bytes the module
// reader made for it (module_player_image).
#include <dumb.h>

#include <new>

#include "playback/song_library.h"

struct DUMB_SONG {
    DUH *duh;
    DUH_SIGRENDERER *renderer;
    int sample_rate;
    int channels;
    int loops;  // times the song started over since dumb_song_take_loop last looked
};

// DUMB calls this where the song starts over; 0 lets it go on playing.
static int note_loop(void *data)
{
    ((DUMB_SONG *)data)->loops++;
    return 0;
}

// A new renderer from the first row of `order`, in place of the old one,
// which stays when DUMB cannot start there.
static bool start_at(DUMB_SONG *s, int order)
{
    DUH_SIGRENDERER *renderer = order == 0 ? duh_start_sigrenderer(s->duh, 0, s->channels, 0)
                                           : dumb_it_start_at_order(s->duh, s->channels, order);
    if (!renderer)
        return false;
    duh_end_sigrenderer(s->renderer);
    s->renderer = renderer;
    DUMB_IT_SIGRENDERER *it = duh_get_it_sigrenderer(renderer);
    if (it)
        dumb_it_set_loop_callback(it, note_loop, s);
    return true;
}

DUMB_SONG *dumb_song_open(const MODULE *mod, const std::vector<unsigned char> &image, int sample_rate, int channels)
{
    if (!mod || image.empty() || module_notation(mod) != NOTATION_MOD)
        return NULL;
    DUMBFILE *f = dumbfile_open_memory((const char *)image.data(), (long)image.size());
    if (!f)
        return NULL;
    // DUMB's MOD reader only: the module reader has said it is a MOD.
    DUH *duh = dumb_read_mod_quick(f);
    dumbfile_close(f);
    if (!duh)
        return NULL;
    DUMB_SONG *s = new (std::nothrow) DUMB_SONG{duh, NULL, sample_rate, channels, 0};
    if (!s) {
        unload_duh(duh);
        return NULL;
    }
    dumb_it_do_initial_runthrough(duh);  // the song's length
    if (!start_at(s, 0)) {
        dumb_song_close(s);
        return NULL;
    }
    return s;
}

long dumb_song_render(DUMB_SONG *s, int16_t *out, long frames)
{
    long done = 0;
    while (s->renderer && done < frames) {
        long got = duh_render(s->renderer, 16, 0, 1.0f, 65536.0f / s->sample_rate, frames - done,
                              out + done * s->channels);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

PLAYER_REPORT dumb_song_report(const DUMB_SONG *s)
{
    DUMB_IT_SIGRENDERER *song = duh_get_it_sigrenderer(s->renderer);
    if (!song)
        return {0, 0, -1, -1};
    PLAYER_REPORT report;
    report.tempo = dumb_it_sr_get_tempo(song);
    report.speed = dumb_it_sr_get_speed(song);
    report.order = dumb_it_sr_get_current_order(song);
    report.row = dumb_it_sr_get_current_row(song);
    return report;
}

double dumb_song_seconds(const DUMB_SONG *s)
{
    long length = duh_get_length(s->duh);
    return length > 0 ? length / 65536.0 : 0;
}

bool dumb_song_seek_order(DUMB_SONG *s, int order) { return start_at(s, order); }

bool dumb_song_take_loop(DUMB_SONG *s)
{
    bool looped = s->loops > 0;
    s->loops = 0;
    return looped;
}

void dumb_song_exit() { dumb_exit(); }

void dumb_song_close(DUMB_SONG *s)
{
    if (!s)
        return;
    duh_end_sigrenderer(s->renderer);
    unload_duh(s->duh);
    delete s;
}
