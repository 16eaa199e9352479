// One song opened for a program, the one start-up step both programs share:
// the file's bytes, read once; the module decoded from them; its analysis;
// and the dump and analysis report as text, for the program to print when
// it chooses. The program opens its own player from the same bytes. Opening
// a song makes it the song of the run: the row clock starts again at its
// first position. Closing releases everything the session holds, so songs
// open and close one after another in one process, each as a fresh process
// would see it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "module/module.h"

struct SONG_SESSION {
    std::string path;                  // as given
    std::vector<unsigned char> bytes;  // the file as it is
    MODULE *module = nullptr;          // decoded from `bytes`; NULL when closed
    std::string printout;              // the dump, then the analysis report, when asked for
};

// What song_session_open writes into `printout`.
enum SESSION_PRINTOUT { SESSION_NO_PRINTOUT, SESSION_DUMP_AND_REPORT };

// Opens the module file `path` into `session` (closing what it held): reads
// its bytes, decodes the module, runs the analysis with `parts`, and makes
// it the run's song (current_module, the row clock back at its start).
// With SESSION_DUMP_AND_REPORT, `printout` holds what the live program
// prints for it: the dump, then the analysis report. False, with `reason`
// naming the file in one line and the session closed, when the file cannot
// be read or decoded.
bool song_session_open(SONG_SESSION *session, const char *path, PARTS_CHOICE parts, SESSION_PRINTOUT printout,
                       char *reason, size_t size);

// Releases the module and the bytes; the run has no song until the next
// open. Safe on a closed session.
void song_session_close(SONG_SESSION *session);
