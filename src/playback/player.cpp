// The player edge: DUMB renders the module into an Allegro audio stream that
// this file owns (DUMB's own Allegro player hides its stream, and with it the
// play position of the stream's voice). Each frame the stream is topped up,
// and the frame loop is handed the player's tempo, speed and position as they
// were at the sample being heard, not at the last sample rendered.
#include "playback/player.h"

#include <allegro.h>
#include <aldumb.h>
#include <chrono>
#include <climits>

#include "playback/duh_loader.h"
#include "playback/heard.h"
#include "playback/sound_format.h"

static DUH *loaded_duh;
static AUDIOSTREAM *stream;
static DUH_SIGRENDERER *sigrenderer;
static DUMB_IT_SIGRENDERER *song_renderer;  // borrowed from sigrenderer
static int silent_buffers;                  // buffers in a row the song rendered nothing into
static long long rendered;                  // samples of the song rendered so far
static long long last_heard;                // the sample heard at the last poll; below 0 before the song
static long long heard_row_samples = -1;
static long long in_device;  // device_samples(), fixed once the device is open
static long long fragment;   // the driver's mixing fragment, in samples
static int voice_position_seen = -1;                           // the voice's play position at the last poll
static std::chrono::steady_clock::time_point voice_moved_at;  // the first poll that saw it there
static REPORT_HISTORY history;

enum {
    PLAY_START = 0,       // from the beginning of the song
    // The buffer is rendered in slices with a report after each, so a row is
    // placed to within 3 ms of where it begins, not to within a buffer.
    PLAY_SLICE = 128,
    SILENCE = 0x8000,     // unsigned 16-bit
    STREAM_VOLUME = 255,
    STREAM_PAN = 128,
    ALLEGRO_ALSA_FRAGMENTS = 5,  // Allegro 4.4's ALSA driver: 100 ms in five fragments
    // The card's own buffer past the driver's ring, which no call tells:
    // taking more shows a row a little late, taking less shows it too early.
    CARD_FRAGMENTS = 2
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

// Samples the sound device holds after the voice's play position. Allegro
// mixes one fragment (its buffer_size) ahead into its own buffer, and its ALSA
// driver keeps a ring of `alsa_numfrags` fragments (5 unless the Allegro
// configuration says otherwise), which a device paced like a card keeps full;
// other drivers tell of their fragment only. What the card holds after that
// cannot be asked for: it is taken as CARD_FRAGMENTS fragments, or as the
// `card_samples` of the Allegro configuration's [sound] section. Taking too
// much shows a row a little late; too little shows it before it is heard.
static long long device_samples()
{
    long long driver = fragment;
    if (digi_driver->id == DIGI_ALSA)
        driver += fragment * get_config_int("sound", "alsa_numfrags", ALLEGRO_ALSA_FRAGMENTS);
    long long card = get_config_int("sound", "card_samples", (int)(fragment * CARD_FRAGMENTS));
    return driver + (card > 0 ? card : 0);
}

void player_start()
{
    history_clear(&history);
    rendered = 0;
    last_heard = LLONG_MIN;
    silent_buffers = 0;
    if (!loaded_duh || !digi_driver || digi_driver->id == DIGI_NONE)
        return;  // silent: the frame loop runs on without a player
    dumb_it_do_initial_runthrough(loaded_duh);
    stream = play_audio_stream(LIVE_BUFFER_SAMPLES, 16, LIVE_SOUND_CHANNELS > 1, LIVE_SAMPLE_RATE, STREAM_VOLUME,
                               STREAM_PAN);
    if (!stream)
        return;
    voice_set_priority(stream->voice, 255);
    fragment = digi_driver->buffer_size ? digi_driver->buffer_size() : 0;
    in_device = device_samples();
    voice_position_seen = -1;
    sigrenderer = duh_start_sigrenderer(loaded_duh, 0, LIVE_SOUND_CHANNELS, PLAY_START);
    song_renderer = duh_get_it_sigrenderer(sigrenderer);
    history_note(&history, player_report_of(song_renderer), 0);
}

void player_stop()
{
    if (stream)
        stop_audio_stream(stream);
    stream = NULL;
    duh_end_sigrenderer(sigrenderer);
    sigrenderer = NULL;
    song_renderer = NULL;
    unload_duh(loaded_duh);
    loaded_duh = NULL;
}

// Renders one stream buffer slice by slice, noting the report after each.
// Returns the samples the song gave; the rest of the buffer is silence.
static long render_buffer(unsigned short *buffer)
{
    long given = 0;
    for (long at = 0; at < LIVE_BUFFER_SAMPLES; at += PLAY_SLICE) {
        long n = duh_render(sigrenderer, 16, 1, 1.0f, 65536.0f / LIVE_SAMPLE_RATE, PLAY_SLICE,
                            buffer + at * LIVE_SOUND_CHANNELS);
        given += n;
        history_note(&history, player_report_of(song_renderer), rendered + at + n);
    }
    for (long i = given * LIVE_SOUND_CHANNELS; i < LIVE_BUFFER_SAMPLES * LIVE_SOUND_CHANNELS; i++)
        buffer[i] = SILENCE;
    return given;
}

// Fills the stream's free buffer, if it has one.
static void top_up_stream()
{
    if (!stream || !sigrenderer)
        return;
    unsigned short *buffer = (unsigned short *)get_audio_stream_buffer(stream);
    if (!buffer)
        return;
    long given = render_buffer(buffer);
    free_audio_stream_buffer(stream);
    rendered += LIVE_BUFFER_SAMPLES;
    // A song that has ended renders nothing; two such buffers end the player,
    // stream and all, as DUMB's own Allegro player does.
    silent_buffers = given == 0 ? silent_buffers + 1 : 0;
    if (silent_buffers >= 2) {
        stop_audio_stream(stream);
        stream = NULL;
        duh_end_sigrenderer(sigrenderer);
        sigrenderer = NULL;
        song_renderer = NULL;
    }
}

// Samples the device has played since the voice last moved on. The move is
// seen at the first poll after it, so this never counts more than was played.
static long long played_since_voice_moved(int position)
{
    auto now = std::chrono::steady_clock::now();
    if (position != voice_position_seen) {
        voice_position_seen = position;
        voice_moved_at = now;
        return 0;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - voice_moved_at).count();
    return samples_played_since_voice_moved(elapsed, LIVE_SAMPLE_RATE, fragment);
}

// Samples rendered but not yet heard: those the stream's voice has still to
// play, and those the device holds after it, less what the device has played
// since the voice last moved.
static long long samples_queued()
{
    int position = voice_get_position(stream->voice);
    long long in_stream = stream_samples_queued(rendered, position, stream->samp->len);
    return in_stream + in_device - played_since_voice_moved(position);
}

PLAYER_REPORT player_poll()
{
    heard_row_samples = -1;
    if (!stream)
        return no_player_report();
    top_up_stream();
    if (!stream)
        return no_player_report();
    last_heard = heard_sample(rendered, samples_queued(), last_heard);
    long long since = 0;
    PLAYER_REPORT heard = history_report_at(&history, last_heard, &since);
    heard_row_samples = heard.order < 0 ? -1 : last_heard - since;
    return heard;
}

long long player_heard_row_samples() { return heard_row_samples; }
