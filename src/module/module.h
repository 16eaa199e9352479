// The decoded module: one MODULE record per run, plus the note tables.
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
    MOD_PATTERN_BYTES = 1024,  // 64 rows x 4 channels x 4 bytes
    NO_NOTE = 12               // `note` of a cell without a note; octave[12] is "--"
};

// One decoded pattern cell, six bytes.
struct CELL {
    unsigned char note;    // 0-11 (C..B), NO_NOTE when the cell has no note
    unsigned char oct;     // 0-4, 0 without a note
    unsigned char effect;  // 0-15
    unsigned char param;
    unsigned char sample;  // as stored: 0-255
    unsigned char len;     // note length in rows, written by analyze_mod
};

struct MODULE {
    unsigned char title[20];  // not zero-terminated when all 20 bytes are text
    unsigned char samples_data[MOD_SAMPLES][MOD_SAMPLE_HEADER];
    unsigned char n_order;
    unsigned char order[MOD_POSITIONS];
    unsigned char n_pattern;  // highest pattern number played, not a count
    CELL pattern[MOD_PATTERNS][MOD_ROWS][MOD_CHANNELS];
    unsigned char fix7f;
    unsigned char mk[4];
    // Reserved, always zero: the statistics live in the analysis globals.
    unsigned char pattern_flags[MOD_PATTERNS];
    uint32_t notecount[129][5];
    uint32_t pitchcount[4];
    uint32_t arpcount[4];
    uint32_t smpcount[4][32];
};

extern const int notes[MOD_NOTES];  // Amiga period per note number oct*12+note
extern const char octave[13][3];    // note names, "--" at NO_NOTE

extern MODULE *module;  // the module of this run, set at start-up
extern char modd[64];   // its file name, opened by both the reader and the player

// Why the last read_mod failed, naming the file; empty after a success.
extern char mod_error[512];

// Reads a 31-sample, 4-channel MOD. Returns a new zero-filled record (caller
// owns it, free()) or NULL when the file cannot be opened, ends before the last
// pattern the song needs, has a song length above 128 or plays a pattern above
// 127; mod_error then says what is wrong.
MODULE *read_mod(const char *filename);

// Same, from an open stream; `name` only appears in mod_error.
MODULE *read_mod_stream(FILE *f, const char *name);

// Decodes one 4-byte note entry into a cell (len untouched).
void decode_entry(const unsigned char b[4], CELL *cell);

// Writes the module dump to standard output.
void print_mod(const MODULE *mod);
