// Writes 31-sample MOD modules of 1 to 32 channels from a description in
// code. Used by the build (the demo module) and by the tests (every module
// fixture).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MW_SAMPLE {
    std::string name;            // up to 22 bytes are written
    std::vector<int8_t> data;    // waveform; an odd length is padded with a zero byte
    int volume = 64;             // 0-64
    int finetune = 0;            // 0-15: the stored nibble, 8-15 for -8..-1 eighths of a semitone
    int loop_start = 0;          // in bytes (even)
    int loop_length = 0;         // in bytes; 0 or 2 means no loop
};

struct MW_CELL {
    int period = 0;  // Amiga period, 0 for no note (see mw_period)
    int sample = 0;  // 0-255: the high nibble goes into byte 0, the low into byte 2
    int effect = 0;  // 0-15
    int param = 0;   // 0-255
};

enum { MW_MOST_CHANNELS = 32 };

struct MW_PATTERN {
    MW_CELL cell[64][MW_MOST_CHANNELS];  // [row][channel]; channels past MW_MODULE::channels are not written
};

struct MW_MODULE {
    std::string title;                 // up to 20 bytes are written
    MW_SAMPLE samples[31];             // slot 0 is sample number 1
    std::vector<unsigned char> order;  // song positions; more than 128 are cut to 128
    int song_length = -1;              // byte written as the song length; -1: order.size()
    int restart = 127;                 // the byte after the song length
    std::vector<MW_PATTERN> patterns;  // written in full, whatever the order list uses
    std::string tag = "M.K.";          // four bytes; "FLT8" writes each pattern as two four-channel
                                       // halves and numbers it by its first half in the order list
    int channels = 4;                  // written a row, 1 to MW_MOST_CHANNELS
    bool write_samples = true;         // false: stop after the patterns
};

// Period of note 0-11 in octave 0-4 from the same table the reader uses;
// mw_period("C-2") also takes a tracker-style name ("C#1", "A-3").
int mw_period(int note, int oct);
int mw_period(const char *name);

// Shorthand for a cell.
MW_CELL mw_cell(const char *name, int sample, int effect = 0, int param = 0);

// The bytes of the module file.
std::vector<unsigned char> mw_build(const MW_MODULE &m);

// Writes mw_build(m) to `path`; false (with errno set) when it cannot.
bool mw_write(const char *path, const MW_MODULE &m);

// Signed 16-bit frames as the 8-bit data a MOD stores (their high bytes).
std::vector<int8_t> mw_8bit(const std::vector<int16_t> &frames);

// Writes raw bytes to `path`; false when it cannot.
bool mw_write_bytes(const char *path, const std::vector<unsigned char> &bytes);
