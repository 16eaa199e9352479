#include "s3mwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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

void put_text(std::vector<unsigned char> *b, size_t at, const std::string &text, size_t bytes)
{
    memcpy(b->data() + at, text.data(), text.size() < bytes ? text.size() : bytes);
}

// Pads to the next paragraph and returns its number: a 16-bit parapointer,
// so a header or pattern past the first MiB cannot be placed, and a fixture
// that needs one is a mistake in the test that writes it.
unsigned paragraph(std::vector<unsigned char> *b)
{
    b->resize((b->size() + 15) / 16 * 16);
    size_t number = b->size() / 16;
    if (number > 0xFFFF) {
        fprintf(stderr, "s3mwriter: a pattern or sample header past the first MiB (paragraph %zu) cannot be "
                        "placed in an S3M\n", number);
        abort();
    }
    return (unsigned)number;
}

std::vector<unsigned char> packed(const S3W_PATTERN &p)
{
    std::vector<unsigned char> out(2);
    for (int r = 0; r < S3W_ROWS; r++) {
        for (int s = 0; s < S3W_SLOTS; s++) {
            const S3W_CELL &c = p.cell[r][s];
            if (!c.written())
                continue;
            bool note = c.note != 255 || c.instrument, volume = c.volume >= 0, effect = c.effect || c.param;
            out.push_back((unsigned char)(s | (note ? 0x20 : 0) | (volume ? 0x40 : 0) | (effect ? 0x80 : 0)));
            if (note) {
                out.push_back((unsigned char)c.note);
                out.push_back((unsigned char)c.instrument);
            }
            if (volume)
                out.push_back((unsigned char)c.volume);
            if (effect) {
                out.push_back((unsigned char)c.effect);
                out.push_back((unsigned char)c.param);
            }
        }
        out.push_back(0);
    }
    put16(&out, 0, (unsigned)out.size());
    return out;
}

// One frame as stored: little-endian, signed or offset by half the range.
void put_frame(std::vector<unsigned char> *b, int value, bool wide, bool is_signed)
{
    unsigned stored = (unsigned)value ^ (is_signed ? 0 : wide ? 0x8000 : 0x80);
    b->push_back((unsigned char)stored);
    if (wide)
        b->push_back((unsigned char)(stored >> 8));
}

// An AdLib instrument's header at `h`: the chip's registers for its two
// operators (modulator, carrier), a plain tone that sounds at once and holds.
void put_adlib(std::vector<unsigned char> *b, size_t h, const S3W_SAMPLE &s)
{
    static const unsigned char registers[12] = {
        0x01, 0x01,  // multiplier 1, no vibrato or tremolo
        0x10, 0x00,  // the modulator a little quieter, the carrier at full level
        0xF0, 0xF0,  // the fastest attack, no decay
        0x00, 0x00,  // full sustain, no release
        0x00, 0x00,  // sine waves
        0x00,        // no feedback, FM
        0x00};
    (*b)[h] = (unsigned char)s.adlib_type;
    memcpy(&(*b)[h + 16], registers, sizeof registers);
    (*b)[h + 28] = (unsigned char)s.volume;
    put32(b, h + 32, (uint32_t)s.c2spd);
    put_text(b, h + 48, s.name, 28);
    memcpy(&(*b)[h + 76], "SCRI", 4);
}

// A sample's header at `h` and its data at the next paragraph of `b`.
void put_sample(std::vector<unsigned char> *b, size_t h, const S3W_SAMPLE &s, bool is_signed)
{
    if (s.adlib_type) {
        put_adlib(b, h, s);
        return;
    }
    bool wide = !s.data16.empty();
    size_t frames = wide ? s.data16.size() : s.data.size();
    unsigned at = paragraph(b);
    (*b)[h] = 1;
    (*b)[h + 13] = (unsigned char)(at >> 16);
    put16(b, h + 14, at & 0xFFFF);
    put32(b, h + 16, (uint32_t)frames);
    put32(b, h + 20, (uint32_t)s.loop_start);
    put32(b, h + 24, (uint32_t)(s.loop_end >= 0 ? (size_t)s.loop_end : frames));
    (*b)[h + 28] = (unsigned char)s.volume;
    (*b)[h + 31] = (unsigned char)((s.loop && frames ? 1 : 0) | (s.stereo ? 2 : 0) | (wide ? 4 : 0));
    put32(b, h + 32, (uint32_t)s.c2spd);
    put_text(b, h + 48, s.name, 28);
    memcpy(&(*b)[h + 76], "SCRS", 4);
    for (int channel = 0; channel < (s.stereo ? 2 : 1); channel++) {
        int sign = channel ? -1 : 1;
        for (size_t f = 0; f < frames; f++)
            put_frame(b, sign * (wide ? s.data16[f] : s.data[f]), wide, is_signed);
    }
}

}  // namespace

S3W_MODULE::S3W_MODULE() { enable_channels(4); }

void S3W_MODULE::enable_channels(int n)
{
    for (int s = 0; s < S3W_SLOTS; s++)
        channel_settings[s] = s < n ? (unsigned char)(s % 2 ? 8 + s / 2 % 8 : s / 2 % 8) : 255;
}

int s3w_note(const char *name)
{
    static const char letters[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    for (int n = 0; n < 12; n++)
        if (name[0] == letters[2 * n] && name[1] == letters[2 * n + 1])
            return (name[2] - '0') << 4 | n;
    return 255;
}

S3W_CELL s3w_cell(const char *name, int instrument, int volume, int effect, int param)
{
    S3W_CELL c;
    c.note = s3w_note(name);
    c.instrument = instrument;
    c.volume = volume;
    c.effect = effect;
    c.param = param;
    return c;
}

std::vector<unsigned char> s3w_build(const S3W_MODULE &m)
{
    std::vector<unsigned char> b(96);
    put_text(&b, 0, m.title, 28);
    b[28] = 0x1A;
    b[29] = 16;
    put16(&b, 32, (unsigned)m.order.size());
    put16(&b, 34, (unsigned)m.samples.size());
    put16(&b, 36, (unsigned)m.patterns.size());
    put16(&b, 40, 0x1320);
    put16(&b, 42, m.signed_samples ? 1 : 2);
    memcpy(&b[44], "SCRM", 4);
    b[48] = 64;
    b[49] = (unsigned char)m.speed;
    b[50] = (unsigned char)m.tempo;
    b[51] = 0x80 | 48;  // stereo
    memcpy(&b[64], m.channel_settings, S3W_SLOTS);
    b.resize(b.size() + m.order.size());
    std::copy(m.order.begin(), m.order.end(), b.end() - (long)m.order.size());
    size_t pointers = b.size();
    b.resize(b.size() + 2 * (m.samples.size() + m.patterns.size()));
    std::vector<size_t> headers;
    for (size_t i = 0; i < m.samples.size(); i++) {
        put16(&b, pointers + 2 * i, paragraph(&b));
        headers.push_back(b.size());
        b.resize(b.size() + 80);
    }
    for (size_t p = 0; p < m.patterns.size(); p++) {
        if (!m.patterns[p].stored)
            continue;
        put16(&b, pointers + 2 * (m.samples.size() + p), paragraph(&b));
        std::vector<unsigned char> data = packed(m.patterns[p]);
        b.insert(b.end(), data.begin(), data.end());
    }
    for (size_t i = 0; i < m.samples.size(); i++)
        put_sample(&b, headers[i], m.samples[i], m.signed_samples);
    return b;
}
