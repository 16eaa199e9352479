// libopenmpt's edge: every module but the four-channel MOD DUMB plays,
// rendered from the file's bytes as they are.
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <new>

#include "playback/song_library.h"

struct OPENMPT_SONG {
    openmpt_module *module;
    int sample_rate;
    int channels;
    double seconds;  // the song once through
};

// libopenmpt's log goes nowhere: nothing from a player reaches standard error.
static void drop_message(const char *, void *) {}

OPENMPT_SONG *openmpt_song_open(const std::vector<unsigned char> &file, int sample_rate, int channels, char *reason,
                                size_t size)
{
    int error = 0;
    const char *message = NULL;
    openmpt_module *module = openmpt_module_create_from_memory2(file.data(), file.size(), drop_message, NULL,
                                                                openmpt_error_func_ignore, NULL, &error,
                                                                &message, NULL);
    if (!module) {
        if (reason && size)
            snprintf(reason, size, "%s", message && *message ? message : "not a module it knows");
        openmpt_free_string(message);
        return NULL;
    }
    openmpt_free_string(message);
    OPENMPT_SONG *s = new (std::nothrow) OPENMPT_SONG{module, sample_rate, channels, 0};
    if (!s) {
        openmpt_module_destroy(module);
        return NULL;
    }
    // Played again whenever it ends, as DUMB does; the end is told by the
    // position reaching the length.
    openmpt_module_set_repeat_count(module, -1);
    s->seconds = openmpt_module_get_duration_seconds(module);
    return s;
}

long openmpt_song_render(OPENMPT_SONG *s, int16_t *out, long frames)
{
    long done = 0;
    while (done < frames) {
        size_t got = s->channels == 1
                         ? openmpt_module_read_mono(s->module, s->sample_rate, frames - done, out + done)
                         : openmpt_module_read_interleaved_stereo(s->module, s->sample_rate, frames - done,
                                                                  out + done * 2);
        if (got == 0)
            break;
        done += (long)got;
    }
    return done;
}

PLAYER_REPORT openmpt_song_report(const OPENMPT_SONG *s)
{
    PLAYER_REPORT report;
    report.tempo = openmpt_module_get_current_tempo(s->module);
    report.speed = openmpt_module_get_current_speed(s->module);
    report.order = openmpt_module_get_current_order(s->module);
    report.row = openmpt_module_get_current_row(s->module);
    return report;
}

double openmpt_song_seconds(const OPENMPT_SONG *s) { return s->seconds > 0 ? s->seconds : 0; }

bool openmpt_song_seek_order(OPENMPT_SONG *s, int order)
{
    if (order < 0 || order >= openmpt_module_get_num_orders(s->module))
        return false;
    openmpt_module_set_position_order_row(s->module, order, 0);
    return true;
}

// The position in seconds runs on through each new pass rather than starting
// again, so the first pass ends where it reaches the song's length. Half a
// sample frame of slack takes up the rounding of the two.
bool openmpt_song_past_end(const OPENMPT_SONG *s)
{
    return s->seconds > 0 &&
           openmpt_module_get_position_seconds(s->module) >= s->seconds - 0.5 / s->sample_rate;
}

void openmpt_song_close(OPENMPT_SONG *s)
{
    if (!s)
        return;
    openmpt_module_destroy(s->module);
    delete s;
}
