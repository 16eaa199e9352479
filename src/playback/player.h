// The live player: the song (song.h) rendered into an Allegro audio stream,
// or, without a sound device, rendered by the wall clock and heard by no one,
// so that positions move at the song's own pace either way. Everything it
// holds is in the PLAYER record: songs open and close one after another in
// one process, each starting clean. The frame loop sees only what it reports.
#pragma once
#include <cstddef>
#include <vector>

#include "module/module.h"
#include "playback/heard.h"
#include "playback/song.h"

struct AUDIOSTREAM;  // Allegro's

// Microseconds on a clock that never goes back.
typedef long long (*PLAYER_CLOCK)();

struct PLAYER {
    SONG *song;
    AUDIOSTREAM *stream;  // NULL when playing without sound
    bool playing;         // started, and not closed
    bool paused;
    PLAYER_CLOCK now;     // the wall clock; a test may put its own in before player_start
    long long last_heard;          // the sample heard at the last poll; below 0 before the song
    long long heard_row_samples;   // of the row last reported, heard so far; -1 without a report
    int silent_buffers;            // stream buffers in a row the song rendered nothing into
    long long in_device;           // samples the sound device holds past the stream's voice
    long long fragment;            // the driver's mixing fragment, in samples
    int voice_position_seen;       // the voice's play position at the last poll
    long long voice_moved_at;      // when it moved there, at the latest
    long long last_poll_at;        // the poll before, on the player's clock; -1 for none
    VOICE_MOVES voice_moves;
    long long started_at;          // without sound: when sample 0 was heard, moved on by each pause
    long long paused_at;
    REPORT_HISTORY history;
};

// An empty record, as player_close leaves it.
PLAYER player_none();

// Opens the module file `filename`, which `mod` was read from, into `player`
// (closing what it held). False, with `reason` naming the file, when no
// player can play it.
bool player_open(PLAYER *player, const MODULE *mod, const char *filename, char *reason, size_t size);

// The same from the bytes of the file `mod` was read from, as they are;
// `filename` only names it in the reason.
bool player_open_bytes(PLAYER *player, const MODULE *mod, const std::vector<unsigned char> &file,
                       const char *filename, char *reason, size_t size);

// Starts the song from its beginning: into an audio stream when
// `with_sound` (Allegro's sound installed with a device), else silently by
// the wall clock, as it does too when the stream cannot be made.
void player_start(PLAYER *player, bool with_sound);

// Tops up the stream when it has room for another buffer (without sound:
// renders up to the wall clock), then reports the player as it was at the
// sample being heard now: the no-player values until the song is heard,
// without a song, or once its renderer has stopped.
PLAYER_REPORT player_poll(PLAYER *player);

// Samples of the row player_poll last reported that have been heard, counted
// from where the player was first seen in that row; -1 without a report.
long long player_heard_row_samples(const PLAYER *player);

// The sample (at LIVE_SAMPLE_RATE) heard at the last poll, counted from the
// start of the song; below 0 before any is heard.
long long player_heard_sample(const PLAYER *player);

// Pauses the sound; the heard position holds until player_resume.
void player_pause(PLAYER *player);
void player_resume(PLAYER *player);

// Goes on from the first row of song position `order`, heard once what the
// stream holds has played. False, with nothing changed, for an order outside
// the song or without one.
bool player_seek_order(PLAYER *player, int order);

// True from the sample heard at which the song first started over (or its
// renderer stopped): the song has been heard once through. It stays true.
bool player_song_ended(const PLAYER *player);

// Stops the sound and releases the song; safe on an empty record.
void player_close(PLAYER *player);
