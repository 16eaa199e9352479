// Start-up checks that need no window: the datafile's path and its layout.
#pragma once
#include <allegro.h>

// bufa = argv0 with its file name replaced by "sivrel2.dat", cut to 255 characters.
void datafile_path(char *bufa, int size, const char *argv0);

// Checks the object list: at least 14 objects, bitmaps at 0-9 and 13, the
// palette at 10. Returns NULL when it fits, else a message naming `path` and the
// object (in a static buffer).
const char *check_datafile(const DATAFILE *d, const char *path);

// True when the file at `path` is an Allegro datafile whose every announced
// property and object is there in full. Allegro's load_datafile does not check
// this and crashes on a file cut short; false for such a file, a missing one,
// or anything else.
bool datafile_is_whole(const char *path);
