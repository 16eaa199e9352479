#include "itwriter.h"

#include <algorithm>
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

// The channel's last mask and values, as the reader remembers them.
struct MEMORY {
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
    if (!mask)
        return;
    if (mask == m->mask) {
        out->push_back((unsigned char)(channel + 1));
    } else {
        out->push_back((unsigned char)((channel + 1) | 0x80));
        out->push_back((unsigned char)mask);
        m->mask = mask;
    }
    out->insert(out->end(), bytes.begin(), bytes.end());
}

}  // namespace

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
    put16(&b, 42, 0x0214);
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
    size_t table = b.size();
    b.resize(b.size() + 4 * (m.instruments.size() + m.samples.size() + m.patterns.size()));
    size_t slot = table;
    for (size_t i = 0; i < m.instruments.size(); i++, slot += 4) {
        put32(&b, slot, (uint32_t)b.size());
        size_t h = b.size();
        b.resize(h + 554);
        memcpy(&b[h], "IMPI", 4);
        put16(&b, h + 0x14, 256);  // fade-out
        b[h + 0x18] = 128;         // global volume
        b[h + 0x19] = 32 | 0x80;   // no default pan
        put16(&b, h + 0x1C, 0x0214);
        put_text(&b, h + 0x20, m.instruments[i], 26);
        b[h + 0x3C] = 0xFF;  // no MIDI channel
        put16(&b, h + 0x3E, 0xFFFF);
        int sample = i < m.samples.size() ? (int)i + 1 : 1;
        for (int n = 0; n < 120; n++) {
            b[h + 0x40 + 2 * n] = (unsigned char)n;
            b[h + 0x41 + 2 * n] = (unsigned char)sample;
        }
    }
    std::vector<size_t> headers;
    for (size_t i = 0; i < m.samples.size(); i++, slot += 4) {
        put32(&b, slot, (uint32_t)b.size());
        headers.push_back(b.size());
        b.resize(b.size() + 80);
    }
    for (size_t p = 0; p < m.patterns.size(); p++, slot += 4) {
        if (!m.patterns[p].stored)
            continue;
        put32(&b, slot, (uint32_t)b.size());
        std::vector<unsigned char> data = itw_pack(m.patterns[p]);
        size_t h = b.size();
        b.resize(h + 8);
        put16(&b, h, (unsigned)data.size());
        put16(&b, h + 2, (unsigned)m.patterns[p].rows);
        b.insert(b.end(), data.begin(), data.end());
    }
    for (size_t i = 0; i < m.samples.size(); i++) {
        const ITW_SAMPLE &s = m.samples[i];
        size_t h = headers[i];
        memcpy(&b[h], "IMPS", 4);
        b[h + 0x10] = 64;
        b[h + 0x11] = s.data.empty() ? 0 : 1 | 0x10;  // present, looped
        b[h + 0x12] = 64;
        put_text(&b, h + 0x14, s.name, 26);
        b[h + 0x2E] = 1;  // signed
        b[h + 0x2F] = 32;
        put32(&b, h + 0x30, (uint32_t)s.data.size());
        put32(&b, h + 0x38, (uint32_t)s.data.size());
        put32(&b, h + 0x3C, 8363);
        put32(&b, h + 0x48, (uint32_t)b.size());
        for (int8_t v : s.data)
            b.push_back((unsigned char)v);
    }
    return b;
}
