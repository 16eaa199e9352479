// One song opened for a program, the one start-up step both programs share:
// the file's bytes, read once; the module decoded from them; its analysis
// (the module's cells stay as the file has them); and the clock at the start
// of the song. The program opens its own player from the same bytes, and
// prints the dump and the analysis report when it chooses. Each open makes a fresh record and closing releases all of it, so
// songs open and close one after another in one process, each as a fresh
// process would see it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/song_analysis.h"
#include "module/module.h"
#include "playback/clock.h"

struct SONG_SESSION {
    std::string path;                  // as given
    std::vector<unsigned char> bytes;  // the file as it is
    MODULE *module = nullptr;          // decoded from `bytes`
    SONG_ANALYSIS analysis;            // of `module`
    CLOCKED_SONG clocked;              // the clock and position; its module and analysis are this record's
};

// Opens the module file `path`: reads its bytes, decodes the module, runs
// the analysis with `parts` and sets the clock at the start of the song.
// NULL, with `reason` naming the file in one line, when the file cannot be
// read or decoded.
SONG_SESSION *song_session_open(const char *path, PARTS_CHOICE parts, char *reason, size_t size);

// The same in two steps, so that a program can do other work beside the
// analysis: the bytes read and the module decoded, with no analysis yet (NULL,
// with `reason`, as above), then the analysis with `parts` and the clock at
// the start of the song.
SONG_SESSION *song_session_read(const char *path, char *reason, size_t size);
void song_session_analyse(SONG_SESSION *session, PARTS_CHOICE parts);

// Writes what the live program prints for the song on `out`: the module
// dump, then the analysis report headed by the path.
void song_session_print(const SONG_SESSION *session, FILE *out);

// Releases the session and all it holds; NULL is fine.
void song_session_close(SONG_SESSION *session);
