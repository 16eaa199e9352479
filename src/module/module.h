// The decoded module: one MODULE record per run, plus the note tables. The
// reader (read_mod.cpp) writes the record; the analysis fills in note lengths;
// everything after that only reads it.
#pragma once
#include <cstdint>
#include <cstdio>

enum {
    MOD_SAMPLES = 31,
    MOD_SAMPLE_HEADER = 30,
    MOD_POSITIONS = 128,
    MOD_PATTERNS = 128,
    MOD_ROWS = 64,
    MOD_CHANNELS = 4,
    MOD_NOTES = 60,
    MOD_HEADER_BYTES = 1084,   // title, samples, song length, order list, tag
    MOD_TITLE_BYTES = 20,      // the header's fields, by offset:
    MOD_SAMPLE_HEADERS_AT = 20,
    MOD_SONG_LENGTH_AT = 950,
    MOD_RESTART_AT = 951,
    MOD_ORDER_AT = 952,
    MOD_TAG_AT = 1080,
    MOD_PATTERN_BYTES = 1024,  // 64 rows x 4 channels x 4 bytes
    NO_NOTE = 12               // `note` of a cell without a note; note_names[12] is "--"
};

// One decoded pattern cell, six bytes.
struct CELL {
    unsigned char note;    // 0-11 (C..B), NO_NOTE when the cell has no note
    unsigned char octave;  // 0-4, 0 without a note
    unsigned char effect;  // 0-15
    unsigned char param;
    unsigned char sample;  // as stored: 0-255
    unsigned char length;  // rows to the channel's next note, written by the analysis
};

struct MODULE {
    unsigned char title[20];  // not zero-terminated when all 20 bytes are text
    unsigned char sample_headers[MOD_SAMPLES][MOD_SAMPLE_HEADER];
    unsigned char song_length;                 // positions in the order list that play
    unsigned char order[MOD_POSITIONS];        // pattern number per song position
    unsigned char last_pattern;                // highest pattern number played, not a count
    CELL pattern[MOD_PATTERNS][MOD_ROWS][MOD_CHANNELS];
    unsigned char restart_byte;                // byte 951, kept as read
    unsigned char format_tag[4];               // "M.K." and its kin
};

extern const int note_periods[MOD_NOTES];  // Amiga period per note number octave*12+note
extern const char note_names[13][3];       // "C".."B", "--" at NO_NOTE

enum { CELL_TEXT_BYTES = 16 };  // room for any cell's text and its terminator

// One cell as the dump and the status line show it: note, octave, sample,
// effect and parameter, e.g. " C-2  1 0 0", "D#-1 12 C40" or "---0  0 0 0".
// A note number past the table shows as "--".
void module_format_cell(char out[CELL_TEXT_BYTES], const CELL *c);

// The module of this run: set once by start-up, read by the clock and the scene.
extern MODULE *current_module;

// Reads a 31-sample, 4-channel MOD. Returns a new zero-filled record (caller
// owns it, free()) or NULL when the file cannot be opened, its format tag
// announces another channel count ("8CHN", "FLT8", "10CH", ...), it ends before
// the last pattern the song needs, has a song length above 128 or plays a
// pattern above 127; `reason` (`size` bytes) then says what is wrong, naming
// the file, in one line without a line end.
MODULE *module_read(const char *filename, char *reason, size_t size);

// Same, from an open stream; `name` only appears in the reason.
MODULE *module_read_stream(FILE *f, const char *name, char *reason, size_t size);

// Decodes one 4-byte note entry into a cell (length untouched).
void module_decode_entry(const unsigned char b[4], CELL *cell);

// Writes the module dump to standard output.
void module_print_dump(const MODULE *mod);
