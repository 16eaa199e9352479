// DUMB's renderer driven directly, without an audio stream.
#include "playback/offline_player.h"

#include <dumb.h>

#include <cstring>

static DUH *loaded_duh;
static DUH_SIGRENDERER *renderer;
// A second renderer of the same song, run ahead of `renderer` to find the
// stretches in which the position changes; `renderer` then steps through
// those one sample at a time. DUMB moves to the next row only when the sample
// after the row's last is asked for, so both see a change at the same sample
// however their calls are cut.
static DUH_SIGRENDERER *probe;
static long probe_lead;  // samples `probe` has rendered beyond `renderer`

// At most one row change fits this many samples: the shortest row, one tick
// at tempo 255, lasts 2.5 / 255 s: 432 samples at SAMPLE_RATE.
static const long PROBE_STEP = 256;

bool offline_player_open(const char *filename)
{
    offline_player_close();
    dumb_register_stdfiles();
    loaded_duh = dumb_load_mod_quick(filename);
    if (!loaded_duh)
        return false;
    dumb_it_do_initial_runthrough(loaded_duh);
    renderer = duh_start_sigrenderer(loaded_duh, 0, 1, 0);  // signal 0, mono, from the start
    probe = duh_start_sigrenderer(loaded_duh, 0, 1, 0);
    probe_lead = 0;
    if (!renderer || !probe) {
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

// Renders up to `count` samples of `sr` into `out`; returns how many came.
static long render_from(DUH_SIGRENDERER *sr, int16_t *out, long count)
{
    long done = 0;
    while (sr && done < count) {
        long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / SAMPLE_RATE, count - done, out + done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The other renderer, ahead of the one that makes the sound, when it has to
// keep its lead; the probe's output is never heard.
static void advance_probe(long count)
{
    int16_t scratch[PROBE_STEP];
    while (count > 0) {
        long step = count < PROBE_STEP ? count : PROBE_STEP;
        render_from(probe, scratch, step);
        count -= step;
    }
}

void offline_player_render(int16_t *out, long count)
{
    long done = render_from(renderer, out, count);
    if (done < count)
        memset(out + done, 0, (count - done) * sizeof *out);
    // Keep the probe where the sound is, or ahead of it.
    if (count > probe_lead) {
        advance_probe(count - probe_lead);
        probe_lead = 0;
    } else {
        probe_lead -= count;
    }
}

static long position_of(DUH_SIGRENDERER *sr)
{
    DUMB_IT_SIGRENDERER *it = duh_get_it_sigrenderer(sr);
    return dumb_it_sr_get_current_order(it) * 64L + dumb_it_sr_get_current_row(it);
}

long offline_player_render_to_row_change(int16_t *out, long count)
{
    if (!renderer || count <= 0) {
        offline_player_render(out, count);
        return count;
    }
    long start = position_of(renderer);
    long done = 0;
    while (done < count) {
        if (probe_lead == 0) {
            long step = count - done < PROBE_STEP ? count - done : PROBE_STEP;
            advance_probe(step);
            probe_lead = step;
        }
        long span = probe_lead < count - done ? probe_lead : count - done;
        if (position_of(probe) == start) {
            offline_player_render(out + done, span);  // no change within the probe's lead
            done += span;
            continue;
        }
        // The change, if any, is within the probe's lead: one sample at a time.
        for (long i = 0; i < span; i++) {
            offline_player_render(out + done, 1);
            done++;
            if (position_of(renderer) != start)
                return done;
        }
    }
    return done;
}

PLAYER_REPORT offline_player_report()
{
    return player_report_of(duh_get_it_sigrenderer(renderer));
}

void offline_player_close()
{
    duh_end_sigrenderer(renderer);
    renderer = NULL;
    duh_end_sigrenderer(probe);
    probe = NULL;
    unload_duh(loaded_duh);
    loaded_duh = NULL;
}
