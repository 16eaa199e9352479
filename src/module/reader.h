// What the format readers share: where a refusal's reason goes, checked reads
// from the module file, little-endian fields, and the steps that lay out the
// record's patterns. Only the files of src/module include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/it_samples.h"
#include "module/module.h"

// The file being read and where a refusal's reason goes (the caller's buffer).
struct MODULE_INPUT {
    FILE *file;
    const char *name;  // the file's name, as reasons show it
    long size;         // bytes in the file
    char *reason;
    size_t reason_size;
};

// Writes why the module is refused (one line, naming nothing: the format
// says "Module file NAME ..." itself); returns false for the caller to pass on.
bool refuse(const MODULE_INPUT *in, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Reads `bytes` bytes at `offset` into `out`. False, with a reason naming
// `what` ("the header", "pattern 3"), when the file ends first or the read fails.
bool read_at(const MODULE_INPUT *in, long offset, void *out, size_t bytes, const char *what);

inline unsigned le16(const unsigned char *b) { return b[0] | b[1] << 8; }
inline uint32_t le32(const unsigned char *b) { return le16(b) | (uint32_t)le16(b + 2) << 16; }
inline unsigned be16(const unsigned char *b) { return b[0] << 8 | b[1]; }
inline void put_le16(unsigned char *b, unsigned value)
{
    b[0] = (unsigned char)(value & 0xFF);
    b[1] = (unsigned char)(value >> 8 & 0xFF);
}
inline void put_le32(unsigned char *b, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        b[i] = (unsigned char)(value >> 8 * i);
}

// One fact of a header for the dump: "Key: value".
inline std::string header_line(const char *key, long value) { return std::string(key) + ": " + std::to_string(value); }

// A text field of `bytes` bytes as stored, cut after its last non-zero byte.
std::string field_text(const unsigned char *field, size_t bytes);

// Lays out the record's patterns: one per entry of `rows` (each 1 to
// MODULE_MOST_ROWS), every cell empty. Needs mod->channels set.
void layout_patterns(MODULE *mod, const std::vector<int> &rows);

// Pattern `number`'s row (channels cells) to fill; the pattern must exist.
CELL *row_to_fill(MODULE *mod, int number, int row);

// The empty cell every reader starts from.
CELL empty_cell();

// The readers, each called with the file at offset 0 and a fresh record.
bool read_mod(MODULE_INPUT *in, MODULE *mod);
bool read_xm(MODULE_INPUT *in, MODULE *mod);
bool read_s3m(MODULE_INPUT *in, MODULE *mod);
bool read_it(MODULE_INPUT *in, MODULE *mod);

// A header's speed and tempo as the song starts. Neither 0 is a value the
// trackers can set; speed 6 and tempo 125 are what FastTracker 2, Scream
// Tracker 3 and Impulse Tracker start a new song at, and what the record
// carries in place of a 0, so the clock, the dump and the analysis never
// divide by it.
const unsigned DEFAULT_SPEED = 6, DEFAULT_TEMPO = 125;
inline unsigned speed_or_default(unsigned speed) { return speed ? speed : DEFAULT_SPEED; }
inline unsigned tempo_or_default(unsigned tempo) { return tempo ? tempo : DEFAULT_TEMPO; }

// An S3M or IT sample's rate at the middle C as the song plays it. The
// trackers play a rate of 0 as 8363, the rate of a new sample, and set none
// past 9,999,999 (Impulse Tracker's highest, past Scream Tracker's): the
// record carries those in place of the rate stored, so that the analysis
// measures no pitch from a rate of 0 or one out of all range.
const uint32_t DEFAULT_MIDDLE_C_RATE = 8363, MOST_MIDDLE_C_RATE = 9999999;
inline uint32_t middle_c_rate_played(uint32_t stored)
{
    return stored == 0 ? DEFAULT_MIDDLE_C_RATE : stored > MOST_MIDDLE_C_RATE ? MOST_MIDDLE_C_RATE : stored;
}

// Rewrites a MOD file's bytes into a form DUMB's MOD reader places (see
// module_player_bytes); leaves any other file as it is.
void mod_player_image(std::vector<unsigned char> *bytes);

// How a sample's frames are stored, in the formats that store them plainly.
struct PCM_LAYOUT {
    bool sixteen_bit;  // little-endian 16-bit frames, else bytes
    bool is_unsigned;  // centred on 128 (32768), else two's complement
    bool delta;        // each frame stored as its difference to the one before
};

// Bytes one frame takes in `layout`.
inline unsigned pcm_frame_bytes(PCM_LAYOUT layout) { return layout.sixteen_bit ? 2 : 1; }

// `frames` frames of `layout` from `bytes` as signed 16-bit frames (8-bit
// frames scaled by 256), into `out`.
void decode_pcm(const unsigned char *bytes, size_t frames, PCM_LAYOUT layout, std::vector<int16_t> *out);

// Reads `frames` frames of `layout` at `offset` into `s`. A sample the file
// does not hold whole is marked unreadable and keeps no frames; it never
// refuses the module. False only when it is unreadable.
bool load_pcm_sample(MODULE_INPUT *in, long offset, uint64_t frames, PCM_LAYOUT layout, SAMPLE_SOUND *s);

// Reads `bytes` bytes at `offset` without writing a reason: for sample data,
// which never refuses the module. False when the file does not hold them.
bool read_sample_bytes(MODULE_INPUT *in, long offset, uint64_t bytes, std::vector<unsigned char> *out);

// Sets the loop [start, end) of `s`, cut to its frames; no loop when nothing is left of it.
void set_sample_loop(SAMPLE_SOUND *s, uint64_t start, uint64_t end);

// A default volume as stored, held to 0-64.
inline int sample_volume(unsigned stored) { return stored > 64 ? 64 : (int)stored; }

// Marks `s` as holding data the file cannot give.
void mark_unreadable(SAMPLE_SOUND *s);

// Bytes the compressed blocks of a sample of `frames` frames take from
// `offset`, walking their byte counts; false when a block's count or bytes
// lie outside the file.
bool it_compressed_span(MODULE_INPUT *in, long offset, uint64_t frames, bool sixteen_bit, uint64_t *bytes);
