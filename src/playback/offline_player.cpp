// The song's player driven directly, without an audio stream.
#include "playback/offline_player.h"

#include <cstdio>

// At most one row change fits this many sample frames: the shortest row, one
// tick at tempo 255, lasts 2.5 / 255 s: 470 sample frames at VIDEO_SAMPLE_RATE.
static const long PROBE_STEP = 256;
static_assert(PROBE_STEP * 255 * 2 < VIDEO_SAMPLE_RATE * 5, "one row change at most in a probe step");

bool offline_player_open(OFFLINE_PLAYER *player, const MODULE *mod, const char *filename, char *reason, size_t size)
{
    offline_player_close(player);
    player->song = song_open(mod, filename, VIDEO_SAMPLE_RATE, VIDEO_SOUND_CHANNELS, reason, size);
    if (!player->song)
        return false;
    player->probe = song_open(mod, filename, VIDEO_SAMPLE_RATE, VIDEO_SOUND_CHANNELS, reason, size);
    if (!player->probe || song_library(player->probe) != song_library(player->song)) {
        offline_player_close(player);
        return false;
    }
    return true;
}

bool offline_player_open_bytes(OFFLINE_PLAYER *player, const MODULE *mod, const std::vector<unsigned char> &file,
                               const char *filename, char *reason, size_t size)
{
    offline_player_close(player);
    char why[400];
    player->song = song_open_bytes(mod, file, VIDEO_SAMPLE_RATE, VIDEO_SOUND_CHANNELS, why, sizeof why);
    if (player->song)
        player->probe = song_open_bytes(mod, file, VIDEO_SAMPLE_RATE, VIDEO_SOUND_CHANNELS, why, sizeof why);
    if (!player->probe || song_library(player->probe) != song_library(player->song)) {
        offline_player_close(player);
        if (reason && size)
            snprintf(reason, size, "No player can play module file %s: %s", filename, why[0] ? why : "refused");
        return false;
    }
    return true;
}

double offline_player_song_seconds(const OFFLINE_PLAYER *player)
{
    return player->song ? song_seconds(player->song) : 0;
}

// The probe, ahead of the song that makes the sound, when it has to keep its
// lead; the probe's output is never heard.
static void advance_probe(OFFLINE_PLAYER *player, long frames)
{
    int16_t scratch[PROBE_STEP * VIDEO_SOUND_CHANNELS];
    while (frames > 0) {
        long step = frames < PROBE_STEP ? frames : PROBE_STEP;
        song_render(player->probe, scratch, step);
        frames -= step;
    }
}

void offline_player_render(OFFLINE_PLAYER *player, int16_t *out, long frames)
{
    if (frames <= 0)
        return;
    if (!player->song) {
        for (long i = 0; i < frames * VIDEO_SOUND_CHANNELS; i++)
            out[i] = 0;
        return;
    }
    song_render(player->song, out, frames);
    // Keep the probe where the sound is, or ahead of it.
    if (frames > player->probe_lead) {
        advance_probe(player, frames - player->probe_lead);
        player->probe_lead = 0;
    } else {
        player->probe_lead -= frames;
    }
}

static bool same_position(const PLAYER_REPORT &a, const PLAYER_REPORT &b)
{
    return a.order == b.order && a.row == b.row;
}

long offline_player_render_to_row_change(OFFLINE_PLAYER *player, int16_t *out, long frames)
{
    if (!player->song || frames <= 0) {
        offline_player_render(player, out, frames);
        return frames;
    }
    PLAYER_REPORT start = song_report(player->song);
    long done = 0;
    while (done < frames) {
        if (player->probe_lead == 0) {
            long step = frames - done < PROBE_STEP ? frames - done : PROBE_STEP;
            advance_probe(player, step);
            player->probe_lead = step;
        }
        long span = player->probe_lead < frames - done ? player->probe_lead : frames - done;
        if (same_position(song_report(player->probe), start)) {
            offline_player_render(player, out + done * VIDEO_SOUND_CHANNELS, span);  // no change within the lead
            done += span;
            continue;
        }
        // The change, if any, is within the probe's lead: one sample frame at a time.
        for (long i = 0; i < span; i++) {
            offline_player_render(player, out + done * VIDEO_SOUND_CHANNELS, 1);
            done++;
            if (!same_position(song_report(player->song), start))
                return done;
        }
    }
    return done;
}

PLAYER_REPORT offline_player_report(const OFFLINE_PLAYER *player) { return song_report(player->song); }

void offline_player_close(OFFLINE_PLAYER *player)
{
    song_close(player->song);
    song_close(player->probe);
    *player = OFFLINE_PLAYER{NULL, NULL, 0};
}
