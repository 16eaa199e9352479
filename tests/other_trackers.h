// Small modules in the layouts that trackers other than the four originals
// write: an S3M with AdLib instruments, an XM whose samples ModPlug stored
// as 4-bit ADPCM, and Mod's Grave's eight-channel MOD tagged "M.K.". The
// reader tests, the libopenmpt comparison and the fuzzers' seeds use them.
#pragma once
#include <cmath>
#include <vector>

#include "modwriter.h"
#include "s3mwriter.h"
#include "xmwriter.h"

// Instruments: 1 a sample, 2 an AdLib melody, 3-7 the five AdLib drums
// (bass drum, snare, tom, cymbal, hi-hat). Channel 0 plays the sample and
// the melody, channel 1 the drums, channel 2 a melody line.
inline S3W_MODULE adlib_song()
{
    S3W_MODULE m;
    m.title = "adlib fixture";
    S3W_SAMPLE sample;
    sample.name = "sampled";
    for (int i = 0; i < 64; i++)
        sample.data.push_back((int8_t)(90 * std::sin(2 * M_PI * i / 32)));
    m.samples.push_back(sample);
    const char *names[] = {"organ", "kick", "snare", "tom", "crash", "hat"};
    for (int type = 2; type <= 7; type++) {
        S3W_SAMPLE adlib;
        adlib.name = names[type - 2];
        adlib.adlib_type = type;
        adlib.volume = 60;
        m.samples.push_back(adlib);
    }
    m.order = {0, 1};
    m.patterns.resize(2);
    const char *line[] = {"C-4", "E-4", "G-4", "C-5", "A-4", "F-4", "D-4", "B-3"};
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < S3W_ROWS; r += 4) {
            m.patterns[p].cell[r][0] = s3w_cell(r % 16 ? "C-3" : "C-4", r % 8 ? 2 : 1, r % 32 ? -1 : 48);
            m.patterns[p].cell[r][1] = s3w_cell("C-4", 3 + r / 4 % 5);
            m.patterns[p].cell[r][2] = s3w_cell(line[r / 4 % 8], 2, -1, r == 60 ? 3 : 0, 0);
        }
    m.patterns[1].cell[63][3] = s3w_cell("C-4", 0, 20, 2, 0);  // a jump back to the start
    return m;
}

// Instrument 1 stores its looping tone in ADPCM, instrument 2 plainly after
// it: a reader that takes the ADPCM data for 8-bit frames loses its place
// before the second.
inline XW_MODULE adpcm_song()
{
    XW_MODULE m;
    m.title = "adpcm fixture";
    m.tracker = "ModPlug Tracker";
    XW_INSTRUMENT packed = xw_tone("adpcm", 32), plain = xw_tone("plain", 64);
    packed.samples[0].adpcm = true;
    packed.samples[0].data.resize(255);  // an odd length: the last byte holds one nibble
    packed.samples[0].loop_start = 16;
    packed.samples[0].loop_length = 200;
    m.instruments = {packed, plain};
    m.order = {0};
    m.patterns.push_back(xw_pattern(32, 4));
    for (int r = 0; r < 32; r += 2) {
        m.patterns[0].at(r, 0) = xw_cell(r % 8 ? "A-4" : "C-4", 1, 0x40);
        m.patterns[0].at(r + 1, 1) = xw_cell("E-3", 2, 0, 0xA, 0x04);
    }
    m.patterns[0].at(31, 3) = xw_cell("===", 0, 0, 0xD, 0x10);
    return m;
}

// Eight channels stored under "M.K.": two patterns whose notes reach
// channels 4-7, which a four-channel reading would take for other rows.
inline MW_MODULE mods_grave_song()
{
    MW_MODULE m;
    m.title = "mods grave fixture";
    m.channels = 8;
    m.restart = 0;
    for (int s = 0; s < 3; s++) {
        for (int i = 0; i < 512; i++)
            m.samples[s].data.push_back((int8_t)(80 * std::sin(2 * M_PI * i / (16 << s))));
        m.samples[s].loop_length = 512;
    }
    m.order = {0, 1, 0};
    m.patterns.resize(2);
    for (int p = 0; p < 2; p++)
        for (int r = 0; r < 64; r += 2)
            for (int ch = 0; ch < 8; ch++)
                if ((r / 2 + ch) % 3 == 0)
                    m.patterns[p].cell[r][ch] = mw_cell(ch < 4 ? "C-2" : "G-3", 1 + ch % 3, ch == 7 ? 0xC : 0,
                                                        ch == 7 ? 0x20 + p : 0);
    m.patterns[1].cell[63][6] = mw_cell("A-1", 2, 0xD, 0x00);
    return m;
}
