// XM reader: header, order list, instrument and sample names, every pattern
// at its own row count, each instrument's note-to-sample map and each
// sample's delta-coded 8- or 16-bit data with its loop and tuning. Every read
// is checked; a file that ends early, holds counts past what the format
// allows or packs a pattern past its declared size is refused whole. The
// samples' sizes lay out the file (the next instrument follows them), so
// sample data cut short refuses it too; a sample stored in a form this reader
// does not decode is only marked unreadable.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "module/reader.h"
#include "module/xm_format.h"

namespace {

const unsigned XM_MOST_TEMPO = 255;

// The header's facts that only the dump shows.
struct XM_FACTS {
    int patterns, instruments;
    std::string tracker;
    bool linear;
    unsigned speed, tempo;
};

// Where a pattern's packed cells are, found by the first walk over the file.
struct PACKED_PATTERN {
    int rows;
    long data_at;
    unsigned data_bytes;
};

bool read_counts(MODULE_INPUT *in, const unsigned char *h, MODULE *mod, XM_FACTS *facts)
{
    int *patterns = &facts->patterns, *instruments = &facts->instruments;
    mod->song_length = (int)le16(h + XM_SONG_LENGTH_AT);
    mod->restart_position = (int)le16(h + XM_RESTART_AT);
    mod->channels = (int)le16(h + XM_CHANNELS_AT);
    *patterns = (int)le16(h + XM_PATTERNS_AT);
    *instruments = (int)le16(h + XM_INSTRUMENTS_AT);
    if (mod->channels < 1 || mod->channels > XM_MOST_CHANNELS)
        return refuse(in, "Module file %s has %i channels; an XM of 1 to %i channels can be shown", in->name,
                      mod->channels, (int)XM_MOST_CHANNELS);
    if (mod->song_length > XM_POSITIONS)
        return refuse(in, "Module file %s has a song length of %i; at most %i positions fit", in->name,
                      mod->song_length, (int)XM_POSITIONS);
    if (*patterns > XM_MOST_PATTERNS)
        return refuse(in, "Module file %s has %i patterns; an XM holds at most %i", in->name, *patterns,
                      (int)XM_MOST_PATTERNS);
    if (*instruments > XM_MOST_INSTRUMENTS)
        return refuse(in, "Module file %s has %i instruments; an XM holds at most %i", in->name, *instruments,
                      (int)XM_MOST_INSTRUMENTS);
    return true;
}

// The header's tempo as the song plays: 0 as 125 (see tempo_or_default) and
// past 255 as 255, the highest FastTracker 2 sets. The player keeps the tempo
// in a byte: 300 would play as 44, and 256 as 0, which it divides by.
unsigned xm_tempo(unsigned stored) { return std::min(tempo_or_default(stored), XM_MOST_TEMPO); }

// The header's fields and the order list; `patterns_at` is where the first
// pattern starts.
bool read_header(MODULE_INPUT *in, MODULE *mod, XM_FACTS *facts, long *patterns_at)
{
    unsigned char h[XM_FIXED_BYTES];
    if (in->size < XM_FIXED_BYTES)
        return refuse(in, "Module file %s is too short: %ld bytes, an XM header needs %i", in->name, in->size,
                      (int)XM_FIXED_BYTES);
    if (!read_at(in, 0, h, sizeof h, "the header"))
        return false;
    unsigned version = le16(h + XM_VERSION_AT);
    if (version != XM_VERSION)
        return refuse(in, "Module file %s is an XM of version %X.%02X; only version 1.04 is read", in->name,
                      version >> 8, version & 0xFF);
    uint32_t header_size = le32(h + XM_HEADER_SIZE_AT);
    if (header_size < XM_HEADER_FIELDS)
        return refuse(in, "Module file %s declares a header of %u bytes; its fields need %i", in->name,
                      (unsigned)header_size, (int)XM_HEADER_FIELDS);
    *patterns_at = XM_HEADER_SIZE_AT + (long)header_size;
    if (!read_counts(in, h, mod, facts))
        return false;
    if (!read_at(in, XM_ORDER_AT, mod->order, (size_t)mod->song_length, "the order list"))
        return false;
    mod->notation = NOTATION_XM;
    mod->title.assign((const char *)h + XM_TITLE_AT, XM_TITLE_BYTES);
    mod->names_numbered_from = 1;
    mod->instrument_slots = facts->instruments;
    mod->octaves_above_mod = 2;  // XM's C-4 sounds as a MOD's C-2
    mod->middle_c = XM_MIDDLE_C;
    facts->tracker = field_text(h + XM_TRACKER_AT, XM_TRACKER_BYTES);
    facts->linear = le16(h + XM_FLAGS_AT) & 1;
    facts->speed = speed_or_default(le16(h + XM_SPEED_AT));
    mod->speed = (int)facts->speed;
    facts->tempo = xm_tempo(le16(h + XM_TEMPO_AT));
    return true;
}

// The header lines of the dump, once the samples are counted.
std::vector<std::string> header_lines(const MODULE *mod, const XM_FACTS &facts)
{
    return {
        "Tracker: " + facts.tracker,
        header_line("Channels", mod->channels),
        header_line("Patterns", facts.patterns),
        header_line("Instruments", facts.instruments),
        header_line("Samples", (long)mod->sample_names.size()),
        header_line("Restart position", mod->restart_position),
        std::string("Frequencies: ") + (facts.linear ? "linear" : "Amiga"),
        header_line("Speed", facts.speed),
        header_line("Tempo", facts.tempo),
    };
}

// The pattern headers from `at` on: each pattern's rows and where its packed
// cells are; `end` is where the instruments start.
bool find_patterns(MODULE_INPUT *in, long at, int count, std::vector<PACKED_PATTERN> *found, long *end)
{
    for (int p = 0; p < count; p++) {
        unsigned char h[XM_PATTERN_HEADER];
        std::string what = "the header of pattern " + std::to_string(p);
        if (!read_at(in, at, h, sizeof h, what.c_str()))
            return false;
        uint32_t header_length = le32(h);
        int rows = (int)le16(h + XM_PATTERN_ROWS_AT);
        if (header_length < XM_PATTERN_HEADER)
            return refuse(in, "Module file %s declares a header of %u bytes for pattern %i; its fields need %i",
                          in->name, (unsigned)header_length, p, (int)XM_PATTERN_HEADER);
        if (rows < 1 || rows > XM_MOST_ROWS)
            return refuse(in, "Module file %s has %i rows in pattern %i; a pattern has 1 to %i", in->name, rows, p,
                          (int)XM_MOST_ROWS);
        PACKED_PATTERN packed = {rows, at + (long)header_length, le16(h + XM_PATTERN_SIZE_AT)};
        if (packed.data_at > in->size || (long)packed.data_bytes > in->size - packed.data_at)
            return refuse(in, "Module file %s is cut short inside pattern %i: it needs %ld bytes", in->name, p,
                          packed.data_at + (long)packed.data_bytes);
        found->push_back(packed);
        at = packed.data_at + packed.data_bytes;
    }
    *end = at;
    return true;
}

// One cell from `data` at `*pos`: a full five-byte cell, or a mask byte and
// the fields it names. False when the cell runs past `size`.
bool unpack_cell(const unsigned char *data, size_t size, size_t *pos, CELL *cell)
{
    unsigned mask = 0x1F;
    if (data[*pos] & XM_CELL_PACKED)
        mask = data[(*pos)++] & 0x1F;
    unsigned char field[XM_CELL_FIELDS] = {};
    for (int f = 0; f < XM_CELL_FIELDS; f++) {
        if (!(mask & 1u << f))
            continue;
        if (*pos >= size)
            return false;
        field[f] = data[(*pos)++];
    }
    int note = field[0];
    if (note >= 1 && note <= XM_HIGHEST_NOTE) {
        cell->note = (unsigned char)((note - 1) % NOTE_NAMES);
        cell->octave = (unsigned char)((note - 1) / NOTE_NAMES);
    } else if (note == XM_NOTE_OFF) {
        cell->note = NOTE_OFF;
    }
    cell->instrument = field[1];
    cell->volume = field[2] ? field[2] : (unsigned short)NO_VOLUME;  // 0 is no command
    cell->effect = field[3];
    cell->param = field[4];
    return true;
}

// Pattern `p`'s packed cells, row by row and channel by channel, into the
// record. Packed data that ends before the last row leaves the rest empty.
bool unpack_pattern(MODULE_INPUT *in, MODULE *mod, int p, const PACKED_PATTERN &packed,
                    std::vector<unsigned char> *data)
{
    data->resize(packed.data_bytes);
    std::string what = "pattern " + std::to_string(p);
    if (packed.data_bytes && !read_at(in, packed.data_at, data->data(), data->size(), what.c_str()))
        return false;
    size_t pos = 0;
    for (int r = 0; r < packed.rows && pos < data->size(); r++) {
        CELL *row = row_to_fill(mod, p, r);
        for (int ch = 0; ch < mod->channels && pos < data->size(); ch++) {
            if (!unpack_cell(data->data(), data->size(), &pos, &row[ch]))
                return refuse(in, "Module file %s packs row %i of pattern %i past the pattern's %u bytes", in->name,
                              r, p, packed.data_bytes);
        }
    }
    return true;
}

bool read_patterns(MODULE_INPUT *in, MODULE *mod, int count, long at, long *end)
{
    std::vector<PACKED_PATTERN> found;
    if (!find_patterns(in, at, count, &found, end))
        return false;
    std::vector<int> rows;
    for (const PACKED_PATTERN &packed : found)
        rows.push_back(packed.rows);
    layout_patterns(mod, rows);
    std::vector<unsigned char> data;
    for (int p = 0; p < count; p++)
        if (!unpack_pattern(in, mod, p, found[p], &data))
            return false;
    return true;
}

// One sample header's fields.
struct XM_SAMPLE_FIELDS {
    uint32_t bytes, loop_start, loop_length;
    SAMPLE_SOUND sound;  // volume and tuning so far
    unsigned type;
    bool packed;  // ModPlug's 4-bit ADPCM, which this reader does not decode
};

// The sample headers of instrument `number` at `at` (`count` of `header_size`
// bytes each): their names into the record, their fields into `headers`.
bool read_sample_headers(MODULE_INPUT *in, MODULE *mod, int number, long at, int count, uint32_t header_size,
                         std::vector<XM_SAMPLE_FIELDS> *headers)
{
    for (int s = 0; s < count; s++) {
        unsigned char h[XM_SAMPLE_HEADER];
        std::string what = "sample " + std::to_string(s + 1) + " of instrument " + std::to_string(number);
        if (!read_at(in, at + (long)s * header_size, h, sizeof h, what.c_str()))
            return false;
        mod->sample_names.push_back(field_text(h + XM_SAMPLE_NAME_AT, XM_NAME_BYTES));
        XM_SAMPLE_FIELDS header = {le32(h), le32(h + 4), le32(h + 8), SAMPLE_SOUND(), h[XM_SAMPLE_TYPE_AT],
                                   h[XM_SAMPLE_PACKING_AT] == XM_ADPCM};
        header.sound.volume = sample_volume(h[XM_SAMPLE_VOLUME_AT]);
        double semitones = (int8_t)h[XM_SAMPLE_RELATIVE_NOTE_AT] + (int8_t)h[XM_SAMPLE_FINETUNE_AT] / 128.0;
        header.sound.middle_c_rate = XM_MIDDLE_C_RATE * std::exp2(semitones / 12.0);
        headers->push_back(header);
    }
    return true;
}

// A sample's data, which starts at `at` and is whole in the file.
void decode_sample(MODULE_INPUT *in, const XM_SAMPLE_FIELDS &h, long at, SAMPLE_SOUND *s)
{
    *s = h.sound;
    if (h.packed) {
        mark_unreadable(s);
        return;
    }
    PCM_LAYOUT layout = {(h.type & XM_SAMPLE_16_BIT) != 0, false, true};
    unsigned frame_bytes = pcm_frame_bytes(layout);  // a 16-bit sample's odd last byte is no frame
    if (!load_pcm_sample(in, at, h.bytes / frame_bytes, layout, s))
        return;
    if (h.type & XM_LOOP_TYPE && h.loop_length >= frame_bytes)
        set_sample_loop(s, h.loop_start / frame_bytes, ((uint64_t)h.loop_start + h.loop_length) / frame_bytes);
}

// Instrument `number`'s map of notes to its samples, whose first is
// `first_sample` in the record, from the `header_size` bytes at `start`.
bool read_keyboard(MODULE_INPUT *in, MODULE *mod, int number, long start, uint32_t header_size, int samples,
                   int first_sample)
{
    INSTRUMENT_KEYBOARD keys;
    unsigned char map[XM_HIGHEST_NOTE] = {};  // a header too short for the map plays the first sample
    std::string what = "the note map of instrument " + std::to_string(number);
    if (header_size >= XM_NOTE_MAP_AT + XM_HIGHEST_NOTE && samples > 0 &&
        !read_at(in, start + XM_NOTE_MAP_AT, map, sizeof map, what.c_str()))
        return false;
    for (int n = 0; n < KEYBOARD_NOTES; n++) {
        bool held = n < XM_HIGHEST_NOTE && map[n] < samples;
        keys.sample[n] = (short)(held ? first_sample + map[n] : -1);
        keys.note[n] = (unsigned char)n;
    }
    mod->keyboards.push_back(keys);
    return true;
}

// The `samples` samples of instrument `number`, whose header starts at
// `start` and declares `header_size` bytes: their names, data, loops and
// tuning into the record, and `*end` past their sample data.
bool read_samples(MODULE_INPUT *in, MODULE *mod, int number, long start, uint32_t header_size, int samples,
                  long *end)
{
    unsigned char size_field[4];
    std::string what = "the header of instrument " + std::to_string(number);
    if (!read_at(in, start + XM_SAMPLE_HEADER_SIZE_AT, size_field, sizeof size_field, what.c_str()))
        return false;
    uint32_t sample_header_size = le32(size_field);
    if (sample_header_size < XM_SAMPLE_HEADER)
        return refuse(in, "Module file %s declares sample headers of %u bytes in instrument %i; their fields need %i",
                      in->name, (unsigned)sample_header_size, number, (int)XM_SAMPLE_HEADER);
    long headers_at = start + (long)header_size, data_bytes = 0;
    std::vector<XM_SAMPLE_FIELDS> headers;
    if (!read_sample_headers(in, mod, number, headers_at, samples, sample_header_size, &headers))
        return false;
    for (const XM_SAMPLE_FIELDS &h : headers)
        data_bytes += h.bytes;
    long data_at = headers_at + (long)samples * sample_header_size;
    if (data_at > in->size || data_bytes > in->size - data_at)
        return refuse(in, "Module file %s is cut short in the sample data of instrument %i: it needs %ld bytes, it has %ld",
                      in->name, number, data_at + data_bytes, in->size);
    size_t first = mod->samples.size();
    mod->samples.resize(first + headers.size());
    for (size_t s = 0; s < headers.size(); s++) {
        decode_sample(in, headers[s], data_at, &mod->samples[first + s]);
        data_at += headers[s].bytes;
    }
    *end = data_at;
    return read_keyboard(in, mod, number, start, header_size, samples, (int)first);
}

// Instrument `number` at `*at`: its name, its samples' names, and `*at`
// moved past its sample data; `*empty` when it has no samples.
bool read_instrument(MODULE_INPUT *in, MODULE *mod, int number, long *at, bool *empty)
{
    unsigned char h[XM_INSTRUMENT_FIELDS];
    std::string what = "the header of instrument " + std::to_string(number);
    if (!read_at(in, *at, h, sizeof h, what.c_str()))
        return false;
    uint32_t header_size = le32(h);
    int samples = (int)le16(h + XM_INSTRUMENT_SAMPLES_AT);
    mod->instrument_names.push_back(field_text(h + XM_INSTRUMENT_NAME_AT, XM_NAME_BYTES));
    if (header_size < XM_INSTRUMENT_FIELDS)
        return refuse(in, "Module file %s declares a header of %u bytes for instrument %i; its fields need %i",
                      in->name, (unsigned)header_size, number, (int)XM_INSTRUMENT_FIELDS);
    if (samples > XM_MOST_SAMPLES)
        return refuse(in, "Module file %s has %i samples in instrument %i; an instrument holds at most %i", in->name,
                      samples, number, (int)XM_MOST_SAMPLES);
    *empty = samples == 0;
    if (samples == 0) {
        *at += (long)header_size;
        return read_keyboard(in, mod, number, *at, header_size, 0, 0);  // every note plays nothing
    }
    return read_samples(in, mod, number, *at, header_size, samples, at);
}

}  // namespace

bool read_xm(MODULE_INPUT *in, MODULE *mod)
{
    XM_FACTS facts;
    long at = 0;
    if (!read_header(in, mod, &facts, &at) || !read_patterns(in, mod, facts.patterns, at, &at))
        return false;
    for (int i = 1; i <= facts.instruments; i++) {
        bool empty = false;
        if (!read_instrument(in, mod, i, &at, &empty))
            return false;
    }
    mod->header_lines = header_lines(mod, facts);
    return true;
}

