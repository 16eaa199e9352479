// The song the live program plays: its session (the file's bytes, the
// module, the analysis and the clock), its scene, and its print-out (the dump
// and the analysis), due once its first frame is on the screen. Each song
// opened gets fresh records; closing one releases them all.
#pragma once
#include <cstddef>
#include <cstdio>

#include "analysis/analysis.h"
#include "playback/player.h"
#include "playback/song_session.h"
#include "scene/scene.h"

struct LIVE_SONG {
    SONG_SESSION *session = nullptr;  // NULL: no song
    SCENE_STATE *scene = nullptr;
    bool printout_due = false;
};

// Opens the module file `path` into `song`, which holds none, and into
// `player`: the session with the parts as `parts` says, a fresh scene, the
// player from the file's bytes. False, with `reason` naming the file in one
// line and nothing kept, when the file cannot be read or decoded or no
// player can play it; nothing is printed then.
bool live_song_open(LIVE_SONG *song, PLAYER *player, const char *path, PARTS_CHOICE parts, char *reason,
                    size_t size);

// Writes the song's print-out on `out` and flushes it, once: nothing when it
// was written already or there is no song.
void live_song_print(LIVE_SONG *song, FILE *out);

// Closes `player` and releases everything `song` holds; safe on an empty one.
void live_song_close(LIVE_SONG *song, PLAYER *player);
