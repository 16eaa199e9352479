/*
 * Turns a module description held in memory into the bytes of a MOD file and writes them to disk.
 * mw_build appends everything to one byte vector through small helpers for text, big-endian words
 * and cells, so the order of its statements is the file layout. Sample headers come near the start
 * and waveforms last, so both must agree on the padded length. Periods are settled earlier, when
 * cells are made from note names.
 */
#include "modwriter.h"

#include "module/mod_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int mw_period(int note, int oct)
{
    if (note < 0 || note > 11 || oct < 0 || oct > 4)
        return 0;
    return note_periods[oct * 12 + note];
}

int mw_period(const char *name)
{
    static const char *letters = "C D EF G A B";
    if (!name || std::strlen(name) < 3 || name[0] == '-')
        return 0;
    // The index in letters is the semitone, and a blank stands where a sharp falls: "C#1" gives 0
    // + 1 in octave 1, table index 13. "B#1" gives 12, which the range check turns into 0.
    const char *p = std::strchr(letters, name[0]);
    if (!p || *p == ' ')
        return 0;
    int note = (int)(p - letters) + (name[1] == '#' ? 1 : 0);
    return mw_period(note, name[2] - '0');
}

MW_CELL mw_cell(const char *name, int sample, int effect, int param)
{
    MW_CELL c;
    c.period = mw_period(name);
    c.sample = sample;
    c.effect = effect;
    c.param = param;
    return c;
}

// Appends exactly width bytes, which keeps the later fields in place; a text that fills the field
// gets no terminator.
static void put_text(std::vector<unsigned char> &out, const std::string &s, size_t width)
{
    for (size_t i = 0; i < width; i++)
        out.push_back(i < s.size() ? (unsigned char)s[i] : 0);
}

static void put_word(std::vector<unsigned char> &out, int value)
{
    out.push_back((unsigned char)((value >> 8) & 0xFF));
    out.push_back((unsigned char)(value & 0xFF));
}

// Period 428 (0x1AC), sample 31 (0x1F) and effect 12 give 0x11, 0xAC, 0xFC, then the parameter.
static void put_entry(std::vector<unsigned char> &out, const MW_CELL &c)
{
    out.push_back((unsigned char)((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
    out.push_back((unsigned char)(c.period & 0xFF));
    out.push_back((unsigned char)(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
    out.push_back((unsigned char)c.param);
}

static size_t padded_length(const MW_SAMPLE &s)
{
    return (s.data.size() + 1) & ~(size_t)1;
}

std::vector<unsigned char> mw_build(const MW_MODULE &m)
{
    std::vector<unsigned char> out;
    put_text(out, m.title, MOD_TITLE_BYTES);
    for (const MW_SAMPLE &s : m.samples) {
        put_text(out, s.name, 22);
        put_word(out, (int)(padded_length(s) / 2));
        out.push_back((unsigned char)(s.finetune & 0x0F));
        out.push_back((unsigned char)s.volume);
        put_word(out, s.loop_start / 2);
        // Lengths are stored in 16-bit words, and a loop of one word means no loop.
        put_word(out, s.loop_length > 2 ? s.loop_length / 2 : 1);
    }
    size_t positions = std::min(m.order.size(), (size_t)MOD_POSITIONS);
    out.push_back((unsigned char)(m.song_length >= 0 ? m.song_length : (int)positions));
    out.push_back((unsigned char)m.restart);
    // FLT8 numbers a pattern by its first four-channel half: 2k for pattern k.
    int number_step = m.tag == "FLT8" ? 2 : 1;
    for (size_t i = 0; i < MOD_POSITIONS; i++)
        out.push_back(i < positions ? (unsigned char)(m.order[i] * number_step) : 0);
    put_text(out, m.tag, 4);
    int channels = std::max(1, std::min(m.channels, (int)MW_MOST_CHANNELS));
    // FLT8 stores channels 0-3 of all 64 rows, then channels 4-7.
    bool in_halves = m.tag == "FLT8";
    for (const MW_PATTERN &p : m.patterns)
        for (int half = 0; half < (in_halves ? 2 : 1); half++)
            for (int r = 0; r < 64; r++)
                for (int ch = in_halves ? 4 * half : 0; ch < (in_halves ? 4 * half + 4 : channels); ch++)
                    put_entry(out, p.cell[r][ch]);
    // Waveforms carry no offsets: a reader finds each by adding up the header lengths, so slot
    // order and the pad byte must match them.
    if (m.write_samples) {
        for (const MW_SAMPLE &s : m.samples) {
            for (int8_t v : s.data)
                out.push_back((unsigned char)v);
            if (s.data.size() & 1)
                out.push_back(0);
        }
    }
    return out;
}

std::vector<int8_t> mw_8bit(const std::vector<int16_t> &frames)
{
    std::vector<int8_t> bytes;
    for (int16_t f : frames)
        bytes.push_back((int8_t)(f >> 8));
    return bytes;
}

bool mw_write_bytes(const char *path, const std::vector<unsigned char> &bytes)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    // An empty vector has no data pointer, and fwrite must not be given null.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so the file is closed even after a short write, and because
    // buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

bool mw_write(const char *path, const MW_MODULE &m)
{
    return mw_write_bytes(path, mw_build(m));
}
