// IT reader: header, order list, instrument and sample names, the packed
// patterns of 1 to 256 rows, reached through the file's offset tables, the
// instruments' note-sample keyboards and the samples' data, raw or in the
// IT 2.14 and 2.15 compressed forms (it_samples.cpp); the patterns are
// unpacked in it_patterns.cpp. The columns are the channels up to the highest
// one a pattern writes to. Every read is checked; a file whose header or
// patterns end early, name a place outside the file or do not fit the record
// is refused whole; a sample or keyboard the file does not hold whole is only
// marked unreadable (no sound, no keys).
#include <string>

#include "module/it_patterns.h"
#include "module/reader.h"

namespace {

enum {
    IT_HEADER_BYTES = 192,
    IT_TITLE_AT = 4,
    IT_TITLE_BYTES = 26,
    IT_ORDERS_AT = 32,  // u16 counts: orders, instruments, samples, patterns
    IT_INSTRUMENTS_AT = 34,
    IT_SAMPLES_AT = 36,
    IT_PATTERNS_AT = 38,
    IT_COMPATIBLE_WITH_AT = 42,
    IT_FLAGS_AT = 44,
    IT_GLOBAL_VOLUME_AT = 48,
    IT_SPEED_AT = 50,
    IT_TEMPO_AT = 51,
    IT_USES_INSTRUMENTS = 4,  // a flag
    IT_NAME_AT = 0x20,        // in an instrument header
    IT_SAMPLE_NAME_AT = 0x14,
    IT_NAME_BYTES = 26,
    IT_MOST_NAMES = 255,  // instruments and samples: a cell's instrument byte
    IT_MIDDLE_C = 60,  // C-5
    IT_KEYBOARD_AT = 0x40,  // in an instrument header, old (before 2.00) and new alike: note and sample per note
    IT_SAMPLE_HEADER_BYTES = 0x50,
    IT_SAMPLE_FLAGS_AT = 0x12,  // the bits below
    IT_SAMPLE_VOLUME_AT = 0x13,
    IT_SAMPLE_CONVERT_AT = 0x2E,  // bit 0: signed; bit 2: delta (in a compressed sample: the 2.15 form)
    IT_SAMPLE_LENGTH_AT = 0x30,   // frames, as are the loops
    IT_SAMPLE_LOOP_AT = 0x34,     // start and end
    IT_SAMPLE_C5SPEED_AT = 0x3C,  // frames a second at C-5
    IT_SAMPLE_SUSTAIN_AT = 0x40,  // start and end of the loop held while the key is down
    IT_SAMPLE_DATA_AT = 0x48,
    IT_SAMPLE_PRESENT = 1,
    IT_SAMPLE_16_BIT = 2,
    IT_SAMPLE_STEREO = 4,
    IT_SAMPLE_COMPRESSED = 8,
    IT_SAMPLE_LOOP = 0x10,
    IT_SAMPLE_SUSTAIN_LOOP = 0x20,
    IT_CONVERT_SIGNED = 1,
    IT_CONVERT_DELTA = 4,
    IT_215 = 0x215  // the first version whose compressed samples can be in the 2.15 form
};

struct IT_COUNTS {
    int orders, instruments, samples, patterns;
    bool uses_instruments;  // cells name instruments, whose keyboards pick the samples
    unsigned compatible_with;  // the version of the format written (cmwt), 0x214 for IT 2.14
};

bool count_fits(MODULE_INPUT *in, int count, int most, const char *what)
{
    if (count <= most)
        return true;
    return refuse(in, "Module file %s has %i %s; an IT holds at most %i", in->name, count, what, most);
}

bool read_header(MODULE_INPUT *in, MODULE *mod, IT_COUNTS *n)
{
    unsigned char h[IT_HEADER_BYTES];
    if (!read_at(in, 0, h, sizeof h, "the IT header"))
        return false;
    mod->notation = NOTATION_IT;
    mod->title = field_text(h + IT_TITLE_AT, IT_TITLE_BYTES);
    *n = {(int)le16(h + IT_ORDERS_AT), (int)le16(h + IT_INSTRUMENTS_AT), (int)le16(h + IT_SAMPLES_AT),
          (int)le16(h + IT_PATTERNS_AT), (le16(h + IT_FLAGS_AT) & IT_USES_INSTRUMENTS) != 0,
          le16(h + IT_COMPATIBLE_WITH_AT)};
    if (!count_fits(in, n->orders, MODULE_MOST_POSITIONS, "orders") ||
        !count_fits(in, n->instruments, IT_MOST_NAMES, "instruments") ||
        !count_fits(in, n->samples, IT_MOST_NAMES, "samples") ||
        !count_fits(in, n->patterns, MODULE_MOST_PATTERNS, "patterns"))
        return false;
    bool uses_instruments = n->uses_instruments;
    mod->names_numbered_from = 1;
    mod->instrument_slots = uses_instruments ? n->instruments : n->samples;
    mod->octaves_above_mod = 3;
    mod->middle_c = IT_MIDDLE_C;
    mod->order_has_markers = true;
    mod->song_length = n->orders;
    mod->speed = (int)speed_or_default(h[IT_SPEED_AT]);
    mod->header_lines = {header_line("Orders", n->orders),
                         header_line("Instruments", n->instruments),
                         header_line("Samples", n->samples),
                         header_line("Patterns", n->patterns),
                         std::string("Uses instruments: ") + (uses_instruments ? "yes" : "no"),
                         header_line("Speed", speed_or_default(h[IT_SPEED_AT])),
                         header_line("Tempo", tempo_or_default(h[IT_TEMPO_AT])),
                         header_line("Global volume", h[IT_GLOBAL_VOLUME_AT])};
    return true;
}

// The `count` offsets of the table at `at`, numbered from `first` in
// reasons; false (refused) when the table or a place it names lies outside
// the file. An offset of 0 stands for nothing stored.
bool offsets(MODULE_INPUT *in, long at, int count, const char *what, int first, std::vector<long> *out)
{
    std::vector<unsigned char> table((size_t)count * 4);
    std::string table_name = std::string("the ") + what + " offsets";
    if (count && !read_at(in, at, table.data(), table.size(), table_name.c_str()))
        return false;
    for (int i = 0; i < count; i++) {
        uint32_t offset = le32(&table[(size_t)i * 4]);
        if (offset >= (uint32_t)in->size)
            return refuse(in, "Module file %s places %s %i at byte %lu, past its end (%ld bytes)", in->name, what,
                          first + i, (unsigned long)offset, in->size);
        out->push_back((long)offset);
    }
    return true;
}

// The name field at `name_at` in each header `at` names.
bool read_names(MODULE_INPUT *in, const std::vector<long> &at, long name_at, const char *what,
                std::vector<std::string> *names)
{
    for (size_t i = 0; i < at.size(); i++) {
        unsigned char name[IT_NAME_BYTES];
        std::string where = std::string(what) + " " + std::to_string(i + 1);
        if (at[i] == 0) {
            names->push_back("");
            continue;
        }
        if (!read_at(in, at[i] + name_at, name, sizeof name, where.c_str()))
            return false;
        names->push_back(field_text(name, sizeof name));
    }
    return true;
}

// A compressed sample's `frames` frames at `at`, 8- or 16-bit.
bool read_compressed(MODULE_INPUT *in, long at, uint64_t frames, bool sixteen_bit, bool twice_delta, SAMPLE_SOUND *s)
{
    uint64_t span;
    std::vector<unsigned char> bytes;
    if (!it_compressed_span(in, at, frames, sixteen_bit, &span) || !read_sample_bytes(in, at, span, &bytes) ||
        !it_decompress(bytes.data(), bytes.size(), frames, sixteen_bit, twice_delta, &s->frames)) {
        mark_unreadable(s);
        return false;
    }
    return true;
}

// The sample whose header is at `at`, in a file of format version
// `compatible_with`: data, loop, volume and tuning. A stereo sample stores
// its left channel first, which is what is kept.
void read_sample(MODULE_INPUT *in, long at, unsigned compatible_with, SAMPLE_SOUND *s)
{
    std::vector<unsigned char> h;
    if (at == 0)
        return;
    if (!read_sample_bytes(in, at, IT_SAMPLE_HEADER_BYTES, &h)) {
        mark_unreadable(s);
        return;
    }
    unsigned flags = h[IT_SAMPLE_FLAGS_AT], convert = h[IT_SAMPLE_CONVERT_AT];
    s->volume = sample_volume(h[IT_SAMPLE_VOLUME_AT]);
    s->middle_c_rate = middle_c_rate_played(le32(&h[IT_SAMPLE_C5SPEED_AT]));
    if (!(flags & IT_SAMPLE_PRESENT))
        return;
    uint64_t frames = le32(&h[IT_SAMPLE_LENGTH_AT]);
    long data_at = (long)le32(&h[IT_SAMPLE_DATA_AT]);
    bool sixteen_bit = flags & IT_SAMPLE_16_BIT, loaded;
    // The delta flag means the 2.15 form only in a file of version 2.15 or
    // later: the player reads it so, and so does the tracker that wrote it.
    bool twice_delta = convert & IT_CONVERT_DELTA && compatible_with >= IT_215;
    if (flags & IT_SAMPLE_COMPRESSED)
        loaded = read_compressed(in, data_at, frames, sixteen_bit, twice_delta, s);
    else
        loaded = load_pcm_sample(in, data_at, frames, {sixteen_bit, !(convert & IT_CONVERT_SIGNED), false}, s);
    // The loop it plays once the key is up, else the one it plays while the key is held.
    int loop_at = flags & IT_SAMPLE_LOOP ? IT_SAMPLE_LOOP_AT : flags & IT_SAMPLE_SUSTAIN_LOOP ? IT_SAMPLE_SUSTAIN_AT : 0;
    if (loaded && loop_at)
        set_sample_loop(s, le32(&h[loop_at]), le32(&h[loop_at + 4]));
}

// The keyboard of the instrument whose header is at `at`: per note, the note
// it plays and the sample (1-based in the file, 0 or past the samples for none).
INSTRUMENT_KEYBOARD read_keyboard(MODULE_INPUT *in, long at, int samples)
{
    INSTRUMENT_KEYBOARD keys;
    std::vector<unsigned char> map;
    bool held = at != 0 && read_sample_bytes(in, at + IT_KEYBOARD_AT, 2 * IT_NOTES, &map);
    for (int n = 0; n < KEYBOARD_NOTES; n++) {
        int note = held ? map[2 * n] : 0, sample = held ? map[2 * n + 1] : 0;
        bool plays = note < IT_NOTES && sample >= 1 && sample <= samples;
        keys.sample[n] = (short)(plays ? sample - 1 : -1);
        keys.note[n] = (unsigned char)(plays ? note : n);
    }
    return keys;
}

}  // namespace

bool read_it(MODULE_INPUT *in, MODULE *mod)
{
    IT_COUNTS n;
    if (!read_header(in, mod, &n))
        return false;
    if (n.orders && !read_at(in, IT_HEADER_BYTES, mod->order, (size_t)n.orders, "the order list"))
        return false;
    std::vector<long> instruments, samples, offsets_of_patterns;
    long table = IT_HEADER_BYTES + n.orders;
    if (!offsets(in, table, n.instruments, "instrument", 1, &instruments) ||
        !offsets(in, table + 4L * n.instruments, n.samples, "sample", 1, &samples) ||
        !offsets(in, table + 4L * (n.instruments + n.samples), n.patterns, "pattern", 0, &offsets_of_patterns) ||
        !read_names(in, instruments, IT_NAME_AT, "instrument", &mod->instrument_names) ||
        !read_names(in, samples, IT_SAMPLE_NAME_AT, "sample", &mod->sample_names))
        return false;
    // Two passes over the packed bytes: the columns are known only once every
    // pattern has been seen.
    std::vector<IT_STORED_PATTERN> stored((size_t)n.patterns);
    std::vector<int> rows;
    int channels = 1;  // a song that writes nowhere still shows one empty column
    for (int p = 0; p < n.patterns; p++) {
        if (!read_it_pattern(in, p, offsets_of_patterns[(size_t)p], &stored[(size_t)p]) ||
            !unpack_it_pattern(in, p, stored[(size_t)p], nullptr, &channels))
            return false;
        rows.push_back(stored[(size_t)p].rows);
    }
    mod->samples.resize(samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        read_sample(in, samples[i], n.compatible_with, &mod->samples[i]);
    if (n.uses_instruments)
        for (long at : instruments)
            mod->keyboards.push_back(read_keyboard(in, at, n.samples));
    mod->channels = channels;
    mod->header_lines.insert(mod->header_lines.begin(), header_line("Channels", channels));
    layout_patterns(mod, rows);
    for (int p = 0; p < n.patterns; p++)
        unpack_it_pattern(in, p, stored[(size_t)p], mod, &channels);
    return true;
}
