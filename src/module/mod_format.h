// The MOD file as it is laid out: header offsets, the pattern entry and the
// Amiga period table. Shared by the MOD reader and the tool that writes MODs.
#pragma once

enum {
    MOD_SAMPLES = 31,
    MOD_SAMPLE_HEADER = 30,     // name, length, finetune, volume, loop start and length
    MOD_SAMPLE_NAME_BYTES = 22,
    MOD_POSITIONS = 128,
    MOD_PATTERNS = 128,         // pattern numbers 0-127
    MOD_ROWS = 64,
    MOD_MOST_CHANNELS = 32,
    MOD_ENTRY_BYTES = 4,        // one channel of one row
    MOD_NOTES = 60,             // octaves 0-4
    MOD_HEADER_BYTES = 1084,    // title, samples, song length, order list, tag
    MOD_TITLE_BYTES = 20,       // the header's fields, by offset:
    MOD_SAMPLE_HEADERS_AT = 20,
    MOD_SONG_LENGTH_AT = 950,
    MOD_RESTART_AT = 951,
    MOD_ORDER_AT = 952,
    MOD_TAG_AT = 1080,
    MOD_SAMPLE_LENGTH_AT = 22,  // in a sample header: big-endian words, then bytes
    MOD_SAMPLE_FINETUNE_AT = 24,  // low nibble, signed: eighths of a semitone
    MOD_SAMPLE_VOLUME_AT = 25,
    MOD_SAMPLE_LOOP_START_AT = 26,
    MOD_SAMPLE_LOOP_LENGTH_AT = 28,
    MOD_MIDDLE_C = 24             // note number of period 428 (C-2): the Amiga's middle C
};

// The Amiga's PAL clock, Hz: a note of period p plays 7093789.2 / (2 p) frames a second.
constexpr double MOD_PAL_CLOCK = 7093789.2;

// Amiga period per note number octave * 12 + note, octaves 0 to 4.
extern const int note_periods[MOD_NOTES];
