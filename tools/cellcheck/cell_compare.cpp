// The cell comparison. libopenmpt keeps cells in its own numbering, the same
// for every format; each of our cells is put into that numbering by the rules
// below, which also undo what the library changes as it loads a file:
// - notes are numbered from 1 (C-0) in its own octaves, 0 for none; a key off
//   is 255, a note cut 254, a note fade 253;
// - the volume column is a command and a value (see volume_command);
// - effects are compared by the letter the library shows for the format, and
//   an empty MOD or XM arpeggio (effect 0, parameter 00) is no effect;
// - a MOD or XM pattern break's parameter is held as the decimal row it
//   names (the file stores it as two decimal digits);
// - a MOD whose panning commands (8xx) all lie in 00-80 has them doubled
//   onto 00-FF (taken as 7-bit panning);
// - an S3M or IT effect byte of 0 with a parameter is a placeholder it keeps
//   and shows blank: no effect, as ours;
// - an S3M or IT volume slide Dxy with both digits set and neither F slides
//   down by y, and is held as D0y;
// - a MOD's 8A4 (surround) is held as S91, shown as '?' (a MOD has no S);
// - an S3M's channels are numbered by slot: its 32 channel slots keep their
//   places, where our record numbers only the enabled ones.
#include "cell_compare.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <memory>

namespace {

// libopenmpt's volume column commands.
enum {
    VC_NONE,
    VC_VOLUME,
    VC_PANNING,
    VC_SLIDE_UP,
    VC_SLIDE_DOWN,
    VC_FINE_UP,
    VC_FINE_DOWN,
    VC_VIBRATO_SPEED,
    VC_VIBRATO_DEPTH,
    VC_PAN_LEFT,
    VC_PAN_RIGHT,
    VC_TONE_PORTAMENTO,
    VC_PORTA_UP,
    VC_PORTA_DOWN
};

struct VOLUME_COMMAND {
    int command, value;
};

// Where libopenmpt's note numbers put our octave 0, note C, for each notation.
int first_note(MODULE_NOTATION notation)
{
    switch (notation) {
    case NOTATION_MOD: return 37;  // period 1712, its C-3
    case NOTATION_XM:               // XM's and S3M's C-0 are its C-1
    case NOTATION_S3M: return 13;
    default: return 1;
    }
}

int expected_note(const MODULE *mod, const CELL *c)
{
    switch (c->note) {
    case NO_NOTE: return 0;
    case NOTE_OFF: return 255;
    case NOTE_CUT: return 254;
    case NOTE_FADE: return 253;
    default: return first_note(mod->notation) + c->octave * NOTE_NAMES + c->note;
    }
}

VOLUME_COMMAND xm_volume(int v)
{
    int low = v & 0x0F;
    if (v >= 0x10 && v <= 0x50)
        return {VC_VOLUME, v - 0x10};
    switch (v >> 4) {
    case 0x6: return {VC_SLIDE_DOWN, low};
    case 0x7: return {VC_SLIDE_UP, low};
    case 0x8: return {VC_FINE_DOWN, low};
    case 0x9: return {VC_FINE_UP, low};
    case 0xA: return {VC_VIBRATO_SPEED, low};
    case 0xB: return {VC_VIBRATO_DEPTH, low};
    case 0xC: return {VC_PANNING, low * 4};
    case 0xD: return {VC_PAN_LEFT, low};
    case 0xE: return {VC_PAN_RIGHT, low};
    case 0xF: return {VC_TONE_PORTAMENTO, low};
    default: return {VC_NONE, 0};
    }
}

VOLUME_COMMAND it_volume(int v)
{
    struct RANGE {
        int first, last, command;
    };
    static const RANGE ranges[] = {{0, 64, VC_VOLUME},          {65, 74, VC_FINE_UP},       {75, 84, VC_FINE_DOWN},
                                   {85, 94, VC_SLIDE_UP},       {95, 104, VC_SLIDE_DOWN},   {105, 114, VC_PORTA_DOWN},
                                   {115, 124, VC_PORTA_UP},     {128, 192, VC_PANNING},     {193, 202, VC_TONE_PORTAMENTO},
                                   {203, 212, VC_VIBRATO_DEPTH}};
    for (const RANGE &r : ranges)
        if (v >= r.first && v <= r.last)
            return {r.command, v - r.first};
    return {VC_NONE, 0};
}

VOLUME_COMMAND volume_command(const MODULE *mod, const CELL *c)
{
    if (c->volume == NO_VOLUME)
        return {VC_NONE, 0};
    switch (mod->notation) {
    case NOTATION_XM: return xm_volume(c->volume);
    case NOTATION_IT: return it_volume(c->volume);
    case NOTATION_S3M:  // 128-192 pan, as in ModPlug's S3Ms
        return c->volume >= 128 && c->volume <= 192 ? VOLUME_COMMAND{VC_PANNING, c->volume - 128}
                                                    : VOLUME_COMMAND{VC_VOLUME, c->volume > 64 ? 64 : c->volume};
    default: return {VC_NONE, 0};
    }
}

bool lettered(const MODULE *mod) { return mod->notation == NOTATION_S3M || mod->notation == NOTATION_IT; }

// The effect's letter as the tracker shows it; '.' for none.
char effect_letter(const MODULE *mod, const CELL *c)
{
    if (lettered(mod))
        return c->effect >= 1 && c->effect <= 26 ? (char)('A' + c->effect - 1) : '.';
    if (c->effect == 0 && c->param == 0)
        return '.';
    return c->effect < 10 ? (char)('0' + c->effect) : c->effect < 36 ? (char)('A' + c->effect - 10) : '?';
}

int expected_param(const MODULE *mod, const CELL *c, bool doubled_panning)
{
    int high = c->param >> 4, low = c->param & 0x0F;
    if (lettered(mod) && c->effect == 'D' - 'A' + 1 && high && low && high != 0xF && low != 0xF)
        return low;
    if (mod->notation == NOTATION_MOD && c->effect == 0x8 && c->param == 0xA4)
        return 0x91;
    if (!lettered(mod) && c->effect == 0xD)
        return (c->param >> 4) * 10 + (c->param & 0x0F);
    if (doubled_panning && c->effect == 0x8)
        return c->param * 2 > 0xFF ? 0xFF : c->param * 2;
    return c->param;
}

// Whether libopenmpt takes the MOD's panning commands as 7-bit: one of
// them pans left of the middle (below 80), and none past 8F but A4 (surround).
bool seven_bit_panning(const MODULE *mod)
{
    if (mod->notation != NOTATION_MOD)
        return false;
    bool left = false, extended = false;
    for (const CELL &c : mod->cells)
        if (c.effect == 0x8) {
            left |= c.param < 0x80;
            extended |= c.param > 0x8F && c.param != 0xA4;
        }
    return left && !extended;
}

// Our column of each of libopenmpt's channels, -1 where we hold none.
std::vector<int> channel_columns(const MODULE *mod, const std::vector<unsigned char> &bytes, int theirs)
{
    std::vector<int> column((size_t)theirs, -1);
    if (mod->notation == NOTATION_S3M) {
        int enabled = 0;
        for (int s = 0; s < theirs && s < 32 && 64 + s < (int)bytes.size(); s++)
            column[(size_t)s] = bytes[(size_t)(64 + s)] & 0x80 ? -1 : enabled++;
    } else {
        for (int ch = 0; ch < theirs; ch++)
            column[(size_t)ch] = ch;
    }
    for (int &c : column)
        if (c >= mod->channels)
            c = -1;
    return column;
}

std::string number(int value) { return std::to_string(value); }

void disagree(CELL_COMPARISON *out, int p, int r, int ch, const char *field, const std::string &ours,
              const std::string &theirs)
{
    out->disagreements.push_back({p, r, ch, field, ours, theirs});
}

void compare_cell(openmpt_module *lib, const MODULE *mod, int p, int r, int lib_channel, int ch, bool doubled_panning,
                  CELL_COMPARISON *out)
{
    const CELL *c = module_cell(mod, p, r, ch);
    auto get = [&](int command) { return (int)openmpt_module_get_pattern_row_channel_command(lib, p, r, lib_channel, command); };
    out->cells++;
    int note = expected_note(mod, c);
    if (note != get(OPENMPT_MODULE_COMMAND_NOTE))
        disagree(out, p, r, ch, "note", number(note), number(get(OPENMPT_MODULE_COMMAND_NOTE)));
    if (c->instrument != get(OPENMPT_MODULE_COMMAND_INSTRUMENT))
        disagree(out, p, r, ch, "instrument", number(c->instrument), number(get(OPENMPT_MODULE_COMMAND_INSTRUMENT)));
    VOLUME_COMMAND v = volume_command(mod, c);
    int their_command = get(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT), their_value = get(OPENMPT_MODULE_COMMAND_VOLUME);
    if (v.command != their_command || (v.command != VC_NONE && v.value != their_value))
        disagree(out, p, r, ch, "volume", number(v.command) + "/" + number(v.value),
                 number(their_command) + "/" + number(their_value));
    const char *text = openmpt_module_format_pattern_row_channel_command(lib, p, r, lib_channel, OPENMPT_MODULE_COMMAND_EFFECT);
    char their_letter = text && text[0] ? text[0] : '.';
    openmpt_free_string(text);
    char letter = effect_letter(mod, c);
    if (mod->notation == NOTATION_MOD && c->effect == 0x8 && c->param == 0xA4)
        letter = '?';  // S91, which a MOD has no letter for
    if (their_letter == ' ')
        their_letter = '.';
    if (letter != their_letter)
        disagree(out, p, r, ch, "effect", std::string(1, letter) + " (" + number(c->effect) + "/" + number(c->param) + ")",
                 std::string(1, their_letter) + " (" + number(get(OPENMPT_MODULE_COMMAND_EFFECT)) + "/" +
                     number(get(OPENMPT_MODULE_COMMAND_PARAMETER)) + ")");
    else if (letter != '.' && expected_param(mod, c, doubled_panning) != get(OPENMPT_MODULE_COMMAND_PARAMETER))
        disagree(out, p, r, ch, "parameter", std::string(1, letter) + number(expected_param(mod, c, doubled_panning)),
                 number(get(OPENMPT_MODULE_COMMAND_PARAMETER)));
}

}  // namespace

CELL_COMPARISON compare_cells(const MODULE *mod, const std::vector<unsigned char> &bytes)
{
    CELL_COMPARISON out;
    int error = 0;
    const char *message = nullptr;
    std::unique_ptr<openmpt_module, void (*)(openmpt_module *)> lib(
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, &error,
                                           &message, nullptr),
        openmpt_module_destroy);
    if (!lib) {
        out.error = message ? message : "libopenmpt cannot read it";
        openmpt_free_string(message);
        return out;
    }
    openmpt_free_string(message);
    out.opened = true;
    int their_channels = openmpt_module_get_num_channels(lib.get());
    std::vector<int> column = channel_columns(mod, bytes, their_channels);
    int mapped = 0;
    for (int c : column)
        mapped += c >= 0;
    if (mapped != mod->channels)
        disagree(&out, -1, -1, -1, "channels", number(mod->channels), number(their_channels));
    bool doubled_panning = seven_bit_panning(mod);
    int patterns = std::min((int)mod->patterns.size(), (int)openmpt_module_get_num_patterns(lib.get()));
    for (int p = 0; p < patterns; p++) {
        int rows = module_pattern_rows(mod, p), their_rows = openmpt_module_get_pattern_num_rows(lib.get(), p);
        if (rows != their_rows)
            disagree(&out, p, -1, -1, "rows", number(rows), number(their_rows));
        for (int r = 0; r < rows && r < their_rows; r++)
            for (int lc = 0; lc < their_channels; lc++)
                if (column[(size_t)lc] >= 0)
                    compare_cell(lib.get(), mod, p, r, lc, column[(size_t)lc], doubled_panning, &out);
    }
    return out;
}
