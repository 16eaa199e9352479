// S3M reader: header, order list, sample names, the 64-row packed patterns
// and the samples' data, reached through the file's parapointers (offsets in
// 16-byte paragraphs); AdLib instruments are voices without data. Every read
// is checked; a file whose header ends early, that names a place outside the
// file or does not fit the record is refused whole; a pattern the file ends
// inside keeps the rows it holds, and a sample the file does not hold is only
// marked unreadable.
#include <cstring>
#include <string>

#include "module/reader.h"

namespace {

enum {
    S3M_HEADER_BYTES = 96,
    S3M_TITLE_BYTES = 28,
    S3M_ORDERS_AT = 32,  // u16 counts: orders, instruments, patterns
    S3M_INSTRUMENTS_AT = 34,
    S3M_PATTERNS_AT = 36,
    S3M_GLOBAL_VOLUME_AT = 48,
    S3M_SPEED_AT = 49,
    S3M_TEMPO_AT = 50,
    S3M_CHANNEL_SETTINGS_AT = 64,
    S3M_CHANNEL_SLOTS = 32,
    S3M_INSTRUMENT_BYTES = 80,
    S3M_SAMPLE_NAME_AT = 48,
    S3M_SAMPLE_NAME_BYTES = 28,
    S3M_ROWS = 64,
    S3M_MOST_INSTRUMENTS = 255,  // a cell's instrument byte
    S3M_SAMPLE_FORMAT_AT = 42,  // 1: signed sample data, 2: unsigned
    S3M_SIGNED = 1,
    S3M_PCM_SAMPLE = 1,  // the type byte of a sample header; 2-7 are AdLib instruments, without data
    S3M_ADLIB_MELODY = 2,
    S3M_ADLIB_HIHAT = 7,
    S3M_SAMPLE_MARK_AT = 76,  // "SCRS" in a sample header
    S3M_MEMSEG_AT = 13,  // the data's paragraph: its high byte, then its low word
    S3M_LENGTH_AT = 16,  // in frames, as are the loop's start and end
    S3M_LOOP_START_AT = 20,
    S3M_LOOP_END_AT = 24,
    S3M_VOLUME_AT = 28,
    S3M_PACKING_AT = 30,  // 1: ADPCM, which the trackers never wrote
    S3M_FLAGS_AT = 31,    // 1 looped, 2 stereo (the left channel comes first), 4 16-bit
    S3M_C2SPD_AT = 32,    // frames a second at the middle C, C-4
    S3M_MIDDLE_C = 48,
    S3M_NOTE_CUT = 254,
    S3M_NO_NOTE = 255,
    S3M_CHANNEL_DISABLED = 0x80
};

// The header's counts and where the channel slots of the patterns go.
struct S3M_LAYOUT {
    int orders, instruments, patterns;
    bool signed_samples;
    int column[S3M_CHANNEL_SLOTS];  // the record's channel for each slot, -1 when the slot is disabled
};

// The enabled channel slots, numbered from 0 in slot order.
int map_channels(const unsigned char *header, S3M_LAYOUT *layout)
{
    int enabled = 0;
    for (int s = 0; s < S3M_CHANNEL_SLOTS; s++)
        layout->column[s] = header[S3M_CHANNEL_SETTINGS_AT + s] & S3M_CHANNEL_DISABLED ? -1 : enabled++;
    return enabled;
}

bool read_header(MODULE_INPUT *in, MODULE *mod, S3M_LAYOUT *layout)
{
    unsigned char h[S3M_HEADER_BYTES];
    if (!read_at(in, 0, h, sizeof h, "the S3M header"))
        return false;
    mod->notation = NOTATION_S3M;
    mod->title = field_text(h, S3M_TITLE_BYTES);
    layout->orders = (int)le16(h + S3M_ORDERS_AT);
    layout->instruments = (int)le16(h + S3M_INSTRUMENTS_AT);
    layout->patterns = (int)le16(h + S3M_PATTERNS_AT);
    layout->signed_samples = le16(h + S3M_SAMPLE_FORMAT_AT) == S3M_SIGNED;
    if (layout->orders > MODULE_MOST_POSITIONS)
        return refuse(in, "Module file %s has %i orders; an S3M holds at most %i", in->name, layout->orders,
                      (int)MODULE_MOST_POSITIONS);
    if (layout->instruments > S3M_MOST_INSTRUMENTS)
        return refuse(in, "Module file %s has %i instruments; an S3M holds at most %i", in->name,
                      layout->instruments, (int)S3M_MOST_INSTRUMENTS);
    if (layout->patterns > MODULE_MOST_PATTERNS)
        return refuse(in, "Module file %s has %i patterns; an S3M holds at most %i", in->name, layout->patterns,
                      (int)MODULE_MOST_PATTERNS);
    int enabled = map_channels(h, layout);
    // A song with every channel disabled still plays (silently): one empty column shows it.
    mod->channels = enabled > 0 ? enabled : 1;
    mod->names_numbered_from = 1;
    mod->instrument_slots = layout->instruments;
    mod->octaves_above_mod = 2;
    mod->middle_c = S3M_MIDDLE_C;
    mod->order_has_markers = true;
    mod->song_length = layout->orders;
    mod->speed = (int)speed_or_default(h[S3M_SPEED_AT]);
    mod->header_lines = {header_line("Channels", enabled),
                         header_line("Orders", layout->orders),
                         header_line("Instruments", layout->instruments),
                         header_line("Patterns", layout->patterns),
                         header_line("Speed", speed_or_default(h[S3M_SPEED_AT])),
                         header_line("Tempo", tempo_or_default(h[S3M_TEMPO_AT])),
                         header_line("Global volume", h[S3M_GLOBAL_VOLUME_AT])};
    return true;
}

// The `count` parapointers of the table at `at` as file offsets, numbered
// from `first` in reasons; false (refused) when the table or a place it
// names lies outside the file.
bool parapointers(MODULE_INPUT *in, long at, int count, const char *what, int first, std::vector<long> *out)
{
    std::vector<unsigned char> table((size_t)count * 2);
    std::string table_name = std::string("the ") + what + " parapointers";
    if (count && !read_at(in, at, table.data(), table.size(), table_name.c_str()))
        return false;
    for (int i = 0; i < count; i++) {
        long offset = (long)le16(&table[(size_t)i * 2]) * 16;
        if (offset >= in->size)
            return refuse(in, "Module file %s places %s %i at byte %ld, past its end (%ld bytes)", in->name, what,
                          first + i, offset, in->size);
        out->push_back(offset);
    }
    return true;
}

// An AdLib instrument of type 2-7: its name in Scream Tracker's words, and
// the voice it is: a melody instrument, or one of the five drums of the
// chip's percussion mode.
struct ADLIB_TYPE {
    const char *kind;
    SYNTHESISED_VOICE voice;
};
const ADLIB_TYPE adlib_types[] = {
    {"AdLib melody", SYNTHESISED_PITCHED},       {"AdLib bass drum", SYNTHESISED_DRUM_LOW},
    {"AdLib snare", SYNTHESISED_DRUM_MIDDLE},    {"AdLib tom", SYNTHESISED_DRUM_MIDDLE},
    {"AdLib cymbal", SYNTHESISED_DRUM_HIGH},     {"AdLib hi-hat", SYNTHESISED_DRUM_HIGH},
};

bool is_adlib(unsigned type) { return type >= S3M_ADLIB_MELODY && type <= S3M_ADLIB_HIHAT; }

// The sample a header describes: its data, loop, volume and tuning. An
// AdLib instrument is a synthesised voice: tuned and with a volume, but no data.
void read_sample(MODULE_INPUT *in, const unsigned char *h, bool signed_samples, SAMPLE_SOUND *s)
{
    s->volume = sample_volume(h[S3M_VOLUME_AT]);
    s->middle_c_rate = middle_c_rate_played(le32(h + S3M_C2SPD_AT));
    if (is_adlib(h[0]))
        s->synthesised = adlib_types[h[0] - S3M_ADLIB_MELODY].voice;
    if (h[0] != S3M_PCM_SAMPLE)
        return;
    if (h[S3M_PACKING_AT]) {
        mark_unreadable(s);
        return;
    }
    unsigned flags = h[S3M_FLAGS_AT];
    long at = ((long)h[S3M_MEMSEG_AT] << 16 | (long)le16(h + S3M_MEMSEG_AT + 1)) * 16;
    PCM_LAYOUT layout = {(flags & 4) != 0, !signed_samples, false};
    if (load_pcm_sample(in, at, le32(h + S3M_LENGTH_AT), layout, s) && flags & 1)
        set_sample_loop(s, le32(h + S3M_LOOP_START_AT), le32(h + S3M_LOOP_END_AT));
}

bool read_samples(MODULE_INPUT *in, MODULE *mod, const std::vector<long> &at, bool signed_samples)
{
    mod->samples.assign(at.size(), SAMPLE_SOUND());
    for (size_t i = 0; i < at.size(); i++) {
        unsigned char header[S3M_INSTRUMENT_BYTES];
        std::string what = "instrument " + std::to_string(i + 1);
        if (at[i] == 0) {  // no header: an empty slot
            mod->sample_names.push_back("");
            continue;
        }
        if (!read_at(in, at[i], header, sizeof header, what.c_str()))
            return false;
        // The player sets aside a sample's whole length before it reads the
        // data, and refuses the file when the data falls short: a length
        // past the file's end (up to 4 GiB, 16 GiB of 16-bit stereo frames)
        // is refused here, before that. The player reads every header of a
        // type other than 0 that bears the sample mark as a sample's.
        uint32_t length = le32(header + S3M_LENGTH_AT);
        bool played_as_sample = header[0] == S3M_PCM_SAMPLE ||
                                (header[0] != 0 && memcmp(header + S3M_SAMPLE_MARK_AT, "SCRS", 4) == 0);
        if (played_as_sample && length > (uint32_t)in->size)
            return refuse(in, "Module file %s: sample %zu is %u bytes long, more than the file's %ld", in->name,
                          i + 1, (unsigned)length, in->size);
        mod->sample_names.push_back(field_text(header + S3M_SAMPLE_NAME_AT, S3M_SAMPLE_NAME_BYTES));
        if (is_adlib(header[0])) {
            mod->sample_kinds.resize(i + 1);
            mod->sample_kinds[i] = adlib_types[header[0] - S3M_ADLIB_MELODY].kind;
        }
        read_sample(in, header, signed_samples, &mod->samples[i]);
    }
    return true;
}

// One stored note byte as a cell's note and octave.
void decode_note(unsigned char b, CELL *cell)
{
    cell->note = NO_NOTE;  // 255 and bytes past the keyboard leave the cell without one
    cell->octave = 0;
    // A note nibble past B counts on into the next octave, as the players
    // take it: 0x3C is C-4.
    int number = (b >> 4) * NOTE_NAMES + (b & 0x0F);
    if (b == S3M_NOTE_CUT) {
        cell->note = NOTE_CUT;
    } else if (b < S3M_NOTE_CUT && number < KEYBOARD_NOTES) {
        cell->note = (unsigned char)(number % NOTE_NAMES);
        cell->octave = (unsigned char)(number / NOTE_NAMES);
    }
}

// The packed bytes of one pattern, `size` of them, into pattern `p`: per
// entry a byte of flags and channel slot, then note and instrument, volume,
// effect and parameter as the flags say; a zero byte ends a row. Bytes that
// end before the last row leave the rest of the pattern empty, as the
// trackers play it; an entry cut short by the end is not read.
void unpack_pattern(MODULE *mod, const S3M_LAYOUT &layout, int p, const unsigned char *data, size_t size)
{
    size_t at = 0;
    for (int row = 0; row < S3M_ROWS && at < size; row++) {
        CELL *cells = row_to_fill(mod, p, row);
        while (at < size) {
            unsigned char what = data[at++];
            if (what == 0)
                break;
            size_t need = (what & 0x20 ? 2 : 0) + (what & 0x40 ? 1 : 0) + (what & 0x80 ? 2 : 0);
            if (size - at < need)
                return;
            // A second entry for a channel in one row sets only the fields it carries.
            int column = layout.column[what & 0x1F];
            CELL ignored = empty_cell();
            CELL &cell = column >= 0 ? cells[column] : ignored;
            if (what & 0x20) {
                decode_note(data[at], &cell);
                cell.instrument = data[at + 1];
                at += 2;
            }
            if (what & 0x40)
                cell.volume = data[at++];
            if (what & 0x80) {
                cell.effect = data[at];
                cell.param = data[at + 1];
                at += 2;
            }
        }
    }
}

// Pattern `p` at `offset` (0: none stored, the pattern stays empty). The
// length word before the packed bytes is not trusted: trackers differ on
// whether it counts itself, and some write it wrong; Scream Tracker and the
// players read the rows until the 64th ends, so this reader does too, up to
// the file's end at most.
bool read_pattern(MODULE_INPUT *in, MODULE *mod, const S3M_LAYOUT &layout, int p, long offset)
{
    if (offset == 0)
        return true;
    std::string what = "pattern " + std::to_string(p);
    unsigned char length[2];
    if (!read_at(in, offset, length, 2, what.c_str()))
        return false;
    // 64 rows of 32 full entries and their row ends: more than any pattern holds.
    const size_t most = (size_t)S3M_ROWS * (S3M_CHANNEL_SLOTS * 6 + 1);
    size_t available = (size_t)(in->size - offset - 2);
    std::vector<unsigned char> data(available < most ? available : most);
    if (!read_at(in, offset + 2, data.data(), data.size(), what.c_str()))
        return false;
    unpack_pattern(mod, layout, p, data.data(), data.size());
    return true;
}

}  // namespace

bool read_s3m(MODULE_INPUT *in, MODULE *mod)
{
    S3M_LAYOUT layout;
    if (!read_header(in, mod, &layout))
        return false;
    if (layout.orders && !read_at(in, S3M_HEADER_BYTES, mod->order, (size_t)layout.orders, "the order list"))
        return false;
    std::vector<long> instruments, patterns;
    long table = S3M_HEADER_BYTES + layout.orders;
    if (!parapointers(in, table, layout.instruments, "instrument", 1, &instruments) ||
        !parapointers(in, table + 2L * layout.instruments, layout.patterns, "pattern", 0, &patterns) ||
        !read_samples(in, mod, instruments, layout.signed_samples))
        return false;
    layout_patterns(mod, std::vector<int>((size_t)layout.patterns, S3M_ROWS));
    for (int p = 0; p < layout.patterns; p++)
        if (!read_pattern(in, mod, layout, p, patterns[(size_t)p]))
            return false;
    return true;
}
