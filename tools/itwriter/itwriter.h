// Writes small IT modules from a description in code, for the tests: the
// header, order list, optional instruments, samples with short looping
// uncompressed 8-bit data (so the player makes sound) and packed patterns of
// any row count, packed with the per-channel memory of the last mask and values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One cell as the file stores it.
struct ITW_CELL {
    int note = -1;       // -1 none; 0-119 C-0 .. B-9, 255 note-off, 254 note-cut, others note-fade
    int instrument = 0;  // 0 none
    int volume = -1;     // -1 none, else the volume column's byte (0-212)
    int effect = 0;      // 1 = A .. 26 = Z, 0 none
    int param = 0;
};

enum { ITW_CHANNELS = 64 };

struct ITW_PATTERN {
    int rows = 64;
    std::vector<ITW_CELL> cells;  // rows x ITW_CHANNELS
    bool stored = true;           // false: offset 0, the player's empty 64-row pattern
    explicit ITW_PATTERN(int rows = 64) : rows(rows), cells((size_t)rows * ITW_CHANNELS) {}
    ITW_CELL &at(int row, int channel) { return cells[(size_t)row * ITW_CHANNELS + channel]; }
    const ITW_CELL &at(int row, int channel) const { return cells[(size_t)row * ITW_CHANNELS + channel]; }
};

struct ITW_SAMPLE {
    std::string name;          // up to 26 bytes
    std::vector<int8_t> data;  // signed, looping over all of it
};

struct ITW_MODULE {
    std::string title;                 // up to 26 bytes
    std::vector<unsigned char> order;  // as stored, 254 and 255 markers included
    std::vector<std::string> instruments;  // names; when any, the "use instruments" flag is set and
                                           // instrument i plays sample i (or sample 1)
    std::vector<ITW_SAMPLE> samples;
    std::vector<ITW_PATTERN> patterns;
    int speed = 6, tempo = 125;
};

// The note number of a name such as "C-5" or "A#9".
int itw_note(const char *name);

// Shorthand for a cell with a note.
ITW_CELL itw_cell(const char *name, int instrument, int volume = -1, int effect = 0, int param = 0);

// A pattern's packed bytes.
std::vector<unsigned char> itw_pack(const ITW_PATTERN &p);

// The bytes of the module file.
std::vector<unsigned char> itw_build(const ITW_MODULE &m);
