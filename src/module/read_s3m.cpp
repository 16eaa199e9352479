// S3M reader: header, order list, sample names, the 64-row packed patterns
// and the samples' data, reached through the file's parapointers (offsets in
// 16-byte paragraphs). Every read is checked; a file whose header or
// patterns end early, name a place outside the file or do not fit the record
// is refused whole; a sample the file does not hold is only marked unreadable.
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
    S3M_PCM_SAMPLE = 1,  // the type byte of a sample header; others are AdLib instruments, without data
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

// The sample a header describes: its data, loop, volume and tuning.
void read_sample(MODULE_INPUT *in, const unsigned char *h, bool signed_samples, SAMPLE_SOUND *s)
{
    s->volume = sample_volume(h[S3M_VOLUME_AT]);
    s->middle_c_rate = middle_c_rate_played(le32(h + S3M_C2SPD_AT));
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
        read_sample(in, header, signed_samples, &mod->samples[i]);
    }
    return true;
}

// One stored note byte as a cell's note and octave.
void decode_note(unsigned char b, CELL *cell)
{
    if (b == S3M_NOTE_CUT) {
        cell->note = NOTE_CUT;
    } else if ((b & 0x0F) < NOTE_NAMES && (b >> 4) <= 9) {
        cell->note = b & 0x0F;
        cell->octave = b >> 4;
    }  // 255 and bytes naming no note leave the cell without one
}

// The packed bytes of one pattern, `size` of them, into pattern `p`: per
// entry a byte of flags and channel slot, then note and instrument, volume,
// effect and parameter as the flags say; a zero byte ends a row.
bool unpack_pattern(MODULE_INPUT *in, MODULE *mod, const S3M_LAYOUT &layout, int p, const unsigned char *data,
                    size_t size)
{
    size_t at = 0;
    for (int row = 0; row < S3M_ROWS; row++) {
        CELL *cells = row_to_fill(mod, p, row);
        for (;;) {
            if (at >= size)
                return refuse(in, "Module file %s: pattern %i's packed data runs past its %zu bytes at row %i",
                              in->name, p, size, row);
            unsigned char what = data[at++];
            if (what == 0)
                break;
            size_t need = (what & 0x20 ? 2 : 0) + (what & 0x40 ? 1 : 0) + (what & 0x80 ? 2 : 0);
            if (size - at < need)
                return refuse(in, "Module file %s: pattern %i's packed data runs past its %zu bytes at row %i",
                              in->name, p, size, row);
            CELL cell = empty_cell();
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
            int column = layout.column[what & 0x1F];
            if (column >= 0)
                cells[column] = cell;
        }
    }
    return true;
}

// Pattern `p` at `offset` (0: none stored, the pattern stays empty). The
// length word before the packed bytes counts them; trackers differ on whether
// it counts itself, so the longer reading is the limit.
bool read_pattern(MODULE_INPUT *in, MODULE *mod, const S3M_LAYOUT &layout, int p, long offset)
{
    if (offset == 0)
        return true;
    std::string what = "pattern " + std::to_string(p);
    unsigned char length[2];
    if (!read_at(in, offset, length, 2, what.c_str()))
        return false;
    size_t declared = le16(length);
    size_t available = (size_t)(in->size - offset - 2);
    std::vector<unsigned char> data(declared < available ? declared : available);
    if (!read_at(in, offset + 2, data.data(), data.size(), what.c_str()))
        return false;
    if (unpack_pattern(in, mod, layout, p, data.data(), data.size()))
        return true;
    if (declared > available)
        refuse(in, "Module file %s is cut short in pattern %i: it declares %zu bytes, the file holds %zu", in->name,
               p, declared, available);
    return false;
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
