/*
 * Builds an Impulse Tracker module in memory as one growing byte buffer. itw_build lays down the
 * fixed header, the orders and a zeroed offset table, then appends instruments, sample headers,
 * patterns and sample data, filling each table slot once the position it names is known. Pattern
 * cells go through itw_pack, which keeps one MEMORY per channel so that repeated values cost no
 * bytes. Sample frames go through sample_bytes and, when packed, itw_compress, which turns them
 * into differences and writes those at a bit width that follows their size. A DEPTH carries the
 * constants, so 8-bit and 16-bit samples share that code.
 */
#include "itwriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Stores the low byte first into bytes that must already exist; the buffer is not grown here.
void put16(std::vector<unsigned char> *b, size_t at, unsigned v)
{
    (*b)[at] = (unsigned char)v;
    (*b)[at + 1] = (unsigned char)(v >> 8);
}

void put32(std::vector<unsigned char> *b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Longer text is cut at `bytes` and gets no terminator; after shorter text the zeros left by the
// resize remain.
void put_text(std::vector<unsigned char> *b, size_t at, const std::string &text, size_t bytes)
{
    memcpy(b->data() + at, text.data(), text.size() < bytes ? text.size() : bytes);
}

// The channel's last mask and values, as the reader remembers them.
struct MEMORY {
    // -1 equals no value that gets packed, so the first use of each field is written out in full.
    int mask = -1, note = -1, instrument = -1, volume = -1, effect = -1, param = -1;
};

// One field: repeated from memory (bit `again`) or written (bit `bit`).
void field(int value, int *last, int bit, int again, int *mask, std::vector<unsigned char> *bytes)
{
    if (value == *last) {
        *mask |= again;
        return;
    }
    *mask |= bit;
    *last = value;
    bytes->push_back((unsigned char)value);
}

void pack_cell(const ITW_CELL &c, int channel, MEMORY *m, std::vector<unsigned char> *out)
{
    int mask = 0;
    std::vector<unsigned char> bytes;
    if (c.note >= 0)
        field(c.note, &m->note, 1, 16, &mask, &bytes);
    if (c.instrument)
        field(c.instrument, &m->instrument, 2, 32, &mask, &bytes);
    if (c.volume >= 0)
        field(c.volume, &m->volume, 4, 64, &mask, &bytes);
    // Effect and parameter share one mask bit, so both must match the memory to be repeated; a
    // change in either writes both.
    if (c.effect || c.param) {
        if (c.effect == m->effect && c.param == m->param) {
            mask |= 128;
        } else {
            mask |= 8;
            m->effect = c.effect;
            m->param = c.param;
            bytes.push_back((unsigned char)c.effect);
            bytes.push_back((unsigned char)c.param);
        }
    }
    // An empty cell takes no bytes and leaves the channel's memory as it was.
    if (!mask)
        return;
    // Without the top bit on the channel byte the reader reuses the channel's last mask. C-5 with
    // instrument 1 on three rows of channel 0 gives 0x81 3 60 1, then 0x81 48, then just 0x01.
    // Adding 1 to the channel keeps 0 free to end a row.
    if (mask == m->mask) {
        out->push_back((unsigned char)(channel + 1));
    } else {
        out->push_back((unsigned char)((channel + 1) | 0x80));
        out->push_back((unsigned char)mask);
        m->mask = mask;
    }
    out->insert(out->end(), bytes.begin(), bytes.end());
}


// The sizes the compressed form knows: the widest width (its top bit names
// a change), the frames a block holds, the bits after a narrow width's
// escape and the values after a middle width's border that change it.
struct DEPTH {
    int top, block, escape_bits, span, bits;
};
const DEPTH depth8 = {9, 0x8000, 3, 8, 8}, depth16 = {17, 0x4000, 4, 16, 16};

// Writes bit fields low bit first.
struct BIT_WRITER {
    std::vector<unsigned char> bytes;
    size_t bit = 0;
    void put(uint32_t value, int width)
    {
        for (int i = 0; i < width; i++, bit++) {
            if (bit % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= (unsigned char)((value >> i & 1) << (bit % 8));
        }
    }
};

uint32_t frame_mask(const DEPTH &d) { return (1u << d.bits) - 1; }

// The last value before the codes that name a change, for widths from 7 up to one below the top.
// For 8-bit data at width 7 it is 63 - 4 = 59, so 60 to 67 are changes.
uint32_t border(const DEPTH &d, int width) { return (frame_mask(d) >> (d.top - width)) - d.span / 2; }

// True when the decoder reads `v` back as a value at `width`, not as a change.
bool fits(int v, int width, const DEPTH &d)
{
    if (width == d.top)
        return true;
    // The signed range of the width. Width 1 allows -1 and 0 here, but -1 is the escape pattern
    // below, so it holds only zeros.
    if (v < -(1 << (width - 1)) || v >= 1 << (width - 1))
        return false;
    uint32_t u = (uint32_t)v & ((1u << width) - 1);
    if (width < 7)
        return u != 1u << (width - 1);
    // The reserved codes straddle the sign change: at width 7 in 8-bit data, 60 to 63 and -64 to
    // -61 need another width.
    return !(u > border(d, width) && u <= border(d, width) + (uint32_t)d.span);
}

// The narrowest width that holds every value of `v` from `from` for a few values.
int narrowest(const std::vector<int> &v, size_t from, const DEPTH &d)
{
    // Looking 16 values ahead keeps a single small value from narrowing the width just before
    // larger ones.
    size_t end = std::min(v.size(), from + 16);
    for (int w = 1; w < d.top; w++) {
        bool all = true;
        for (size_t i = from; i < end && all; i++)
            all = fits(v[i], w, d);
        if (all)
            return w;
    }
    return d.top;
}

// `to` must differ from `from`: the code skips the current width, so widths above it are numbered
// one lower. From 3 to 6 in 8-bit data the count is 5, written as the escape 4 in 3 bits and then
// 4 in 3 bits. From 7 to 4 it is the single value 59 + 4 = 63.
void change_width(BIT_WRITER *out, int from, int to, const DEPTH &d)
{
    uint32_t count = (uint32_t)(to < from ? to : to - 1);
    if (from < 7) {
        out->put(1u << (from - 1), from);
        out->put(count - 1, d.escape_bits);
    } else if (from < d.top) {
        out->put(border(d, from) + count, from);
    } else {
        out->put(1u << d.bits | (uint32_t)(to - 1), from);
    }
}

// One block's values (the differences the decoder sums) as its bit stream.
std::vector<unsigned char> compress_block(const std::vector<int> &values, const DEPTH &d)
{
    BIT_WRITER out;
    int width = d.top;
    for (size_t i = 0; i < values.size(); i++) {
        int best = narrowest(values, i, d);
        // A change costs bits itself, so narrowing waits until it saves at least two bits a value.
        // A value that does not fit forces the change, and `best` then differs from `width`
        // because it was chosen to hold that value.
        if (!fits(values[i], width, d) || best < width - 1) {
            change_width(&out, width, best, d);
            width = best;
        }
        // At the widest width the top bit is left clear: set, it names a change.
        out.put((uint32_t)values[i] & (width == d.top ? frame_mask(d) : (1u << width) - 1), width);
    }
    return out.bytes;
}

// A value held to the frame's size, as a signed number.
int wrapped(int v, const DEPTH &d)
{
    // Differences wrap as the frames do: from -128 to 127 is 255, kept as -1, and adding -1 to
    // -128 in 8 bits gives 127 again.
    uint32_t u = (uint32_t)v & frame_mask(d);
    return u >> (d.bits - 1) ? (int)u - (1 << d.bits) : (int)u;
}

}  // namespace

std::vector<unsigned char> itw_compress(const std::vector<int> &frames, bool sixteen_bit, bool twice_delta)
{
    const DEPTH &d = sixteen_bit ? depth16 : depth8;
    std::vector<unsigned char> out;
    for (size_t start = 0; start < frames.size(); start += (size_t)d.block) {
        size_t end = std::min(frames.size(), start + (size_t)d.block);
        std::vector<int> values;
        // Both memories restart with each block, as does the width in compress_block, so a block
        // decodes without the one before it.
        int previous = 0, previous_step = 0;
        for (size_t i = start; i < end; i++) {
            // Frames 10, 13, 17 give the steps 10, 3, 4; with twice_delta the values are 10, -7,
            // 1.
            int step = wrapped(frames[i] - previous, d);
            values.push_back(twice_delta ? wrapped(step - previous_step, d) : step);
            previous = frames[i];
            previous_step = step;
        }
        std::vector<unsigned char> block = compress_block(values, d);
        out.push_back((unsigned char)(block.size() & 0xFF));
        out.push_back((unsigned char)(block.size() >> 8));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

namespace {

// A sample's frames as the file stores them, with the flags and convert
// byte that say how.
std::vector<unsigned char> sample_bytes(const ITW_SAMPLE &s, unsigned *flags, unsigned *convert)
{
    bool wide = !s.data16.empty();
    std::vector<int> frames;
    for (size_t i = 0; i < (wide ? s.data16.size() : s.data.size()); i++)
        frames.push_back(wide ? s.data16[i] : s.data[i]);
    *flags = wide ? 2 : 0;
    *convert = s.is_unsigned && s.packing == ITW_RAW ? 0 : 1;
    if (s.packing != ITW_RAW) {
        *flags |= 8;
        *convert |= s.packing == ITW_IT215 ? 4 : 0;
        return itw_compress(frames, wide, s.packing == ITW_IT215);
    }
    std::vector<unsigned char> out;
    for (int f : frames) {
        // Flipping the top bit moves signed frames to unsigned ones: -128 becomes 0 and 0 becomes
        // 0x80 in 8 bits.
        unsigned stored = (unsigned)f ^ (s.is_unsigned ? (wide ? 0x8000u : 0x80u) : 0u);
        out.push_back((unsigned char)stored);
        if (wide)
            out.push_back((unsigned char)(stored >> 8));
    }
    return out;
}

}  // namespace

ITW_KEYBOARD itw_keyboard(int sample)
{
    ITW_KEYBOARD k;
    for (int n = 0; n < 120; n++) {
        k.note[n] = (unsigned char)n;
        k.sample[n] = (unsigned char)sample;
    }
    return k;
}

// Reads exactly three characters, the last an octave digit: "C-5" is 5 * 12 + 0 = 60. An unknown
// letter pair gives -1, which a cell takes as no note.
int itw_note(const char *name)
{
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    for (int n = 0; n < 12; n++)
        if (name[0] == letters[2 * n] && name[1] == letters[2 * n + 1])
            return (name[2] - '0') * 12 + n;
    return -1;
}

ITW_CELL itw_cell(const char *name, int instrument, int volume, int effect, int param)
{
    ITW_CELL c;
    c.note = itw_note(name);
    c.instrument = instrument;
    c.volume = volume;
    c.effect = effect;
    c.param = param;
    return c;
}

std::vector<unsigned char> itw_pack(const ITW_PATTERN &p)
{
    std::vector<unsigned char> out;
    // Declared here so that it lasts from row to row but starts afresh with each pattern, which
    // can then be decoded alone.
    MEMORY memory[ITW_CHANNELS];
    for (int r = 0; r < p.rows; r++) {
        for (int ch = 0; ch < ITW_CHANNELS; ch++)
            pack_cell(p.at(r, ch), ch, &memory[ch], &out);
        out.push_back(0);
    }
    return out;
}

std::vector<unsigned char> itw_build(const ITW_MODULE &m)
{
    std::vector<unsigned char> b(192);
    memcpy(&b[0], "IMPM", 4);
    put_text(&b, 4, m.title, 26);
    put16(&b, 30, 0x1004);
    put16(&b, 32, (unsigned)m.order.size());
    put16(&b, 34, (unsigned)m.instruments.size());
    put16(&b, 36, (unsigned)m.samples.size());
    put16(&b, 38, (unsigned)m.patterns.size());
    put16(&b, 40, 0x0214);
    // The 2.15 compressed form is read as such only in a file of version 2.15 or later.
    bool any_215 = std::any_of(m.samples.begin(), m.samples.end(), [](const ITW_SAMPLE &s) { return s.packing == ITW_IT215; });
    put16(&b, 42, m.old_instruments ? 0x0100 : any_215 ? 0x0215 : 0x0214);
    put16(&b, 44, 1 | 8 | (m.instruments.empty() ? 0 : 4));  // stereo, linear slides, instruments
    b[48] = 128;
    b[49] = 48;
    b[50] = (unsigned char)m.speed;
    b[51] = (unsigned char)m.tempo;
    b[52] = 128;
    for (int ch = 0; ch < ITW_CHANNELS; ch++) {
        b[64 + ch] = 32;
        b[128 + ch] = 64;
    }
    b.resize(b.size() + m.order.size());
    std::copy(m.order.begin(), m.order.end(), b.end() - (long)m.order.size());
    // One 4-byte slot for each instrument, sample and pattern, in that order; `slot` runs on
    // through the three loops below, so they must keep this order.
    size_t table = b.size();
    b.resize(b.size() + 4 * (m.instruments.size() + m.samples.size() + m.patterns.size()));
    size_t slot = table;
    for (size_t i = 0; i < m.instruments.size(); i++, slot += 4) {
        put32(&b, slot, (uint32_t)b.size());
        size_t h = b.size();
        b.resize(h + 554);
        memcpy(&b[h], "IMPI", 4);
        if (m.old_instruments) {
            put16(&b, h + 0x18, 256);  // fade-out
            put16(&b, h + 0x1C, 0x0100);
        } else {
            put16(&b, h + 0x14, 256);  // fade-out
            b[h + 0x18] = 128;         // global volume
            b[h + 0x19] = 32 | 0x80;   // no default pan
            put16(&b, h + 0x1C, 0x0214);
            b[h + 0x3C] = 0xFF;  // no MIDI channel
            put16(&b, h + 0x3E, 0xFFFF);
        }
        put_text(&b, h + 0x20, m.instruments[i], 26);
        ITW_KEYBOARD keys = i < m.keyboards.size() ? m.keyboards[i] : itw_keyboard(i < m.samples.size() ? (int)i + 1 : 1);
        for (int n = 0; n < 120; n++) {  // the same place in both formats
            b[h + 0x40 + 2 * n] = keys.note[n];
            b[h + 0x41 + 2 * n] = keys.sample[n];
        }
    }
    // Headers are only reserved here, since where the sample data lands is known only after the
    // patterns are written. Indexes are kept instead of pointers because growing the buffer can
    // move it.
    std::vector<size_t> headers;
    for (size_t i = 0; i < m.samples.size(); i++, slot += 4) {
        put32(&b, slot, (uint32_t)b.size());
        headers.push_back(b.size());
        b.resize(b.size() + 80);
    }
    for (size_t p = 0; p < m.patterns.size(); p++, slot += 4) {
        // The slot stays 0, and the loop still steps past it, so later patterns keep their places
        // in the table.
        if (!m.patterns[p].stored)
            continue;
        put32(&b, slot, (uint32_t)b.size());
        std::vector<unsigned char> data = m.patterns[p].packed.empty() ? itw_pack(m.patterns[p]) : m.patterns[p].packed;
        size_t h = b.size();
        b.resize(h + 8);
        put16(&b, h, (unsigned)data.size());
        put16(&b, h + 2, (unsigned)m.patterns[p].rows);
        b.insert(b.end(), data.begin(), data.end());
    }
    for (size_t i = 0; i < m.samples.size(); i++) {
        const ITW_SAMPLE &s = m.samples[i];
        size_t h = headers[i], frames = s.data16.empty() ? s.data.size() : s.data16.size();
        unsigned flags, convert;
        std::vector<unsigned char> data = sample_bytes(s, &flags, &convert);
        // A sustain loop uses the bits 0x20 and 0x80, an ordinary one 0x10 and 0x40; a sustained
        // ping-pong loop is 0xA0. A sample without frames gets no loop bits.
        unsigned loop = !s.loop || !frames ? 0 : s.sustain_loop ? 0x20 | (s.ping_pong ? 0x80 : 0) : 0x10 | (s.ping_pong ? 0x40 : 0);
        memcpy(&b[h], "IMPS", 4);
        b[h + 0x11] = 64;  // global volume
        b[h + 0x12] = (unsigned char)((frames ? 1 : 0) | flags | loop);
        b[h + 0x13] = (unsigned char)s.volume;
        put_text(&b, h + 0x14, s.name, 26);
        b[h + 0x2E] = (unsigned char)convert;
        b[h + 0x2F] = 32;
        // The length counts frames, not bytes: 100 frames of 16-bit data store 100 here, though
        // raw they take 200 bytes.
        put32(&b, h + 0x30, (uint32_t)frames);
        // The end is one past the last looped frame, so a negative loop_end becomes the frame
        // count.
        uint32_t loop_end = s.loop_end >= 0 ? (uint32_t)s.loop_end : (uint32_t)frames;
        put32(&b, h + (s.sustain_loop ? 0x40 : 0x34), (uint32_t)s.loop_start);
        put32(&b, h + (s.sustain_loop ? 0x44 : 0x38), loop_end);
        put32(&b, h + 0x3C, (uint32_t)s.c5speed);
        // Must come before the insert, while the buffer's size is still the position where this
        // sample's data will start.
        put32(&b, h + 0x48, (uint32_t)b.size());
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}
