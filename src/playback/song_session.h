// One song opened for a program, the one start-up step both programs share:
// the file's bytes, read once; the module decoded from them; its analysis
// (the module's cells stay as the file has them); the clock at the start of
// the song; and the dump and analysis report as text, for the program to
// print when it chooses. The program opens its own player from the same
// bytes. Each open makes a fresh record and closing releases all of it, so
// songs open and close one after another in one process, each as a fresh
// process would see it.
#pragma once
#include <cstddef>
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
    std::string printout;              // the dump, then the analysis report, when asked for
};

// What song_session_open writes into `printout`.
enum SESSION_PRINTOUT { SESSION_NO_PRINTOUT, SESSION_DUMP_AND_REPORT };

// Opens the module file `path`: reads its bytes, decodes the module, runs
// the analysis with `parts` and sets the clock at the start of the song.
// With SESSION_DUMP_AND_REPORT, `printout` holds what the live program
// prints for it: the dump, then the analysis report. NULL, with `reason`
// naming the file in one line, when the file cannot be read or decoded.
SONG_SESSION *song_session_open(const char *path, PARTS_CHOICE parts, SESSION_PRINTOUT printout, char *reason,
                                size_t size);

// Releases the session and all it holds; NULL is fine.
void song_session_close(SONG_SESSION *session);
