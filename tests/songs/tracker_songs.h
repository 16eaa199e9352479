// S3M and IT songs for the tests that hold the picture against the music:
// order lists with skip and end markers, speed and tempo changes, breaks
// into a row, and (in IT) patterns of their own lengths with a pattern loop
// (SBx) and pattern delays (SEx).
#pragma once
#include <string>
#include <vector>

struct WRITTEN_SONG {
    const char *name;  // the file name, with the format's ending
    std::vector<unsigned char> bytes;
};

// Every song of the table, in a fixed order.
std::vector<WRITTEN_SONG> tracker_songs();

// Writes every song of the table into the working directory; false (errno
// set) when one cannot be written.
bool write_tracker_songs();
