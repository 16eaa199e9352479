// DUMB's renderer driven directly, without an audio stream.
#include "playback/offline_player.h"

#include <dumb.h>

#include <cstring>

static DUH *loaded_duh;
static DUH_SIGRENDERER *renderer;

bool offline_player_open(const char *filename)
{
    offline_player_close();
    dumb_register_stdfiles();
    loaded_duh = dumb_load_mod_quick(filename);
    if (!loaded_duh)
        return false;
    dumb_it_do_initial_runthrough(loaded_duh);
    renderer = duh_start_sigrenderer(loaded_duh, 0, 1, 0);  // signal 0, mono, from the start
    if (!renderer) {
        offline_player_close();
        return false;
    }
    return true;
}

double offline_player_song_seconds()
{
    long length = loaded_duh ? duh_get_length(loaded_duh) : 0;
    return length > 0 ? length / 65536.0 : 0;
}

void offline_player_render(int16_t *out, long count)
{
    long done = 0;
    while (renderer && done < count) {
        long got = duh_render(renderer, 16, 0, 1.0f, 65536.0f / SAMPLE_RATE, count - done, out + done);
        if (got <= 0)
            break;
        done += got;
    }
    if (done < count)
        memset(out + done, 0, (count - done) * sizeof *out);
}

PLAYER_REPORT offline_player_report()
{
    return player_report_of(duh_get_it_sigrenderer(renderer));
}

void offline_player_close()
{
    duh_end_sigrenderer(renderer);
    renderer = NULL;
    unload_duh(loaded_duh);
    loaded_duh = NULL;
}
