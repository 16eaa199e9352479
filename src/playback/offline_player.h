// The module rendered offline, from the start of the song at volume 1.0, as
// fast as the processor allows, for the sound track of a video: stereo as
// its player pans the channels, VIDEO_SOUND_CHANNELS samples a sample frame
// (left, right) at VIDEO_SAMPLE_RATE. Played by whichever library plays the
// song (song.h).
#pragma once
#include <vector>
#include <cstddef>
#include <cstdint>

#include "playback/song.h"
#include "playback/sound_format.h"

// The song that makes the sound, and a second copy of it run ahead to find
// the stretches in which the position changes; the first then steps through
// those one sample frame at a time. Both players move to the next row only
// when the sample frame after the row's last is asked for, so both see a
// change at the same sample frame however their calls are cut.
struct OFFLINE_PLAYER {
    SONG *song;
    SONG *probe;
    long probe_lead;  // sample frames `probe` has rendered beyond `song`
};

// Opens the module file `filename`, which `mod` was read from, into `player`
// (closing what it held) and starts from the start of the song. False, with
// `reason` naming the file, when no player can play it.
bool offline_player_open(OFFLINE_PLAYER *player, const MODULE *mod, const char *filename, char *reason,
                         size_t size);

// The same from the bytes of the file `mod` was read from, as they are;
// `filename` only names it in the reason.
bool offline_player_open_bytes(OFFLINE_PLAYER *player, const MODULE *mod, const std::vector<unsigned char> &file,
                               const char *filename, char *reason, size_t size);

// Seconds the song lasts once through, as its player measures it; 0 when it
// could not tell.
double offline_player_song_seconds(const OFFLINE_PLAYER *player);

// Renders the next `frames` sample frames (signed 16 bits, interleaved left
// and right: VIDEO_SOUND_CHANNELS x `frames` samples) into `out`. Past the end
// of the song the player plays it again; should it stop, the rest is silence.
void offline_player_render(OFFLINE_PLAYER *player, int16_t *out, long frames);

// Like offline_player_render, but stops right after the sample frame at which
// the player's position (order and row) changes, so that the caller learns
// where each row starts to the sample frame. Returns the sample frames
// rendered: `frames`, or fewer when the position changed.
long offline_player_render_to_row_change(OFFLINE_PLAYER *player, int16_t *out, long frames);

// The player's tempo, speed, order and row after the sample frames rendered
// so far, as the live player reports them.
PLAYER_REPORT offline_player_report(const OFFLINE_PLAYER *player);

// Releases what `player` holds and leaves it empty; safe on an empty one.
void offline_player_close(OFFLINE_PLAYER *player);
