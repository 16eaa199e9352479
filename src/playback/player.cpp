// The live player's edge: the song is rendered into an Allegro audio stream
// that this file owns, so that the play position of the stream's voice is
// known. Each frame the stream is topped up, and the frame loop is handed the
// player's tempo, speed and position as they were at the sample being heard,
// not at the last sample rendered.
#include "playback/player.h"

#include <allegro.h>

#include <chrono>
#include <climits>

#include "playback/sound_format.h"

enum {
    // The song is rendered in slices with a report after each, so a row is
    // placed to within 3 ms of where it begins, not to within a buffer.
    PLAY_SLICE = 128,
    STREAM_VOLUME = 255,
    STREAM_PAN = 128,
    ALLEGRO_ALSA_FRAGMENTS = 5,  // Allegro 4.4's ALSA driver: 100 ms in five fragments
    // The card's own buffer past the driver's ring, which no call tells:
    // taking more shows a row a little late, taking less shows it too early.
    CARD_FRAGMENTS = 2,
    // Without sound, at most this much is rendered at one poll: after a
    // longer stall the song goes on from where it was rather than racing.
    MOST_SILENT_CATCH_UP = LIVE_SAMPLE_RATE
};

static long long steady_microseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

PLAYER player_none()
{
    PLAYER p = {};
    p.now = steady_microseconds;
    p.last_heard = LLONG_MIN;
    p.heard_row_samples = -1;
    p.voice_position_seen = -1;
    p.last_poll_at = -1;
    voice_moves_clear(&p.voice_moves);
    history_clear(&p.history);
    return p;
}

bool player_open(PLAYER *player, const MODULE *mod, const char *filename, char *reason, size_t size)
{
    PLAYER_CLOCK now = player->now;
    player_close(player);
    player->now = now ? now : steady_microseconds;
    player->song = song_open(mod, filename, LIVE_SAMPLE_RATE, LIVE_SOUND_CHANNELS, reason, size);
    return player->song != NULL;
}

bool player_open_bytes(PLAYER *player, const MODULE *mod, const std::vector<unsigned char> &file,
                       const char *filename, char *reason, size_t size)
{
    PLAYER_CLOCK now = player->now;
    player_close(player);
    player->now = now ? now : steady_microseconds;
    char why[400];
    player->song = song_open_bytes(mod, file, LIVE_SAMPLE_RATE, LIVE_SOUND_CHANNELS, why, sizeof why);
    if (!player->song && reason && size)
        snprintf(reason, size, "No player can play module file %s: %s", filename, why[0] ? why : "refused");
    return player->song != NULL;
}

// Samples the sound device holds after the voice's play position. Allegro
// mixes one fragment (its buffer_size) ahead into its own buffer, and its ALSA
// driver keeps a ring of `alsa_numfrags` fragments (5 unless the Allegro
// configuration says otherwise), which a device paced like a card keeps full;
// other drivers tell of their fragment only. What the card holds after that
// cannot be asked for: it is taken as CARD_FRAGMENTS fragments, or as the
// `card_samples` of the Allegro configuration's [sound] section. Taking too
// much shows a row a little late; too little shows it before it is heard.
static long long device_samples(long long fragment)
{
    long long driver = fragment;
    if (digi_driver->id == DIGI_ALSA)
        driver += fragment * get_config_int("sound", "alsa_numfrags", ALLEGRO_ALSA_FRAGMENTS);
    long long card = get_config_int("sound", "card_samples", (int)(fragment * CARD_FRAGMENTS));
    return driver + (card > 0 ? card : 0);
}

void player_start(PLAYER *player, bool with_sound)
{
    history_clear(&player->history);
    player->last_heard = LLONG_MIN;
    player->heard_row_samples = -1;
    player->silent_buffers = 0;
    player->paused = false;
    if (!player->song)
        return;
    player->playing = true;
    history_note(&player->history, song_report(player->song), song_rendered(player->song));
    player->started_at = player->now();
    if (!with_sound || !digi_driver || digi_driver->id == DIGI_NONE)
        return;  // by the wall clock
    player->stream = play_audio_stream(LIVE_BUFFER_SAMPLES, 16, LIVE_SOUND_CHANNELS > 1, LIVE_SAMPLE_RATE,
                                       STREAM_VOLUME, STREAM_PAN);
    if (!player->stream)
        return;
    voice_set_priority(player->stream->voice, 255);
    player->fragment = digi_driver->buffer_size ? digi_driver->buffer_size() : 0;
    player->in_device = device_samples(player->fragment);
    player->voice_position_seen = -1;
    player->last_poll_at = -1;
    voice_moves_clear(&player->voice_moves);
}

void player_close(PLAYER *player)
{
    if (player->stream)
        stop_audio_stream(player->stream);
    song_close(player->song);
    PLAYER_CLOCK now = player->now;
    *player = player_none();
    if (now)
        player->now = now;
}

// Renders `frames` samples of the song into `out` slice by slice, noting the
// report after each. Returns the samples the song gave; the rest is silence.
static long render_noted(PLAYER *player, int16_t *out, long frames)
{
    long given = 0;
    for (long at = 0; at < frames; at += PLAY_SLICE) {
        long n = frames - at < (long)PLAY_SLICE ? frames - at : (long)PLAY_SLICE;
        given += song_render(player->song, out + at * LIVE_SOUND_CHANNELS, n);
        history_note(&player->history, song_report(player->song), song_rendered(player->song));
    }
    return given;
}

// Fills the stream's free buffer, if it has one. The song renders signed
// samples; the stream plays unsigned ones.
static void top_up_stream(PLAYER *player)
{
    unsigned short *buffer = (unsigned short *)get_audio_stream_buffer(player->stream);
    if (!buffer)
        return;
    long given = render_noted(player, (int16_t *)buffer, LIVE_BUFFER_SAMPLES);
    for (long i = 0; i < LIVE_BUFFER_SAMPLES * LIVE_SOUND_CHANNELS; i++)
        buffer[i] ^= 0x8000;
    free_audio_stream_buffer(player->stream);
    // A song that has stopped renders nothing; two such buffers end the
    // stream, as DUMB's own Allegro player does.
    player->silent_buffers = given == 0 ? player->silent_buffers + 1 : 0;
    if (player->silent_buffers >= 2) {
        stop_audio_stream(player->stream);
        player->stream = NULL;
        player->playing = false;
    }
}

// Samples the device has played since the voice last moved on, counted
// from the latest time the move can have happened (voice_moved_at), so
// that it never counts more than was played.
static long long played_since_voice_moved(PLAYER *player, int position)
{
    long long now = player->now();
    if (position != player->voice_position_seen) {
        player->voice_position_seen = position;
        double period = player->fragment * 1e6 / LIVE_SAMPLE_RATE;
        player->voice_moved_at = voice_moved_at(&player->voice_moves, player->last_poll_at, now, period);
    }
    player->last_poll_at = now;
    return samples_played_since_voice_moved(now - player->voice_moved_at, LIVE_SAMPLE_RATE, player->fragment);
}

// Samples rendered but not yet heard: those the stream's voice has still to
// play, and those the device holds after it, less what the device has played
// since the voice last moved.
static long long samples_queued(PLAYER *player)
{
    int position = voice_get_position(player->stream->voice);
    long long in_stream = stream_samples_queued(song_rendered(player->song), position, player->stream->samp->len);
    return in_stream + player->in_device - played_since_voice_moved(player, position);
}

// Without sound: renders up to the sample the wall clock has reached, and
// that sample is the one heard.
static long long render_by_the_clock(PLAYER *player)
{
    long long now = player->now();
    long long due = (now - player->started_at) * LIVE_SAMPLE_RATE / 1000000;
    long long rendered = song_rendered(player->song);
    if (due - rendered > MOST_SILENT_CATCH_UP) {
        player->started_at += (due - rendered - MOST_SILENT_CATCH_UP) * 1000000 / LIVE_SAMPLE_RATE;
        due = rendered + MOST_SILENT_CATCH_UP;
    }
    static int16_t scratch[MOST_SILENT_CATCH_UP * LIVE_SOUND_CHANNELS];
    if (due > rendered)
        render_noted(player, scratch, (long)(due - rendered));
    return song_rendered(player->song);
}

PLAYER_REPORT player_poll(PLAYER *player)
{
    if (!player->playing)
        return no_player_report();
    if (!player->paused) {
        long long heard;
        if (player->stream) {
            top_up_stream(player);
            if (!player->stream)
                return no_player_report();
            heard = heard_sample(song_rendered(player->song), samples_queued(player), player->last_heard);
        } else {
            heard = render_by_the_clock(player);
        }
        player->last_heard = heard;
    }
    long long since = 0;
    PLAYER_REPORT heard = history_report_at(&player->history, player->last_heard, &since);
    player->heard_row_samples = heard.order < 0 ? -1 : player->last_heard - since;
    return heard;
}

long long player_heard_row_samples(const PLAYER *player) { return player->heard_row_samples; }

long long player_heard_sample(const PLAYER *player) { return player->last_heard; }

void player_pause(PLAYER *player)
{
    if (!player->playing || player->paused)
        return;
    player->paused = true;
    player->paused_at = player->now();
    if (player->stream)
        voice_stop(player->stream->voice);
}

void player_resume(PLAYER *player)
{
    if (!player->playing || !player->paused)
        return;
    player->paused = false;
    player->started_at += player->now() - player->paused_at;
    if (player->stream) {
        player->voice_position_seen = -1;  // the device's count starts again
        player->last_poll_at = -1;
        voice_moves_clear(&player->voice_moves);
        voice_start(player->stream->voice);
    }
}

bool player_seek_order(PLAYER *player, int order)
{
    if (!player->song || !song_seek_order(player->song, order))
        return false;
    history_note(&player->history, song_report(player->song), song_rendered(player->song));
    return true;
}

bool player_song_ended(const PLAYER *player)
{
    long long end = player->song ? song_end_frame(player->song) : -1;
    return end >= 0 && player->last_heard >= end;
}
