#include "module/module.h"

#include <cstdio>

// Amiga periods at finetune 0, octave 0 to 4. Matched exactly by the reader, so
// they are listed rather than computed (octaves 0 and 4 are not exact doublings).
const int note_periods[MOD_NOTES] = {
    1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907,
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57};

const char note_names[13][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "--"};

MODULE *current_module;

void module_format_cell(char out[CELL_TEXT_BYTES], const CELL *c)
{
    const char *name = note_names[c->note <= NO_NOTE ? c->note : (unsigned char)NO_NOTE];
    snprintf(out, CELL_TEXT_BYTES, "%2s-%i %2i %X%2X", name, c->octave, c->sample, c->effect, c->param);
}
