// DUMB's renderer driven directly, without an audio stream.
#include "playback/offline_player.h"

#include <dumb.h>

#include <cstring>

#include "playback/duh_loader.h"

static DUH *loaded_duh;
static DUH_SIGRENDERER *renderer;
// A second renderer of the same song, in the same format, run ahead of
// `renderer` to find the stretches in which the position changes; `renderer`
// then steps through those one sample frame at a time. DUMB moves to the next
// row only when the sample frame after the row's last is asked for, so both
// see a change at the same sample frame however their calls are cut.
static DUH_SIGRENDERER *probe;
static long probe_lead;  // sample frames `probe` has rendered beyond `renderer`

// At most one row change fits this many sample frames: the shortest row, one
// tick at tempo 255, lasts 2.5 / 255 s: 470 sample frames at VIDEO_SAMPLE_RATE.
static const long PROBE_STEP = 256;
static_assert(PROBE_STEP * 255 * 2 < VIDEO_SAMPLE_RATE * 5, "one row change at most in a probe step");

bool offline_player_open(const MODULE *mod, const char *filename)
{
    offline_player_close();
    loaded_duh = load_duh(mod, filename);
    if (!loaded_duh)
        return false;
    dumb_it_do_initial_runthrough(loaded_duh);
    // Signal 0, from the start.
    renderer = duh_start_sigrenderer(loaded_duh, 0, VIDEO_SOUND_CHANNELS, 0);
    probe = duh_start_sigrenderer(loaded_duh, 0, VIDEO_SOUND_CHANNELS, 0);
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

// Renders up to `frames` sample frames of `sr` into `out`; returns how many came.
static long render_from(DUH_SIGRENDERER *sr, int16_t *out, long frames)
{
    long done = 0;
    while (sr && done < frames) {
        long got = duh_render(sr, 16, 0, 1.0f, 65536.0f / VIDEO_SAMPLE_RATE, frames - done,
                              out + done * VIDEO_SOUND_CHANNELS);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The other renderer, ahead of the one that makes the sound, when it has to
// keep its lead; the probe's output is never heard.
static void advance_probe(long frames)
{
    int16_t scratch[PROBE_STEP * VIDEO_SOUND_CHANNELS];
    while (frames > 0) {
        long step = frames < PROBE_STEP ? frames : PROBE_STEP;
        render_from(probe, scratch, step);
        frames -= step;
    }
}

void offline_player_render(int16_t *out, long frames)
{
    long done = render_from(renderer, out, frames);
    if (done < frames)
        memset(out + done * VIDEO_SOUND_CHANNELS, 0, (frames - done) * VIDEO_SOUND_CHANNELS * sizeof *out);
    // Keep the probe where the sound is, or ahead of it.
    if (frames > probe_lead) {
        advance_probe(frames - probe_lead);
        probe_lead = 0;
    } else {
        probe_lead -= frames;
    }
}

static long position_of(DUH_SIGRENDERER *sr)
{
    DUMB_IT_SIGRENDERER *it = duh_get_it_sigrenderer(sr);
    return dumb_it_sr_get_current_order(it) * 64L + dumb_it_sr_get_current_row(it);
}

long offline_player_render_to_row_change(int16_t *out, long frames)
{
    if (!renderer || frames <= 0) {
        offline_player_render(out, frames);
        return frames;
    }
    long start = position_of(renderer);
    long done = 0;
    while (done < frames) {
        if (probe_lead == 0) {
            long step = frames - done < PROBE_STEP ? frames - done : PROBE_STEP;
            advance_probe(step);
            probe_lead = step;
        }
        long span = probe_lead < frames - done ? probe_lead : frames - done;
        if (position_of(probe) == start) {
            offline_player_render(out + done * VIDEO_SOUND_CHANNELS, span);  // no change within the probe's lead
            done += span;
            continue;
        }
        // The change, if any, is within the probe's lead: one sample frame at a time.
        for (long i = 0; i < span; i++) {
            offline_player_render(out + done * VIDEO_SOUND_CHANNELS, 1);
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
