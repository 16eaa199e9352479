// The decoded module: one MODULE record per song opened, whatever the file's
// format. A reader (read_*.cpp, one per format) fills it; everything after
// that only reads it, through the accessors below, and never asks which
// format the file was. The analysis keeps what it works out of the cells
// (each note's length and heard note) in a copy of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum {
    MODULE_MOST_CHANNELS = 64,
    MODULE_MOST_PATTERNS = 256,
    MODULE_MOST_ROWS = 256,
    MODULE_MOST_POSITIONS = 256,
    MODULE_DEFAULT_ROWS = 64,  // a pattern the order list names but the file does not hold
    NOTE_NAMES = 12,           // C .. B
    MOD_PICTURE_OCTAVES = 5    // the octaves a MOD's notes span, 0-4: the scene's heights
};

// The `note` of a cell: 0-11 names a note; the rest hold none, or end the
// note playing on the channel.
enum {
    NO_NOTE = NOTE_NAMES,  // note_names[NO_NOTE] is "--"
    NOTE_OFF,              // key off
    NOTE_CUT,
    NOTE_FADE
};

// `volume` of a cell whose volume column is empty: no byte value, since every
// byte is a command in some format (XM's FF is a tone portamento).
enum { NO_VOLUME = 0x100 };

// One decoded pattern cell.
struct CELL {
    unsigned char note;        // 0-11 (C..B), NO_NOTE, or NOTE_OFF / NOTE_CUT / NOTE_FADE
    unsigned char octave;      // 0-9 in the module's own numbering; 0 without a note
    unsigned char instrument;  // instrument (or sample) number as stored, 0 for none
    unsigned short volume;     // the volume column's byte as stored, NO_VOLUME when empty
    unsigned char effect;      // the effect as the format numbers it
    unsigned char param;
    // The marks of the analysis, in its copy of the cells (SONG_ANALYSIS::cells);
    // 0 in the module's own.
    unsigned short length;     // rows to the channel's next note or note end
    unsigned short heard_note = 0;  // 1 + the note number (octave * 12 + note) the note sounds at, from its
                                    // sample's measured pitch, moved by octaves onto C-0 .. B-9; 0 when
                                    // not known
};

// How the cells, order list and names are written in the dump and the status
// line: the notation of the tracker the format comes from. Only src/module
// reads the field; module_notation gives it to the rest.
enum MODULE_NOTATION { NOTATION_MOD, NOTATION_XM, NOTATION_S3M, NOTATION_IT };

struct PATTERN {
    int rows;           // 1-256
    size_t first_cell;  // index in MODULE::cells of row 0, channel 0; rows x channels cells, row by row
};

// A voice the player synthesises instead of playing frames (an FM
// instrument): what it sounds like, as its instrument says. A drum sounds
// low (a bass drum), in the middle (a snare, a tom) or high (a cymbal, a
// hi-hat).
enum SYNTHESISED_VOICE { NOT_SYNTHESISED, SYNTHESISED_PITCHED, SYNTHESISED_DRUM_LOW, SYNTHESISED_DRUM_MIDDLE,
                         SYNTHESISED_DRUM_HIGH };

// One sample's sound, decoded from the file: mono, signed 16-bit (8-bit data
// scaled by 256; a stereo sample keeps its left channel), with its loop and
// tuning. The readers fill it; the analysis profiles it. Nothing here says
// which format it came from.
struct SAMPLE_SOUND {
    std::vector<int16_t> frames;  // empty for a sample without data, or whose data cannot be read
    bool readable = true;         // false when the header names data the file does not hold or that cannot be decoded
    uint32_t loop_start = 0;      // in frames; a loop is [loop_start, loop_end)
    uint32_t loop_end = 0;        // 0 (or not past loop_start) for a sample that plays once
    int volume = 64;              // the sample's default volume, 0-64
    double middle_c_rate = 8363;  // frames per second at which it plays the module's middle C note (its tuning)
    SYNTHESISED_VOICE synthesised = NOT_SYNTHESISED;  // a synthesised voice has no frames
};

enum { KEYBOARD_NOTES = 120 };  // C-0 .. B-9: note number = octave * 12 + note

// What an instrument plays for each note number: the sample (an index into
// MODULE::samples, -1 for none) and the note it is played at. Formats whose
// cells name samples directly have no keyboards.
struct INSTRUMENT_KEYBOARD {
    short sample[KEYBOARD_NOTES];
    unsigned char note[KEYBOARD_NOTES];
};

// What a note plays: the sample (an index into MODULE::samples, -1 for none)
// and the rate, in sample frames per second, at which its frames are played.
struct NOTE_VOICE {
    int sample;
    double frames_per_second;
};

struct MODULE {
    MODULE_NOTATION notation = NOTATION_MOD;
    std::string title;                      // the title field's bytes as stored: zero-filled, or not terminated
    std::vector<std::string> header_lines;  // facts of the format's header for the dump, "Key: value"
    std::vector<std::string> instrument_names;  // as stored, up to the field's size
    std::vector<std::string> sample_names;
    std::vector<std::string> sample_kinds;      // by sample: what the format calls its kind where it is not
                                                // plain sample data ("AdLib snare"), else empty; may be shorter
    int names_numbered_from = 1;  // the number the dump gives the first name
    int channels = 4;             // 1-64
    int song_length = 0;          // positions of the order list
    unsigned char order[MODULE_MOST_POSITIONS] = {};  // pattern number per position, as stored
    bool order_has_markers = false;  // 254 is skipped and 255 ends the song, as the player does
    int restart_position = 0;        // where play goes on after the last position, as stored
    int speed = 6;                   // ticks a row at the start of the song (the header's, mended)
    std::string format_tag;          // the file's own tag ("M.K.", "8CHN", ...), or empty
    int instrument_slots = 0;        // the highest instrument number a cell can name
    int octaves_above_mod = 0;       // a cell's octave less this is the MOD octave of the same pitch
    std::vector<PATTERN> patterns;   // the patterns the module holds, by number
    std::vector<CELL> cells;         // every pattern's cells, in one allocation
    int middle_c = 48;                           // note number (octave * 12 + note) of the module's middle C
    std::vector<SAMPLE_SOUND> samples;           // by sample number less one
    std::vector<INSTRUMENT_KEYBOARD> keyboards;  // by instrument number less one; empty when cells name samples
};

// What the note of cell `c` plays when its channel's instrument is
// `instrument` (the cell's own, or the last one the channel named; 1-based,
// as stored): the sample and the rate its frames are played at. The sample
// is -1 when the instrument is 0, names nothing, or maps the note to no
// sample; the rate is then 0.
NOTE_VOICE module_note_voice(const MODULE *mod, int instrument, const CELL *c);

extern const char note_names[NO_NOTE + 1][3];  // "C".."B", "--" at NO_NOTE

enum { CELL_TEXT_BYTES = 24 };  // room for any cell's text and its terminator

// One cell in the module's notation, as the dump and the status line show it:
// for a MOD note, octave, sample, effect and parameter, e.g. " C-2  1 0 0",
// "D#-1 12 C40" or "---0  0 0 0"; for XM, S3M and IT note, instrument, volume
// column, effect and parameter, e.g. "C-4 01 40 A0F" ("===" for a note-off,
// "^^^" a note-cut, "~~~" a note-fade, dots for an empty column; IT's volume
// column has three digits). Bytes out of range show as "--" or '?'.
void module_format_cell(char out[CELL_TEXT_BYTES], const MODULE *mod, const CELL *c);

// Reads a module file, recognising its format by its content: XM starts with
// "Extended Module: ", IT with "IMPM", S3M has "SCRM" at offset 44, and any
// other file is read as a MOD. Returns a new record (release it with
// module_free), or NULL when the file cannot be opened, is cut short, or does
// not fit the record; `reason` (`size` bytes) then says what is wrong, naming
// the file, in one line without a line end.
MODULE *module_read(const char *filename, char *reason, size_t size);

// Same, from the file's bytes as they are, read once by the caller; `name`
// only appears in the reason.
MODULE *module_read_bytes(const std::vector<unsigned char> &bytes, const char *name, char *reason, size_t size);

// Same, from an open stream that can seek; `name` only appears in the reason.
MODULE *module_read_stream(FILE *f, const char *name, char *reason, size_t size);

// The bytes of the module file `filename`, as they are. False with `reason`
// naming the file when it cannot be read.
bool module_file_bytes(const char *filename, std::vector<unsigned char> *bytes, char *reason, size_t size);

// The bytes of the MOD file `mod` was read from rewritten, in place, for
// DUMB's MOD reader: the tags it does not place become the equal ones it
// does ("CD61" and "FA06" to "6CHN", "FA08" to "8CHN", "FA04" to "M.K.", and
// "FLT8" to "8CHN" with each pattern's two halves laid side by side). Any
// other format is left as it is.
void module_player_bytes(const MODULE *mod, std::vector<unsigned char> *bytes);

// True when the song, once through its order list with its pattern loops
// followed (each channel's own, so that loops on several channels nest and
// multiply), plays `most_ticks` ticks or fewer. Jumps are not followed: each
// position counts once.
bool module_song_ticks_within(const MODULE *mod, long most_ticks);

// Releases a record from module_read; NULL is fine.
void module_free(MODULE *mod);

// Writes the module dump to `out`.
void module_write_dump(const MODULE *mod, FILE *out);

// Writes the module dump to standard output.
void module_print_dump(const MODULE *mod);

// The notation the module's format writes cells in: for the rules that
// differ by tracker (which rows loop, which command is an arpeggio) outside
// src/module.
MODULE_NOTATION module_notation(const MODULE *mod);

// True for a cell that starts a note, and for one that ends the note before it.
inline bool cell_has_note(const CELL *c) { return c->note < NOTE_NAMES; }
inline bool cell_ends_note(const CELL *c) { return c->note > NO_NOTE; }

// An arpeggio command: 0xy (xy not 00) in MOD and XM, Jxy in S3M and IT.
bool module_cell_is_arpeggio(const MODULE *mod, const CELL *c);

// Rows of pattern `number`; a number the module does not hold counts as an
// empty pattern of MODULE_DEFAULT_ROWS, as the player plays it.
int module_pattern_rows(const MODULE *mod, int number);

// Pattern `number`'s cell at `row` and `channel`; an empty cell for anything
// the module does not hold.
const CELL *module_cell(const MODULE *mod, int number, int row, int channel);

// Pattern `number`'s cells, row by row, `mod->channels` a row: the cell at
// `row` and `channel` is the `row * mod->channels + channel`th, as
// module_cell gives it. NULL for a pattern the module does not hold or whose
// cells it lacks.
const CELL *module_pattern_cells(const MODULE *mod, int number);

// The writable cell, for the tests' fixtures; NULL for anything the module does not hold.
CELL *module_cell_to_write(MODULE *mod, int number, int row, int channel);

// The pattern played at song position `position`, or -1 for a position that
// plays none (outside the song, or a marker the player skips).
int module_pattern_at(const MODULE *mod, int position);

// The octave a note is drawn at: the MOD octave of the pitch it sounds at
// (its heard note where the analysis measured one, else as written), moved
// by whole octaves into the MOD's 0-4, so every format uses the heights a MOD
// does. A MOD's own octave, with no heard note, comes back unchanged.
int module_picture_octave(const MODULE *mod, const CELL *c);

// The note name (0-11) a note is drawn at: its heard note's where the
// analysis measured one, else the written one.
int module_picture_note(const CELL *c);
