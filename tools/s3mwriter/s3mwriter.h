// Writes small S3M modules from a description in code, for the tests: the
// header, order list, instruments with short looping 8-bit samples (so the
// player makes sound) or AdLib instruments, and 64-row packed patterns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One cell as the file stores it.
struct S3W_CELL {
    int note = 255;       // 255 none, 254 note-cut, else octave << 4 | note (see s3w_note)
    int instrument = 0;   // 0 none
    int volume = -1;      // -1: the volume column is not written
    int effect = 0;       // 1 = A .. 26 = Z, 0 none
    int param = 0;
    bool written() const { return note != 255 || instrument || volume >= 0 || effect || param; }
};

enum { S3W_ROWS = 64, S3W_SLOTS = 32 };

struct S3W_PATTERN {
    S3W_CELL cell[S3W_ROWS][S3W_SLOTS];  // [row][channel slot]
    bool stored = true;                   // false: parapointer 0, the player's empty pattern
};

struct S3W_SAMPLE {
    std::string name;             // up to 28 bytes
    std::vector<int8_t> data;     // 8-bit frames
    std::vector<int16_t> data16;  // when not empty: 16-bit frames, written instead of `data`
    int volume = 64;
    int c2spd = 8363;             // frames a second at C-4
    bool loop = true;             // loops over [loop_start, loop_end)
    int loop_start = 0;           // in frames
    int loop_end = -1;            // in frames; -1: the last frame
    bool stereo = false;          // stored as two channels: the frames, then the frames negated
    int adlib_type = 0;           // 2-7: an AdLib instrument of that type (melody, bass drum, snare, tom,
                                  // cymbal, hi-hat) with a plain organ tone's registers, and no data
};

struct S3W_MODULE {
    std::string title;                 // up to 28 bytes
    std::vector<unsigned char> order;  // as stored, 254 and 255 markers included
    std::vector<S3W_SAMPLE> samples;   // instrument 1 is samples[0]
    std::vector<S3W_PATTERN> patterns;
    unsigned char channel_settings[S3W_SLOTS];  // 0-15 an enabled PCM channel, 255 unused
    int speed = 6, tempo = 125;
    bool signed_samples = false;       // the header's sample format: signed, or unsigned as trackers write
    S3W_MODULE();
    // Slots 0 .. n-1 enabled (alternately left and right), the rest unused.
    void enable_channels(int n);
};

// The stored note byte of a name such as "C-4" or "A#5".
int s3w_note(const char *name);

// Shorthand for a cell with a note.
S3W_CELL s3w_cell(const char *name, int instrument, int volume = -1, int effect = 0, int param = 0);

// The bytes of the module file.
std::vector<unsigned char> s3w_build(const S3W_MODULE &m);
