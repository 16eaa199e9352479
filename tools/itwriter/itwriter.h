// Writes small IT modules from a description in code, for the tests: the
// header, order list, optional instruments with their note-sample keyboards,
// samples of 8- or 16-bit data, raw (signed or unsigned) or in the IT 2.14
// and 2.15 compressed forms, and packed patterns of any row count, packed
// with the per-channel memory of the last mask and values.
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
    std::vector<unsigned char> packed;  // written instead of the packed cells when not empty
    explicit ITW_PATTERN(int rows = 64) : rows(rows), cells((size_t)rows * ITW_CHANNELS) {}
    ITW_CELL &at(int row, int channel) { return cells[(size_t)row * ITW_CHANNELS + channel]; }
    const ITW_CELL &at(int row, int channel) const { return cells[(size_t)row * ITW_CHANNELS + channel]; }
};

// How a sample's frames are stored.
enum ITW_PACKING { ITW_RAW, ITW_IT214, ITW_IT215 };

struct ITW_SAMPLE {
    std::string name;             // up to 26 bytes
    std::vector<int8_t> data;     // 8-bit frames
    std::vector<int16_t> data16;  // when not empty: 16-bit frames, written instead of `data`
    int volume = 64;
    int c5speed = 8363;           // frames a second at C-5
    bool loop = true;             // loops over [loop_start, loop_end)
    int loop_start = 0;           // in frames
    int loop_end = -1;            // in frames; -1: the last frame
    bool ping_pong = false;
    bool sustain_loop = false;    // the loop is a sustain loop (held while the key is down)
    bool is_unsigned = false;     // raw frames stored offset by half their range
    ITW_PACKING packing = ITW_RAW;
};

// What an instrument plays for each note 0-119: the note and the sample
// number (1-based, 0 for none).
struct ITW_KEYBOARD {
    unsigned char note[120];
    unsigned char sample[120];
};

// Every note played as itself on sample `sample`.
ITW_KEYBOARD itw_keyboard(int sample);

struct ITW_MODULE {
    std::string title;                 // up to 26 bytes
    std::vector<unsigned char> order;  // as stored, 254 and 255 markers included
    std::vector<std::string> instruments;  // names; when any, the "use instruments" flag is set and
                                           // instrument i plays sample i (or sample 1) ...
    std::vector<ITW_KEYBOARD> keyboards;   // ... unless keyboards[i] is given
    bool old_instruments = false;          // instruments in the format before 2.00 (cmwt 0x100); else
                                           // the file is of version 2.14, or 2.15 when a sample is ITW_IT215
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

// `frames` (8-bit frames are -128..127) in the IT 2.14 compressed form
// (2.15 with `twice_delta`): blocks of a byte count and a bit stream.
std::vector<unsigned char> itw_compress(const std::vector<int> &frames, bool sixteen_bit, bool twice_delta);

// The bytes of the module file.
std::vector<unsigned char> itw_build(const ITW_MODULE &m);
