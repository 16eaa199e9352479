// Writes XM modules (version 1.04) from a description in code, for the tests,
// the fuzzer's seeds and the benchmarks. Each instrument can carry a short
// looping sample, so that the player has something to sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XW_CELL {
    int note = 0;        // 0 none, 1-96 C-0 to B-7, 97 key off
    int instrument = 0;  // 0 none, 1-128
    int volume = 0;      // the volume column byte, 0 for an empty column
    int effect = 0;      // 0-35
    int param = 0;
};

struct XW_PATTERN {
    int rows = 64;                // written as the pattern's row count
    int channels = 0;             // cells per row in `cells`
    std::vector<XW_CELL> cells;   // rows x channels, row by row
    int header_length = 9;        // the pattern header's declared length
    int packed_size = -1;         // declared size of the packed data; -1: the size written;
                                  // 0 without `packed`: no cells written, only the row count
    std::vector<unsigned char> packed;  // written instead of the packed cells when not empty

    XW_CELL &at(int row, int channel) { return cells[(size_t)row * channels + channel]; }
};

struct XW_SAMPLE {
    std::string name;            // up to 22 bytes are written
    std::vector<int8_t> data;    // 8-bit waveform, written as deltas
    std::vector<int16_t> data16; // when not empty: a 16-bit waveform, written as deltas instead of `data`
    int loop_start = 0;          // in frames
    int loop_length = 0;         // in frames; 0 for no loop
    bool ping_pong = false;      // the loop's type: forward, or back and forth
    int volume = 64;
    int relative_note = 0;       // semitones, -128..127
    int finetune = 0;            // 1/128 semitone, -128..127
    int declared_length = -1;    // length field in bytes; -1: the data's
    bool adpcm = false;          // `data` stored in ModPlug's 4-bit ADPCM (see xw_adpcm); with `data16`,
                                 // only the header's mark is written
};

struct XW_INSTRUMENT {
    std::string name;                // up to 22 bytes are written
    std::vector<XW_SAMPLE> samples;
    std::vector<int> keyboard;       // per note 0-95 (C-0 .. B-7), the sample in `samples` it plays;
                                     // notes past its end play the first
    int header_size = -1;            // declared; -1: 263 with samples, 29 without
    int sample_header_size = 40;
    int declared_samples = -1;       // sample count field; -1: samples.size()
};

struct XW_MODULE {
    std::string title;             // up to 20 bytes are written
    std::string tracker = "xmwriter";
    int version = 0x0104;
    int header_size = 276;
    int channels = 4;              // written into the header; 1-64 are written a row
    std::vector<unsigned char> order;  // written up to 256 entries
    int song_length = -1;          // -1: order.size()
    int restart = 0;
    bool linear = true;            // frequency table flag
    int speed = 6, tempo = 125;
    std::vector<XW_PATTERN> patterns;
    int declared_patterns = -1;    // pattern count field; -1: patterns.size()
    std::vector<XW_INSTRUMENT> instruments;
    int declared_instruments = -1; // instrument count field; -1: instruments.size()
};

// An empty pattern of `rows` rows and `channels` channels.
XW_PATTERN xw_pattern(int rows, int channels);

// The note byte of a tracker-style name: "C-4" is 49, "===" a key off (97),
// "---" or anything else none (0).
int xw_note(const char *name);

// Shorthand for a cell: note name, instrument, volume column, effect, parameter.
XW_CELL xw_cell(const char *name, int instrument, int volume = 0, int effect = 0, int param = 0);

// An instrument with one looping tone of `period` bytes (256 bytes long).
XW_INSTRUMENT xw_tone(const char *name, int period);

// The table of deltas an ADPCM sample is written with, and `frames` as
// ADPCM stores them: that table, then a nibble a frame (the low nibble
// first), each the table entry to add to the frame before. The frames are
// approximated as the table allows; `decoded` (when given) receives what
// the stored nibbles decode to.
extern const int8_t xw_adpcm_table[16];
std::vector<unsigned char> xw_adpcm(const std::vector<int8_t> &frames, std::vector<int8_t> *decoded = nullptr);

// The bytes of the module file.
std::vector<unsigned char> xw_build(const XW_MODULE &m);

// Writes xw_build(m) to `path`; false (with errno set) when it cannot.
bool xw_write(const char *path, const XW_MODULE &m);
