// MOD reader: header, order list, the patterns the song plays, for every
// channel count a format tag announces (or, for Mod's Grave's "M.K." files
// of eight channels, the file's size), and the samples' 8-bit data. Every
// read is checked; a file whose header or patterns end early or do not fit
// the record is refused whole, while a sample the file does not hold is only
// marked unreadable.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "module/mod_format.h"
#include "module/reader.h"

static int note_index(int period)
{
    for (int i = 0; i < MOD_NOTES; i++)
        if (note_periods[i] == period)
            return i;
    return 0;  // not in the table (e.g. a finetuned period): read as note 0
}

// One 4-byte pattern entry as a cell.
static CELL decoded_entry(const unsigned char b[MOD_ENTRY_BYTES])
{
    CELL cell = empty_cell();
    int period = (b[0] & 0x0F) * 256 + b[1];
    int index = note_index(period);
    cell.note = period ? (unsigned char)(index % 12) : (unsigned char)NO_NOTE;
    cell.octave = period ? (unsigned char)(index / 12) : 0;
    cell.effect = b[2] & 0x0F;
    cell.param = b[3];
    cell.instrument = (unsigned char)((b[0] & 0xF0) | (b[2] >> 4));
    return cell;
}

// How a format tag lays out the patterns: channels a row, and whether each
// pattern is stored as two four-channel halves (channels 0-3, then 4-7).
struct PATTERN_LAYOUT {
    int channels;
    bool in_halves;
};

// Format tags and the layouts they announce. In a pattern, '#' stands for a
// digit; a rule of 0 channels takes the count from the tag's digits.
struct FORMAT_TAG {
    char pattern[5];
    PATTERN_LAYOUT layout;
};
static const FORMAT_TAG format_tags[] = {
    {"M.K.", {4, false}}, {"M!K!", {4, false}}, {"M&K!", {4, false}}, {"N.T.", {4, false}},
    {"FLT4", {4, false}}, {"#CHN", {0, false}},  // "6CHN", "8CHN"
    {"##CH", {0, false}},                         // "10CH", "16CH"
    {"##CN", {0, false}},                         // "16CN"
    {"TDZ#", {0, false}}, {"FA0#", {0, false}},  // "FA04", "FA06", "FA08"
    {"FLT8", {8, true}},  {"OKTA", {8, false}}, {"OCTA", {8, false}}, {"CD81", {8, false}},
    {"CD61", {6, false}},
};

static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The layout `rule` gives `tag`, with channels -1 when the tag does not match it.
static PATTERN_LAYOUT layout_by_rule(const FORMAT_TAG &rule, const unsigned char tag[4])
{
    int digits = 0;
    for (int i = 0; i < 4; i++) {
        if (rule.pattern[i] != '#' && rule.pattern[i] != (char)tag[i])
            return {-1, false};
        if (rule.pattern[i] == '#') {
            if (!is_digit(tag[i]))
                return {-1, false};
            digits = digits * 10 + (tag[i] - '0');
        }
    }
    return rule.layout.channels ? rule.layout : PATTERN_LAYOUT{digits, false};
}

// The layout a format tag announces; channels -1 for a tag that announces
// nothing. The player reads a file without a known tag as a 15-sample
// module, which this reader does not read.
static PATTERN_LAYOUT layout_announced(const unsigned char tag[4])
{
    for (const FORMAT_TAG &rule : format_tags) {
        PATTERN_LAYOUT layout = layout_by_rule(rule, tag);
        if (layout.channels >= 0)
            return layout;
    }
    return {-1, false};
}

// The tag as text for a reason: printable bytes as they are, others as \xNN.
static std::string tag_text(const unsigned char tag[4])
{
    std::string text;
    for (int i = 0; i < 4; i++) {
        char byte[5];
        snprintf(byte, sizeof byte, tag[i] >= 0x20 && tag[i] < 0x7F && tag[i] != '\\' ? "%c" : "\\x%02X", tag[i]);
        text += byte;
    }
    return text;
}

// The header's fields into `mod`; `layout` from its tag.
static bool read_header(MODULE_INPUT *in, MODULE *mod, PATTERN_LAYOUT *layout)
{
    unsigned char header[MOD_HEADER_BYTES];
    if (in->size < MOD_HEADER_BYTES)
        return refuse(in, "Module file %s is too short: %ld bytes, a module header needs %u", in->name, in->size,
                      (unsigned)MOD_HEADER_BYTES);
    if (!read_at(in, 0, header, sizeof header, "the header"))
        return false;
    mod->notation = NOTATION_MOD;
    mod->title.assign((const char *)header, MOD_TITLE_BYTES);
    mod->names_numbered_from = 0;
    for (int s = 0; s < MOD_SAMPLES; s++)
        mod->sample_names.push_back(
            field_text(header + MOD_SAMPLE_HEADERS_AT + s * MOD_SAMPLE_HEADER, MOD_SAMPLE_NAME_BYTES));
    mod->instrument_slots = MOD_SAMPLES;
    mod->song_length = header[MOD_SONG_LENGTH_AT];
    mod->restart_position = header[MOD_RESTART_AT];
    memcpy(mod->order, header + MOD_ORDER_AT, MOD_POSITIONS);
    mod->format_tag.assign((const char *)header + MOD_TAG_AT, 4);
    *layout = layout_announced(header + MOD_TAG_AT);
    if (layout->channels < 0)
        return refuse(in, "Module file %s has no known format tag (\"%s\" at offset %u): "
                      "a 15-sample module, or no module at all, cannot be shown",
                      in->name, tag_text(header + MOD_TAG_AT).c_str(), (unsigned)MOD_TAG_AT);
    return true;
}

// FLT8 numbers each eight-channel pattern by its first four-channel half:
// the order list holds even numbers, and pattern n is the halves n and n + 1.
static void halve_order(MODULE *mod)
{
    for (int c = 0; c < MOD_POSITIONS; c++)
        mod->order[c] /= 2;
}

// True when the record can hold the song the header describes.
static bool song_fits(MODULE_INPUT *in, const MODULE *mod, int channels)
{
    if (channels < 1 || channels > MOD_MOST_CHANNELS)
        return refuse(in, "Module file %s has %i channels; a module of 1 to %i channels can be shown", in->name,
                      channels, (int)MOD_MOST_CHANNELS);
    if (mod->song_length > MOD_POSITIONS)
        return refuse(in, "Module file %s has a song length of %i; at most %u positions fit", in->name,
                      mod->song_length, (unsigned)MOD_POSITIONS);
    for (int c = 0; c < mod->song_length; c++)
        if (mod->order[c] >= MOD_PATTERNS)
            return refuse(in, "Module file %s plays pattern %u at song position %i; "
                          "patterns above %u are not supported",
                          in->name, mod->order[c], c, (unsigned)(MOD_PATTERNS - 1));
    return true;
}

static int highest_pattern_played(const MODULE *mod)
{
    int highest = 0;
    for (int c = 0; c < mod->song_length; c++)
        if (mod->order[c] > highest)
            highest = mod->order[c];
    return highest;
}

// One pattern's entries, `layout.channels` a row (in halves: two four-channel
// blocks), decoded into pattern `p`.
static void decode_pattern(MODULE *mod, int p, const unsigned char *block, PATTERN_LAYOUT layout)
{
    const int half = 4;  // channels of one half
    for (int r = 0; r < MOD_ROWS; r++) {
        CELL *row = row_to_fill(mod, p, r);
        for (int ch = 0; ch < layout.channels; ch++) {
            size_t entry = layout.in_halves ? (size_t)(ch / half) * MOD_ROWS * half + (size_t)r * half + ch % half
                                            : (size_t)r * layout.channels + ch;
            row[ch] = decoded_entry(block + entry * MOD_ENTRY_BYTES);
        }
    }
}

// Patterns 0 to the highest the song plays, decoded into `mod`.
static bool read_patterns(MODULE_INPUT *in, MODULE *mod, PATTERN_LAYOUT layout)
{
    int count = highest_pattern_played(mod) + 1;
    mod->channels = layout.channels;
    layout_patterns(mod, std::vector<int>(count, MOD_ROWS));
    const size_t pattern_bytes = (size_t)MOD_ROWS * layout.channels * MOD_ENTRY_BYTES;
    std::vector<unsigned char> block(pattern_bytes);
    for (int p = 0; p < count; p++) {
        long at = MOD_HEADER_BYTES + (long)(pattern_bytes * p);
        if (in->size - at < (long)pattern_bytes)
            return refuse(in, "Module file %s is cut short inside pattern %i: it needs %ld bytes for patterns 0 to %i",
                          in->name, p, MOD_HEADER_BYTES + (long)(pattern_bytes * count), count - 1);
        std::string what = "pattern " + std::to_string(p);
        if (!read_at(in, at, block.data(), pattern_bytes, what.c_str()))
            return false;
        decode_pattern(mod, p, block.data(), layout);
    }
    return true;
}

// The patterns the file stores: the player counts them from all 128 order
// entries, the song's and the rest (entries no pattern could have are not
// counted, as the player is handed them cleared).
static int patterns_stored(const unsigned char *order, bool in_halves)
{
    int highest = 0;
    for (int c = 0; c < MOD_POSITIONS; c++) {
        int number = in_halves ? order[c] / 2 : order[c];
        if (order[c] < MOD_PATTERNS && number > highest)
            highest = number;
    }
    return highest + 1;
}

// The Amiga's rate for a period: its PAL clock over two clock ticks a period.
static double amiga_rate(int period) { return MOD_PAL_CLOCK / (2.0 * period); }

// The samples' headers and data, which follow the stored patterns one after
// the other. Lengths and loops are stored in 16-bit words.
static void read_samples(MODULE_INPUT *in, MODULE *mod, const unsigned char *header, PATTERN_LAYOUT layout)
{
    const long pattern_bytes = (long)MOD_ROWS * layout.channels * MOD_ENTRY_BYTES;
    long at = MOD_HEADER_BYTES + pattern_bytes * patterns_stored(header + MOD_ORDER_AT, layout.in_halves);
    mod->middle_c = MOD_MIDDLE_C;
    mod->samples.assign(MOD_SAMPLES, SAMPLE_SOUND());
    for (int i = 0; i < MOD_SAMPLES; i++) {
        const unsigned char *h = header + MOD_SAMPLE_HEADERS_AT + i * MOD_SAMPLE_HEADER;
        SAMPLE_SOUND *s = &mod->samples[i];
        long bytes = 2L * be16(h + MOD_SAMPLE_LENGTH_AT);
        int finetune = h[MOD_SAMPLE_FINETUNE_AT] & 0x0F;
        s->volume = sample_volume(h[MOD_SAMPLE_VOLUME_AT]);
        s->middle_c_rate = amiga_rate(note_periods[MOD_MIDDLE_C]) * std::exp2((finetune < 8 ? finetune : finetune - 16) / 96.0);
        if (load_pcm_sample(in, at, (uint64_t)bytes, PCM_LAYOUT{false, false, false}, s)) {
            long loop_words = be16(h + MOD_SAMPLE_LOOP_LENGTH_AT);
            long loop_start = 2L * be16(h + MOD_SAMPLE_LOOP_START_AT);
            if (loop_words > 1)
                set_sample_loop(s, (uint64_t)loop_start, (uint64_t)(loop_start + 2 * loop_words));
        }
        at += bytes;
    }
}

// Mod's Grave writes eight-channel songs, converted from 669 files, under
// the four-channel tag "M.K.". Such a file is told by its content, as
// libopenmpt tells it: its size (an odd last byte aside) is exactly the
// header, the patterns the order list names at eight channels a row, and
// samples of some data; the samples carry no finetune, each sample with
// data has volume 64 (669 has neither), the restart byte is 0, and what a
// four-channel reading would take for the first sample's data looks like
// pattern entries (at most 16 of its first 256 use a sample number past 31).
static bool is_mods_grave(MODULE_INPUT *in, const unsigned char *header)
{
    if (memcmp(header + MOD_TAG_AT, "M.K.", 4) != 0 || header[MOD_RESTART_AT] != 0)
        return false;
    long samples = 0;
    for (int i = 0; i < MOD_SAMPLES; i++) {
        const unsigned char *h = header + MOD_SAMPLE_HEADERS_AT + i * MOD_SAMPLE_HEADER;
        long bytes = 2L * be16(h + MOD_SAMPLE_LENGTH_AT);
        if (h[MOD_SAMPLE_FINETUNE_AT] != 0 || (bytes > 0 && h[MOD_SAMPLE_VOLUME_AT] != 64))
            return false;
        samples += bytes;
    }
    const long four_channel_pattern = (long)MOD_ROWS * 4 * MOD_ENTRY_BYTES;
    long patterns = patterns_stored(header + MOD_ORDER_AT, false);
    if (samples == 0 || (in->size & ~1L) != MOD_HEADER_BYTES + 2 * four_channel_pattern * patterns + samples)
        return false;
    unsigned char entries[four_channel_pattern];
    if (!read_at(in, MOD_HEADER_BYTES + four_channel_pattern * patterns, entries, sizeof entries, "the patterns"))
        return false;
    int stray = 0;
    for (long e = 0; e < four_channel_pattern; e += MOD_ENTRY_BYTES)
        stray += (entries[e] & 0xE0) != 0;
    return stray <= 16;
}

bool read_mod(MODULE_INPUT *in, MODULE *mod)
{
    PATTERN_LAYOUT layout = {4, false};
    if (!read_header(in, mod, &layout))
        return false;
    unsigned char header[MOD_HEADER_BYTES];
    if (!read_at(in, 0, header, sizeof header, "the header"))
        return false;
    if (is_mods_grave(in, header))
        layout.channels = 8;
    if (layout.in_halves)
        halve_order(mod);
    if (!song_fits(in, mod, layout.channels) || !read_patterns(in, mod, layout))
        return false;
    read_samples(in, mod, header, layout);
    return true;
}

// Whether the player places `tag` itself, with the channels this reader
// gives it: the four-channel tags, "FLT8" (which it lays out wrongly, see
// join_halves), "CD81", "OCTA", "OKTA", "16CN", "32CN", "1CHN" to "9CHN",
// "10CH" to "39CH" and "TDZ1" to "TDZ9". Any other tag it reads as a
// 15-sample module.
static bool player_places(const unsigned char tag[4])
{
    static const char *const as_they_are[] = {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "CD81", "OCTA", "OKTA",
                                              "16CN", "32CN"};
    for (const char *t : as_they_are)
        if (memcmp(tag, t, 4) == 0)
            return true;
    bool nonzero_digit_then_chn = tag[0] >= '1' && tag[0] <= '9' && memcmp(tag + 1, "CHN", 3) == 0;
    bool tdz_nonzero_digit = memcmp(tag, "TDZ", 3) == 0 && tag[3] >= '1' && tag[3] <= '9';
    bool ten_to_39_ch = tag[0] >= '1' && tag[0] <= '3' && is_digit(tag[1]) && memcmp(tag + 2, "CH", 2) == 0;
    return nonzero_digit_then_chn || tdz_nonzero_digit || ten_to_39_ch;
}

// The tag the player places for `channels` (1-32) channels a row.
static void placed_tag(int channels, unsigned char tag[4])
{
    char text[5];
    if (channels == 4)
        memcpy(text, "M.K.", 5);
    else if (channels < 10)
        snprintf(text, sizeof text, "%dCHN", channels);
    else
        snprintf(text, sizeof text, "%dCH", channels);
    memcpy(tag, text, 4);
}

// An FLT8 file laid out as an eight-channel one: the order list halved, as
// the player reads it, and each pattern's two four-channel halves side by
// side. The player takes its pattern count from all 128 order entries.
static void join_halves(std::vector<unsigned char> *bytes)
{
    unsigned char *order = bytes->data() + MOD_ORDER_AT;
    int patterns = 0;
    for (int c = 0; c < MOD_POSITIONS; c++) {
        order[c] /= 2;
        patterns = order[c] + 1 > patterns ? order[c] + 1 : patterns;
    }
    const size_t half_bytes = (size_t)MOD_ROWS * 4 * MOD_ENTRY_BYTES, row_half = 4 * MOD_ENTRY_BYTES;
    size_t end = MOD_HEADER_BYTES + 2 * half_bytes * patterns;
    if (bytes->size() < end) {
        bytes->resize(MOD_HEADER_BYTES);  // cut short: the player refuses what is left, as for any such file
        return;
    }
    std::vector<unsigned char> joined(bytes->begin(), bytes->begin() + MOD_HEADER_BYTES);
    for (int p = 0; p < patterns; p++) {
        const unsigned char *halves = bytes->data() + MOD_HEADER_BYTES + 2 * half_bytes * p;
        for (int r = 0; r < MOD_ROWS; r++)
            for (int h = 0; h < 2; h++)
                joined.insert(joined.end(), halves + h * half_bytes + r * row_half,
                              halves + h * half_bytes + (r + 1) * row_half);
    }
    joined.insert(joined.end(), bytes->begin() + end, bytes->end());
    bytes->swap(joined);
}

// Order entries after the song that no pattern could have (128 and up) set
// to 0. The song never plays them, but the player counts its patterns from
// all 128 entries and would refuse the file for lack of the ones they name.
static void clear_entries_after_the_song(std::vector<unsigned char> *bytes)
{
    unsigned char *order = bytes->data() + MOD_ORDER_AT;
    for (int c = (*bytes)[MOD_SONG_LENGTH_AT]; c < MOD_POSITIONS; c++)
        if (order[c] >= MOD_POSITIONS)
            order[c] = 0;
}

void mod_player_image(std::vector<unsigned char> *bytes)
{
    if (bytes->size() < MOD_HEADER_BYTES)
        return;
    clear_entries_after_the_song(bytes);
    unsigned char *tag = bytes->data() + MOD_TAG_AT;
    PATTERN_LAYOUT layout = layout_announced(tag);
    if (layout.channels < 1 || layout.channels > MOD_MOST_CHANNELS)
        return;  // a file the reader refuses
    if (layout.in_halves)
        join_halves(bytes);
    tag = bytes->data() + MOD_TAG_AT;
    if (layout.in_halves || !player_places(tag))
        placed_tag(layout.channels, tag);
}
