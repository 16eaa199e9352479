/*
 * Turns a module description into the bytes of an XM file, and optionally writes them to disk.
 * Small constructors fill in notes, cells, patterns and a test tone. The builder appends to one
 * byte vector in file order: header, patterns, then instruments with their samples. Sizes and
 * counts come from the data unless a declared value overrides them, and an override changes the
 * field without changing how much data follows.
 */
#include "xmwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/xm_format.h"

// A negative row count gives no cells but is kept in `rows`, so it still reaches the pattern
// header.
XW_PATTERN xw_pattern(int rows, int channels)
{
    XW_PATTERN p;
    p.rows = rows;
    p.channels = channels;
    p.cells.assign((size_t)std::max(rows, 0) * channels, XW_CELL());
    return p;
}

int xw_note(const char *name)
{
    // A letter's index here is its semitone in the octave, the blanks standing for the sharps.
    // "A#5" gives 9 + 1 for the note, then 5 * 12 + 10 + 1 = 71.
    static const char *letters = "C D EF G A B";
    if (!name || std::strlen(name) < 3)
        return 0;
    if (std::strcmp(name, "===") == 0)
        return XM_NOTE_OFF;
    // A leading blank must be refused first, since strchr would find it among the sharps.
    const char *p = name[0] == ' ' ? nullptr : std::strchr(letters, name[0]);
    if (!p || name[2] < '0' || name[2] > '9')
        return 0;
    int note = (int)(p - letters) + (name[1] == '#' ? 1 : 0);
    return (name[2] - '0') * 12 + note + 1;
}

XW_CELL xw_cell(const char *name, int instrument, int volume, int effect, int param)
{
    XW_CELL c;
    c.note = xw_note(name);
    c.instrument = instrument;
    c.volume = volume;
    c.effect = effect;
    c.param = param;
    return c;
}

XW_INSTRUMENT xw_tone(const char *name, int period)
{
    XW_SAMPLE s;
    s.name = name;
    // The loop covers all 256 frames, so it joins smoothly only when `period` divides 256.
    for (int i = 0; i < 256; i++)
        s.data.push_back((int8_t)(100 * std::sin(2 * M_PI * i / period)));
    s.loop_length = 256;
    XW_INSTRUMENT instrument;
    instrument.name = name;
    instrument.samples.push_back(s);
    return instrument;
}

namespace {

// Longer text is cut and shorter text is padded with zeros; text that fills the width gets no
// terminator.
void put_text(std::vector<unsigned char> &out, const std::string &s, size_t width)
{
    for (size_t i = 0; i < width; i++)
        out.push_back(i < s.size() ? (unsigned char)s[i] : 0);
}

// Low byte first. Bits above 16 are dropped, so a negative int cast by the caller is stored as its
// low 16 bits.
void put16(std::vector<unsigned char> &out, unsigned value)
{
    out.push_back((unsigned char)(value & 0xFF));
    out.push_back((unsigned char)(value >> 8 & 0xFF));
}

void put32(std::vector<unsigned char> &out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One cell as a tracker packs it: all five bytes when every field is there,
// else a mask byte and the fields that are not zero.
void pack_cell(std::vector<unsigned char> &out, const XW_CELL &c)
{
    const int field[XM_CELL_FIELDS] = {c.note, c.instrument, c.volume, c.effect, c.param};
    unsigned mask = 0;
    for (int f = 0; f < XM_CELL_FIELDS; f++)
        mask |= field[f] ? 1u << f : 0;
    // A full cell has no mask byte and starts with its note. Note 49 with instrument 1 alone gives
    // mask 0x03 and takes three bytes; an empty cell takes just the mask byte.
    if (mask != 0x1F)
        out.push_back((unsigned char)(XM_CELL_PACKED | mask));
    for (int f = 0; f < XM_CELL_FIELDS; f++)
        if (mask & 1u << f)
            out.push_back((unsigned char)field[f]);
}

// Each row is packed for the module's channel count: missing channels become empty cells and
// surplus ones are dropped. `cells` must hold rows x p.channels entries unless `packed` replaces
// them or `packed_size` is 0.
void put_pattern(std::vector<unsigned char> &out, const XW_PATTERN &p, int channels)
{
    std::vector<unsigned char> packed = p.packed;
    if (packed.empty() && p.packed_size != 0)
        for (int r = 0; r < p.rows; r++)
            for (int ch = 0; ch < channels; ch++)
                pack_cell(packed, ch < p.channels ? p.cells[(size_t)r * p.channels + ch] : XW_CELL());
    put32(out, (uint32_t)p.header_length);
    out.push_back(0);  // packing type
    put16(out, (unsigned)p.rows);
    put16(out, (unsigned)(p.packed_size >= 0 ? p.packed_size : (int)packed.size()));
    // A longer declared header is filled up with zeros; a shorter one changes only the length
    // field, as the fixed fields are already written.
    for (int i = XM_PATTERN_HEADER; i < p.header_length; i++)
        out.push_back(0);
    out.insert(out.end(), packed.begin(), packed.end());
}

}  // namespace

const int8_t xw_adpcm_table[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};

// Greedy: each frame takes the table entry that lands nearest to it, the lower index on a tie.
// Frames 10 and 30 decode to 8 and 24 through entries 4 and 5, stored as the byte 0x54. An odd
// last frame leaves the high nibble 0.
std::vector<unsigned char> xw_adpcm(const std::vector<int8_t> &frames, std::vector<int8_t> *decoded)
{
    std::vector<unsigned char> out(xw_adpcm_table, xw_adpcm_table + 16);
    out.resize(16 + (frames.size() + 1) / 2);
    int8_t value = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        int best = 0;
        for (int n = 1; n < 16; n++)
            if (std::abs((int8_t)(value + xw_adpcm_table[n]) - frames[i]) <
                std::abs((int8_t)(value + xw_adpcm_table[best]) - frames[i]))
                best = n;
        // Continue from the decoded value, not the source frame, so that each choice corrects the
        // error left by the one before. The cast wraps at 8 bits, as in the comparison above.
        value = (int8_t)(value + xw_adpcm_table[best]);
        out[16 + i / 2] |= (unsigned char)(i % 2 ? best << 4 : best);
        // Appended, so whatever the caller's vector already holds stays in front.
        if (decoded)
            decoded->push_back(value);
    }
    return out;
}

namespace {

// Length and loop fields are in bytes while the description counts frames, so 16-bit values
// double: 100 frames are declared as 200. An ADPCM sample declares its frame count, not its stored
// size: 256 frames take 16 + 128 bytes but declare 256.
void put_sample_header(std::vector<unsigned char> &out, const XW_SAMPLE &s)
{
    bool wide = !s.data16.empty();
    uint32_t frame_bytes = wide ? 2 : 1, bytes = wide ? 2 * (uint32_t)s.data16.size() : (uint32_t)s.data.size();
    put32(out, s.declared_length >= 0 ? (uint32_t)s.declared_length : bytes);
    put32(out, (uint32_t)s.loop_start * frame_bytes);
    put32(out, (uint32_t)s.loop_length * frame_bytes);
    out.push_back((unsigned char)s.volume);
    out.push_back((unsigned char)(int8_t)s.finetune);
    unsigned loop = s.loop_length ? (s.ping_pong ? 2 : 1) : 0;
    out.push_back((unsigned char)(loop | (wide ? 0x10 : 0)));
    out.push_back(128);                        // panning
    out.push_back((unsigned char)(int8_t)s.relative_note);
    out.push_back(s.adpcm ? XM_ADPCM : 0);
    put_text(out, s.name, XM_NAME_BYTES);
}

// A sample's frames as XM stores them: each the difference to the one before.
void put_sample_data(std::vector<unsigned char> &out, const XW_SAMPLE &s)
{
    if (s.adpcm && s.data16.empty()) {
        std::vector<unsigned char> stored = xw_adpcm(s.data);
        out.insert(out.end(), stored.begin(), stored.end());
        return;
    }
    if (!s.data16.empty()) {
        uint16_t old = 0;
        for (int16_t v : s.data16) {
            // Unsigned arithmetic wraps modulo 65536, so a reader's running 16-bit sum restores
            // each frame even after a jump too big for int16_t.
            put16(out, (uint16_t)((uint16_t)v - old));
            old = (uint16_t)v;
        }
        return;
    }
    int8_t old = 0;
    for (int8_t v : s.data) {
        // The difference wraps too: from 100 to -100 is -200, stored as 56, and 100 + 56 wraps
        // back to -100.
        out.push_back((unsigned char)(int8_t)(v - old));
        old = v;
    }
}

// Sample headers all come first and the sample data follows in the same order, hence the two
// passes over `samples`.
void put_instrument(std::vector<unsigned char> &out, const XW_INSTRUMENT &in)
{
    size_t start = out.size();
    bool has_samples = !in.samples.empty();
    int header_size = in.header_size >= 0 ? in.header_size : has_samples ? XM_INSTRUMENT_HEADER : XM_INSTRUMENT_FIELDS;
    put32(out, (uint32_t)header_size);
    put_text(out, in.name, XM_NAME_BYTES);
    out.push_back(0);
    put16(out, (unsigned)(in.declared_samples >= 0 ? in.declared_samples : (int)in.samples.size()));
    // Depends on the samples present, not on the declared count, so the two can be made to
    // disagree.
    if (has_samples) {
        put32(out, (uint32_t)in.sample_header_size);
        for (int n = 0; n < 96; n++)
            out.push_back((unsigned char)(n < (int)in.keyboard.size() ? in.keyboard[n] : 0));
        out.insert(out.end(), 48 + 48 + 14 + 2 + 2, 0);  // no envelopes
    }
    // With samples the fields take 29 + 4 + 96 + 114 = 243 bytes, and zeros fill the default 263.
    // A smaller declared size makes the resize below cut fields already written.
    while (out.size() < start + (size_t)header_size)
        out.push_back(0);
    out.resize(start + (size_t)header_size);
    for (const XW_SAMPLE &s : in.samples) {
        size_t header_at = out.size();
        put_sample_header(out, s);
        // Cuts or zero-extends the header just written to the declared size, so the next one
        // starts where a reader using that size expects it.
        out.resize(header_at + (size_t)in.sample_header_size);
    }
    for (const XW_SAMPLE &s : in.samples)
        put_sample_data(out, s);
}

}  // namespace

std::vector<unsigned char> xw_build(const XW_MODULE &m)
{
    std::vector<unsigned char> out;
    put_text(out, "Extended Module: ", XM_ID_BYTES);
    put_text(out, m.title, XM_TITLE_BYTES);
    out.push_back(0x1A);
    put_text(out, m.tracker, XM_TRACKER_BYTES);
    put16(out, (unsigned)m.version);
    put32(out, (uint32_t)m.header_size);
    size_t positions = std::min(m.order.size(), (size_t)XM_POSITIONS);
    put16(out, (unsigned)(m.song_length >= 0 ? m.song_length : (int)positions));
    put16(out, (unsigned)m.restart);
    put16(out, (unsigned)m.channels);
    put16(out, (unsigned)(m.declared_patterns >= 0 ? m.declared_patterns : (int)m.patterns.size()));
    put16(out, (unsigned)(m.declared_instruments >= 0 ? m.declared_instruments : (int)m.instruments.size()));
    put16(out, m.linear ? 1 : 0);
    put16(out, (unsigned)m.speed);
    put16(out, (unsigned)m.tempo);
    for (size_t i = 0; i < XM_POSITIONS; i++)
        out.push_back(i < positions ? m.order[i] : 0);
    // The header size counts from its own field, not from the start of the file. A larger size
    // adds zeros before the first pattern; a smaller one cuts the header, though never below
    // XM_HEADER_FIELDS.
    out.resize((size_t)XM_HEADER_SIZE_AT + (size_t)std::max(m.header_size, (int)XM_HEADER_FIELDS), 0);
    // The header keeps `m.channels` as given; only the number of cells packed per row is clamped.
    int channels = std::max(1, std::min(m.channels, (int)XM_MOST_CHANNELS));
    for (const XW_PATTERN &p : m.patterns)
        put_pattern(out, p, channels);
    for (const XW_INSTRUMENT &in : m.instruments)
        put_instrument(out, in);
    return out;
}

bool xw_write(const char *path, const XW_MODULE &m)
{
    std::vector<unsigned char> bytes = xw_build(m);
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes
    // buffered bytes, so a full disk may show up only here. A failed write can leave a partial
    // file behind.
    return std::fclose(f) == 0 && ok;
}
