// What the format readers share: where a refusal's reason goes, checked reads
// from the module file, little-endian fields, and the steps that lay out the
// record's patterns. Only the files of src/module include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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

// A header's speed and tempo as the player is to start the song. DUMB puts
// speed 6 in place of a speed 0, and divides by a tempo 0 (SIGFPE in its
// run-through). Neither is a value the trackers can set; speed 6 and tempo
// 125 are what FastTracker 2, Scream Tracker 3 and Impulse Tracker start a
// new song at, and what the record and the bytes handed to the player both
// carry in place of a 0.
const unsigned DEFAULT_SPEED = 6, DEFAULT_TEMPO = 125;
inline unsigned speed_or_default(unsigned speed) { return speed ? speed : DEFAULT_SPEED; }
inline unsigned tempo_or_default(unsigned tempo) { return tempo ? tempo : DEFAULT_TEMPO; }

// Rewrites a MOD file's bytes into a form the player places (see
// module_player_image); leaves any other file as it is.
void mod_player_image(std::vector<unsigned char> *bytes);

// Rewrites an XM file's bytes so that the player reports every row of every
// pattern it plays: patterns stored without cells, and patterns the order
// list names but the file lacks, become patterns of empty rows.
void xm_player_image(std::vector<unsigned char> *bytes);

// An S3M's or IT's bytes with a header speed or tempo of 0 mended (see
// speed_or_default); any other file as it is.
void s3m_player_image(std::vector<unsigned char> *bytes);
void it_player_image(std::vector<unsigned char> *bytes);
