// The two libraries behind SONG, each in its own edge file. Only song.cpp
// calls these.
#pragma once
#include <cstdint>
#include <vector>

#include "playback/song.h"

struct DUMB_SONG;
DUMB_SONG *dumb_song_open(const MODULE *mod, const std::vector<unsigned char> &image, int sample_rate, int channels);
long dumb_song_render(DUMB_SONG *s, int16_t *out, long frames);  // frames given; stops short when it has stopped
PLAYER_REPORT dumb_song_report(const DUMB_SONG *s);
double dumb_song_seconds(const DUMB_SONG *s);
bool dumb_song_seek_order(DUMB_SONG *s, int order);
bool dumb_song_take_loop(DUMB_SONG *s);  // true once for each time the song started over since the last call
void dumb_song_close(DUMB_SONG *s);
void dumb_song_exit();

struct OPENMPT_SONG;
OPENMPT_SONG *openmpt_song_open(const std::vector<unsigned char> &file, int sample_rate, int channels, char *reason,
                                size_t size);
long openmpt_song_render(OPENMPT_SONG *s, int16_t *out, long frames);
PLAYER_REPORT openmpt_song_report(const OPENMPT_SONG *s);
double openmpt_song_seconds(const OPENMPT_SONG *s);
bool openmpt_song_seek_order(OPENMPT_SONG *s, int order);
bool openmpt_song_past_end(const OPENMPT_SONG *s);  // its position has reached the song's length
void openmpt_song_close(OPENMPT_SONG *s);
