// MOD reader: header, order list and the patterns the song plays. Every read is
// checked; a file that ends early or does not fit the record is refused whole.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "module/module.h"

// Where a refusal's reason goes: the caller's buffer.
struct REASON_BUFFER {
    char *text;
    size_t size;
};

// Writes why the module is refused; returns false for the caller to pass on.
static bool refuse(REASON_BUFFER out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (out.text && out.size)
        vsnprintf(out.text, out.size, format, args);
    va_end(args);
    return false;
}

static int note_index(int period)
{
    for (int i = 0; i < MOD_NOTES; i++)
        if (note_periods[i] == period)
            return i;
    return 0;  // not in the table (e.g. a finetuned period): read as note 0
}

void module_decode_entry(const unsigned char b[4], CELL *cell)
{
    int period = (b[0] & 0x0F) * 256 + b[1];
    int index = note_index(period);
    cell->note = period ? (unsigned char)(index % 12) : (unsigned char)NO_NOTE;
    cell->octave = period ? (unsigned char)(index / 12) : 0;
    cell->effect = b[2] & 0x0F;
    cell->param = b[3];
    cell->sample = (unsigned char)((b[0] & 0xF0) | (b[2] >> 4));
}

// Format tags and the channels they announce. In a pattern, '#' stands for a
// digit; a rule of 0 channels takes the count from the tag's digits.
struct FORMAT_TAG {
    char pattern[5];
    int channels;
};
static const FORMAT_TAG format_tags[] = {
    {"#CHN", 0},  // "6CHN", "8CHN"
    {"##CH", 0},  // "10CH", "16CH"
    {"##CN", 0},  // "16CN"
    {"TDZ#", 0},
    {"FA0#", 0},  // "FA04", "FA06", "FA08"
    {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}, {"CD61", 6},
};

static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The channel count `rule` gives `tag`, or -1 when the tag does not match it.
static int channels_by_rule(const FORMAT_TAG &rule, const unsigned char tag[4])
{
    int digits = 0;
    for (int i = 0; i < 4; i++) {
        if (rule.pattern[i] != '#' && rule.pattern[i] != (char)tag[i])
            return -1;
        if (rule.pattern[i] == '#') {
            if (!is_digit(tag[i]))
                return -1;
            digits = digits * 10 + (tag[i] - '0');
        }
    }
    return rule.channels ? rule.channels : digits;
}

// The channel count a format tag announces; 4 for the four-channel tags and
// for every tag that announces nothing (old modules carry random bytes there).
static int channels_announced(const unsigned char tag[4])
{
    for (const FORMAT_TAG &rule : format_tags) {
        int channels = channels_by_rule(rule, tag);
        if (channels >= 0)
            return channels;
    }
    return MOD_CHANNELS;
}

static unsigned char highest_pattern_played(const MODULE *mod)
{
    unsigned char highest = 0;
    for (int c = 0; c < mod->song_length; c++)
        if (mod->order[c] > highest)
            highest = mod->order[c];
    return highest;
}

// The header's fields into `mod`; false when the file ends first.
static bool read_header(FILE *f, const char *name, MODULE *mod, REASON_BUFFER out)
{
    unsigned char header[MOD_HEADER_BYTES];
    size_t got = fread(header, 1, sizeof header, f);
    if (ferror(f))
        return refuse(out, "Cannot read module file %s: %s", name, strerror(errno));
    if (got < sizeof header)
        return refuse(out, "Module file %s is too short: %u bytes, a module header needs %u",
                      name, (unsigned)got, (unsigned)MOD_HEADER_BYTES);
    memcpy(mod->title, header, MOD_TITLE_BYTES);
    memcpy(mod->sample_headers, header + MOD_SAMPLE_HEADERS_AT, sizeof mod->sample_headers);
    mod->song_length = header[MOD_SONG_LENGTH_AT];
    mod->restart_byte = header[MOD_RESTART_AT];
    memcpy(mod->order, header + MOD_ORDER_AT, MOD_POSITIONS);
    memcpy(mod->format_tag, header + MOD_TAG_AT, 4);
    return true;
}

// True when the record can hold the song the header describes.
static bool song_fits(const char *name, const MODULE *mod, REASON_BUFFER out)
{
    // Patterns of more (or fewer) channels are laid out differently: read as
    // four-channel ones they would give a plausible but wrong song.
    int channels = channels_announced(mod->format_tag);
    if (channels != MOD_CHANNELS)
        return refuse(out, "Module file %s has %i channels; only four-channel modules can be shown", name,
                      channels);
    if (mod->song_length > MOD_POSITIONS)
        return refuse(out, "Module file %s has a song length of %u; at most %u positions fit", name,
                      mod->song_length, (unsigned)MOD_POSITIONS);
    for (int c = 0; c < mod->song_length; c++)
        if (mod->order[c] >= MOD_PATTERNS)
            return refuse(out, "Module file %s plays pattern %u at song position %i; "
                          "patterns above %u are not supported",
                          name, mod->order[c], c, (unsigned)(MOD_PATTERNS - 1));
    return true;
}

// Patterns 0 to the highest the song plays, decoded into `mod`.
static bool read_patterns(FILE *f, const char *name, MODULE *mod, REASON_BUFFER out)
{
    mod->last_pattern = highest_pattern_played(mod);
    for (int p = 0; p <= mod->last_pattern; p++) {
        unsigned char block[MOD_PATTERN_BYTES];
        size_t got = fread(block, 1, sizeof block, f);
        if (ferror(f))
            return refuse(out, "Cannot read module file %s: %s", name, strerror(errno));
        if (got < sizeof block)
            return refuse(out, "Module file %s is cut short inside pattern %i: "
                          "it needs %u bytes for patterns 0 to %u",
                          name, p, (unsigned)(MOD_HEADER_BYTES + MOD_PATTERN_BYTES * (mod->last_pattern + 1)),
                          mod->last_pattern);
        for (int k = 0; k < MOD_ROWS * MOD_CHANNELS; k++)
            module_decode_entry(block + 4 * k, &mod->pattern[p][k / 4][k % 4]);
    }
    return true;
}

MODULE *module_read_stream(FILE *f, const char *name, char *reason, size_t size)
{
    REASON_BUFFER out = {reason, size};
    if (reason && size)
        reason[0] = 0;
    MODULE *mod = (MODULE *)calloc(1, sizeof(MODULE));
    if (!mod) {
        refuse(out, "Not enough memory to read module file %s", name);
        return NULL;
    }
    if (read_header(f, name, mod, out) && song_fits(name, mod, out) && read_patterns(f, name, mod, out))
        return mod;
    free(mod);
    return NULL;
}

MODULE *module_read(const char *filename, char *reason, size_t size)
{
    FILE *f = fopen(filename, "rb");
    if (!f) {
        refuse({reason, size}, "Cannot open module file %s: %s", filename, strerror(errno));
        return NULL;
    }
    MODULE *mod = module_read_stream(f, filename, reason, size);
    fclose(f);
    return mod;
}
