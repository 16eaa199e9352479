// The IT reader's patterns: read as stored, then unpacked into the record.
#pragma once
#include <vector>

struct MODULE;
struct MODULE_INPUT;

enum { IT_NOTES = 120 };  // the notes a cell or keyboard can name: C-0 .. B-9

// A pattern as stored: its rows and packed bytes.
struct IT_STORED_PATTERN {
    int rows;
    std::vector<unsigned char> data;
};

// Pattern `p` at byte `offset` of the file into `*out` (offset 0: none
// stored, an empty pattern of 64 rows). False (refused, with the reason)
// when its header or bytes lie outside the file or its rows are not 1 to
// the most a pattern can show.
bool read_it_pattern(MODULE_INPUT *in, int p, long offset, IT_STORED_PATTERN *out);

// Pattern `p`'s packed bytes, unpacked: into the record when `mod` is
// given, else only raising `*channels` to the highest channel written + 1.
// Where a row holds two events for one channel, the record shows the later.
// False (refused) when the packed data ends before the pattern's last row.
bool unpack_it_pattern(MODULE_INPUT *in, int p, const IT_STORED_PATTERN &stored, MODULE *mod, int *channels);
