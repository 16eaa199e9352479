#include "module/mod_format.h"
#include "module/module.h"

#include <cstdio>

enum { S3M_PANNING_FIRST = 128 };  // an S3M volume byte 128 + p sets panning p (0-64)

// Amiga periods at finetune 0, octave 0 to 4. Matched exactly by the reader, so
// they are listed rather than computed (octaves 0 and 4 are not exact doublings).
const int note_periods[MOD_NOTES] = {
    1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907,
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57};

const char note_names[NO_NOTE + 1][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "--"};

// A MOD cell: note name, octave, sample, effect digit and parameter.
static void format_mod_cell(char out[CELL_TEXT_BYTES], const CELL *c)
{
    const char *name = note_names[c->note <= NO_NOTE ? c->note : (unsigned char)NO_NOTE];
    snprintf(out, CELL_TEXT_BYTES, "%2s-%i %2i %X%2X", name, c->octave, c->instrument, c->effect, c->param);
}

// The note column of the other trackers: "C-4", "C#4", "---" for none, and
// the marks for the ends of a note.
static void format_note(char out[4], const CELL *c)
{
    const char *text = "???";
    if (c->note < NO_NOTE) {
        snprintf(out, 4, "%c%c%u", note_names[c->note][0], note_names[c->note][1] ? '#' : '-', c->octave % 10);
        return;
    }
    switch (c->note) {
    case NO_NOTE: text = "---"; break;
    case NOTE_OFF: text = "==="; break;
    case NOTE_CUT: text = "^^^"; break;
    case NOTE_FADE: text = "~~~"; break;
    }
    snprintf(out, 4, "%s", text);
}

// The effect column: XM numbers its effects 0-9 then A-Z; S3M and IT name
// them by letter from A (effect 1). No effect shows as dots.
static void format_effect(char out[4], MODULE_NOTATION notation, const CELL *c)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    bool lettered = notation != NOTATION_XM;
    if (c->effect == 0 && c->param == 0) {
        snprintf(out, 4, "...");
        return;
    }
    char name = '?';
    if (lettered && c->effect >= 1 && c->effect <= 26)
        name = (char)('A' + c->effect - 1);
    else if (lettered && c->effect == 0)
        name = '.';
    else if (!lettered && c->effect < 36)
        name = digits[c->effect];
    snprintf(out, 4, "%c%02X", name, c->param);
}

// An S3M volume column: a volume 0-64, or 128-192 a panning 0-64, which
// ModPlug Tracker and OpenMPT write there and show as "p" and the panning
// ("p00" left, "p32" centre, "p64" right). Any other byte as its last two
// digits.
static void format_s3m_volume(char out[4], unsigned volume)
{
    if (volume >= S3M_PANNING_FIRST && volume <= S3M_PANNING_FIRST + 64)
        snprintf(out, 4, "p%02u", volume - S3M_PANNING_FIRST);
    else
        snprintf(out, 4, "%02u", volume % 100u);
}

// An XM, S3M or IT cell: note, instrument, volume column, effect and
// parameter, e.g. "C-4 01 40 A0F", "=== .. .. ...". The volume column is
// hexadecimal in XM (its volume commands are its high digit) and decimal in
// S3M (0-64, a panning "p00"-"p64") and IT (0-212, its commands are ranges).
static void format_tracker_cell(char out[CELL_TEXT_BYTES], MODULE_NOTATION notation, const CELL *c)
{
    char note[4], effect[4], instrument[4] = "..", volume[4] = "..";
    format_note(note, c);
    format_effect(effect, notation, c);
    if (c->instrument)
        snprintf(instrument, sizeof instrument, "%02u", c->instrument % 100u);
    if (c->volume != NO_VOLUME && notation == NOTATION_XM)
        snprintf(volume, sizeof volume, "%02X", c->volume & 0xFFu);
    else if (c->volume != NO_VOLUME && notation == NOTATION_S3M)
        format_s3m_volume(volume, c->volume);
    else if (notation == NOTATION_IT)
        snprintf(volume, sizeof volume, c->volume == NO_VOLUME ? "..." : "%03u", c->volume & 0xFFu);
    snprintf(out, CELL_TEXT_BYTES, "%s %s %s %s", note, instrument, volume, effect);
}

void module_format_cell(char out[CELL_TEXT_BYTES], const MODULE *mod, const CELL *c)
{
    if (mod->notation == NOTATION_MOD)
        format_mod_cell(out, c);
    else
        format_tracker_cell(out, mod->notation, c);
}
