// Shared by the tests of the song's player: songs of each format the writers
// make, their sound as the player plays them, and the row it plays at.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"
#include "xmwriter.h"
#include "module/module.h"
#include "playback/song.h"

// Eight channels of notes in two patterns, played 0, 1, 0.
inline MW_MODULE busy(int channels, const char *tag)
{
    MW_MODULE m;
    m.channels = channels;
    m.tag = tag;
    for (int s = 0; s < 3; s++) {
        m.samples[s].name = "tone";
        for (int i = 0; i < 128; i++)
            m.samples[s].data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / (8 << s))));
        m.samples[s].loop_length = 128;
    }
    const char *notes[] = {"C-1", "E-2", "G-2", "C-3", "A-1", "D-3", "F-2", "B-2"};
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int row = 0; row < 64; row += 2)
            for (int ch = 0; ch < channels; ch++)
                if ((row / 2 + ch + p) % 3 == 0)
                    m.patterns[p].cell[row][ch] = mw_cell(notes[(ch + row / 2) % 8], 1 + (ch + p) % 3);
    m.patterns[1].cell[0][0].effect = 0xF, m.patterns[1].cell[0][0].param = 3;
    m.order = {0, 1, 0};
    return m;
}

// `seconds` of what the song's player plays of `song` from the start, in
// stereo at 44100 Hz; empty for no `song`. Closes it.
inline std::vector<short> sound_of_song(SONG *song, double seconds)
{
    std::vector<short> sound;
    if (!song)
        return sound;
    long frames = (long)(seconds * 44100);
    sound.resize(2 * frames);
    song_render(song, sound.data(), frames);
    song_close(song);
    return sound;
}

// The song's player of `bytes` (the record `mod`), at 44100 Hz in `channels`
// channels; NULL when it refuses them.
inline SONG *open_bytes(const MODULE *mod, const std::vector<unsigned char> &bytes, int channels = 2)
{
    return song_open_bytes(mod, bytes, 44100, channels, NULL, 0);
}

// The mean size of the samples of `sound`: 0 for silence.
inline double loudness(const std::vector<short> &sound)
{
    double energy = 0;
    for (short s : sound)
        energy += std::fabs((double)s);
    return sound.empty() ? 0 : energy / sound.size();
}

// The record of `bytes` (name `name`, whose ending does not matter), the
// bytes handed to the player and `seconds` of what it plays of them; `reason`
// says why the reader refused them.
struct PLAYED {
    MODULE *mod = nullptr;
    std::string reason;
    std::vector<unsigned char> image;
    std::vector<short> sound;
};

inline PLAYED play(const std::vector<unsigned char> &bytes, double seconds = 1.0)
{
    PLAYED p;
    std::vector<unsigned char> copy = bytes;
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    char reason[512] = "";
    p.mod = f ? module_read_stream(f, "fixture", reason, sizeof reason) : nullptr;
    if (f)
        fclose(f);
    p.reason = reason;
    if (!p.mod)
        return p;
    p.image = bytes;
    p.sound = sound_of_song(open_bytes(p.mod, p.image), seconds);
    return p;
}

// The row the player plays `seconds` into the song of `p`.
inline int row_after(const PLAYED &p, double seconds)
{
    SONG *song = open_bytes(p.mod, p.image, 1);
    if (!song)
        return -1;
    std::vector<short> sound((size_t)(seconds * 44100));
    song_render(song, sound.data(), (long)sound.size());
    int row = song_report(song).row;
    song_close(song);
    return row;
}

// Two patterns of `rows` rows on two channels, two instruments, a cell on every row.
inline XW_MODULE xm_song(int rows = 8)
{
    XW_MODULE m;
    m.channels = 2;
    m.order = {0, 1};
    m.patterns = {xw_pattern(rows, 2), xw_pattern(rows, 2)};
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < rows; r++)
            m.patterns[p].at(r, r % 2) = xw_cell(r % 3 ? "C-4" : "G-4", 1 + (r + p) % 2, 0x30 + r);
    m.instruments = {xw_tone("bass", 64), xw_tone("lead", 16)};
    return m;
}

// One pattern on two channels, two looping tones, a note every four rows.
inline S3W_MODULE s3m_song()
{
    S3W_MODULE m;
    for (int s = 0; s < 2; s++) {
        S3W_SAMPLE sample;
        sample.name = "tone";
        for (int i = 0; i < 64; i++)
            sample.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / (16 << s))));
        m.samples.push_back(sample);
    }
    m.order = {0};
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].cell[r][r % 8 / 4] = s3w_cell("C-4", 1 + r % 2);
    return m;
}

// One pattern on two channels, one tone, a note every four rows.
inline ITW_MODULE it_song()
{
    ITW_MODULE m;
    ITW_SAMPLE sample;
    sample.name = "tone";
    for (int i = 0; i < 64; i++)
        sample.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / 32)));
    m.samples = {sample};
    m.order = {0, 255};
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].at(r, r % 8 / 4) = itw_cell("C-5", 1);
    return m;
}
