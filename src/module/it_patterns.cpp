// IT packed patterns: each entry names its channel and, through a mask, the
// fields it writes; a mask's high four bits say "the channel's last value"
// for those fields instead. The mask and the values are remembered per
// channel across the rows of one pattern, never from one pattern to the next.
#include <string>

#include "module/it_patterns.h"
#include "module/reader.h"

namespace {

enum {
    IT_PATTERN_HEADER_BYTES = 8,
    IT_CHANNELS = 64,
    IT_NOTE_OFF = 255,
    IT_NOTE_CUT = 254,
    IT_LAST_FINE_VOLUME = 84,  // volume column: 0-64 volume, 65-84 fine volume slides up and down
    IT_MOST_PATTERN_BYTES = 0xFFFF  // a pattern's packed size is a 16-bit field
};

// What the packing remembers per channel: the last mask, and the last
// note, instrument, volume column and effect written there.
struct CHANNEL_MEMORY {
    unsigned char mask = 0, note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

// The fields an entry holds, written or remembered: the low four bits of a
// mask, whose high four say "the channel's last one".
enum { FIELD_NOTE = 1, FIELD_INSTRUMENT = 2, FIELD_VOLUME = 4, FIELD_EFFECT = 8, REMEMBERED = 4 };

// One entry of the packed data as the player reads it: its channel, the
// fields it holds and their values, remembered ones filled in, and the mask
// it was packed with (merged ones: the masks of the entries merged).
struct IT_EVENT {
    int channel;
    unsigned char fields, note, instrument, volume, effect, param;
    unsigned char masks[2];
};

typedef std::vector<std::vector<IT_EVENT>> EVENT_ROWS;

void decode_note(unsigned char b, CELL *cell)
{
    if (b < IT_NOTES) {
        cell->note = b % NOTE_NAMES;
        cell->octave = b / NOTE_NAMES;
    } else {
        cell->note = b == IT_NOTE_OFF ? NOTE_OFF : b == IT_NOTE_CUT ? NOTE_CUT : NOTE_FADE;
    }
}

// The event of an entry whose mask is `mask` and whose written fields are at
// `data`, the channel's memory `m` updated.
IT_EVENT unpacked_event(int channel, unsigned char mask, const unsigned char *data, CHANNEL_MEMORY *m)
{
    size_t at = 0;
    if (mask & FIELD_NOTE)
        m->note = data[at++];
    if (mask & FIELD_INSTRUMENT)
        m->instrument = data[at++];
    if (mask & FIELD_VOLUME)
        m->volume = data[at++];
    if (mask & FIELD_EFFECT) {
        m->effect = data[at];
        m->param = data[at + 1];
    }
    unsigned char fields = (unsigned char)((mask | mask >> REMEMBERED) & 15);
    return {channel, fields, m->note, m->instrument, m->volume, m->effect, m->param, {mask, mask}};
}

CELL cell_of(const IT_EVENT &e)
{
    CELL cell = empty_cell();
    if (e.fields & FIELD_NOTE)
        decode_note(e.note, &cell);
    if (e.fields & FIELD_INSTRUMENT)
        cell.instrument = e.instrument;
    if (e.fields & FIELD_VOLUME)
        cell.volume = e.volume;
    if (e.fields & FIELD_EFFECT) {
        cell.effect = e.effect;
        cell.param = e.param;
    }
    return cell;
}

size_t entry_bytes(unsigned char mask) { return (mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask & 8 ? 2 : 0); }

// The events of `rows` rows of packed data, row by row, in the order they
// are stored (an entry whose mask names no field is none), and in `*end`
// where the last row ends. False when the data ends first, `*short_row`
// then the row it ends in.
bool packed_events(const unsigned char *data, size_t size, int rows, EVENT_ROWS *out, size_t *end, int *short_row)
{
    CHANNEL_MEMORY memory[IT_CHANNELS];
    out->assign((size_t)rows, {});
    size_t at = 0;
    for (int row = 0; row < rows; row++) {
        *short_row = row;
        for (;;) {
            if (at >= size)
                return false;
            unsigned char what = data[at++];
            if (what == 0)
                break;
            int channel = (what - 1) & (IT_CHANNELS - 1);
            CHANNEL_MEMORY *m = &memory[channel];
            if (what & 0x80) {
                if (at >= size)
                    return false;
                m->mask = data[at++];
            }
            size_t need = entry_bytes(m->mask);
            if (size - at < need)
                return false;
            IT_EVENT e = unpacked_event(channel, m->mask, data + at, m);
            at += need;
            if (e.fields)
                (*out)[(size_t)row].push_back(e);
        }
    }
    *end = at;
    return true;
}

}  // namespace

bool unpack_it_pattern(MODULE_INPUT *in, int p, const IT_STORED_PATTERN &stored, MODULE *mod, int *channels)
{
    if (stored.data.empty())  // not stored, or stored without bytes: the player's empty pattern
        return true;
    EVENT_ROWS rows;
    size_t end;
    int short_row;
    if (!packed_events(stored.data.data(), stored.data.size(), stored.rows, &rows, &end, &short_row))
        return refuse(in, "Module file %s: pattern %i's packed data runs past its %zu bytes at row %i", in->name, p,
                      stored.data.size(), short_row);
    for (int row = 0; row < stored.rows; row++)
        for (const IT_EVENT &e : rows[(size_t)row]) {
            if (mod)
                row_to_fill(mod, p, row)[e.channel] = cell_of(e);
            else if (e.channel + 1 > *channels)
                *channels = e.channel + 1;
        }
    return true;
}

bool read_it_pattern(MODULE_INPUT *in, int p, long offset, IT_STORED_PATTERN *out)
{
    out->rows = MODULE_DEFAULT_ROWS;
    if (offset == 0)
        return true;
    std::string what = "pattern " + std::to_string(p);
    unsigned char header[IT_PATTERN_HEADER_BYTES];
    if (!read_at(in, offset, header, sizeof header, what.c_str()))
        return false;
    out->rows = (int)le16(header + 2);
    if (out->rows < 1 || out->rows > MODULE_MOST_ROWS)
        return refuse(in, "Module file %s: pattern %i has %i rows; 1 to %i can be shown", in->name, p, out->rows,
                      (int)MODULE_MOST_ROWS);
    out->data.resize(le16(header));
    if ((long)out->data.size() > in->size - offset - IT_PATTERN_HEADER_BYTES)
        return refuse(in, "Module file %s is cut short in pattern %i: it needs %ld bytes, it has %ld", in->name, p,
                      offset + IT_PATTERN_HEADER_BYTES + (long)out->data.size(), in->size);
    return read_at(in, offset + IT_PATTERN_HEADER_BYTES, out->data.data(), out->data.size(), what.c_str());
}

