// Writes the S3M and IT fuzzers' seed corpora: small modules that reach every
// branch of their readers (markers, disabled channel slots, instruments or
// samples only, patterns of 1 to 256 rows, one not stored, packing memory).
#include <cstdio>
#include <string>

#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"

static S3W_MODULE s3m_seed(int patterns, int channels)
{
    S3W_MODULE m;
    m.title = "seed";
    m.enable_channels(channels);
    // Bit 7 disables a channel slot in S3M; the loop below still fills this channel's cells.
    m.channel_settings[1] = 0x81;
    m.samples.resize(2);
    m.samples[0].name = "one";
    m.patterns.resize(patterns);
    static const char *names[] = {"C-1", "E-2", "G-3", "A#0", "B-9", "F#4"};
    for (int p = 0; p < patterns; p++) {
        m.order.push_back((unsigned char)p);
        // 254 is the marker that players skip, so one follows each pattern; 255 ends the list.
        m.order.push_back(254);
        for (int r = 0; r < S3W_ROWS; r += 1 + p + r % 3)
            for (int ch = 0; ch < channels; ch++)
                m.patterns[p].cell[r][ch] = s3w_cell(names[(r + ch + p) % 6], 1 + (r + ch) % 2, r % 3 ? -1 : 32,
                                                     ch == 2 ? 10 : 1 + r % 26, 0x37);
        // A note cut. For the up to three patterns asked for here, the loop's steps miss row 5, so
        // no note is overwritten.
        m.patterns[p].cell[5][0].note = 254;
    }
    m.order.push_back(255);
    return m;
}

// Cells name number 1 or 2, which exists in both modes: two samples are always made, and two
// instruments when asked for.
static ITW_MODULE it_seed(int patterns, int channels, bool instruments)
{
    ITW_MODULE m;
    m.title = "seed";
    if (instruments)
        m.instruments = {"a", "b"};
    m.samples.resize(2);
    m.samples[1].name = "two";
    for (int p = 0; p < patterns; p++) {
        // Three patterns get 1, 48 and 96 rows.
        m.patterns.push_back(ITW_PATTERN(p == 0 ? 1 : 48 * p));
        m.order.push_back((unsigned char)p);
        m.order.push_back(254);
        // Taken after the push_back and anew on each pass, because growing the vector can move its
        // patterns.
        ITW_PATTERN &pat = m.patterns.back();
        for (int r = 0; r < pat.rows; r += 1 + r % 3)
            for (int ch = 0; ch < channels; ch++)
                pat.at(r, ch) = itw_cell(r % 5 ? "C-5" : "D#9", 1 + ch % 2, r % 2 ? -1 : 64, ch == 2 ? 10 : 19, 0xB0);
        // Gives 255, 254 and 253 in turn, which IT reads as note off, note cut and note fade; only
        // a seed of three patterns holds them all.
        pat.at(0, channels - 1).note = 255 - p % 3;
    }
    // No order names this pattern or the next, so they exercise the reader and not the playing of
    // the song.
    m.patterns.push_back(ITW_PATTERN(256));
    m.patterns.push_back(ITW_PATTERN());
    m.patterns.back().stored = false;
    m.order.push_back(255);
    return m;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mktrackerseeds S3M-DIR IT-DIR\n");
        return 2;
    }
    std::string s3m = argv[1], it = argv[2];
    bool ok = mw_write_bytes((s3m + "/one.s3m").c_str(), s3w_build(s3m_seed(1, 4))) &&
              mw_write_bytes((s3m + "/three.s3m").c_str(), s3w_build(s3m_seed(3, 16))) &&
              mw_write_bytes((s3m + "/empty.s3m").c_str(), s3w_build(S3W_MODULE())) &&
              mw_write_bytes((it + "/samples.it").c_str(), itw_build(it_seed(2, 4, false))) &&
              mw_write_bytes((it + "/instruments.it").c_str(), itw_build(it_seed(3, 12, true))) &&
              mw_write_bytes((it + "/empty.it").c_str(), itw_build(ITW_MODULE()));
    // A header speed and tempo of 0, which the player divides by unless mended.
    S3W_MODULE s3m_still = s3m_seed(2, 4);
    s3m_still.speed = s3m_still.tempo = 0;
    ITW_MODULE it_still = it_seed(2, 4, true);
    it_still.speed = it_still.tempo = 0;
    // Nothing more is written once an earlier file has failed, and the exit status becomes 1.
    ok = ok && mw_write_bytes((s3m + "/tempo0.s3m").c_str(), s3w_build(s3m_still)) &&
         mw_write_bytes((it + "/tempo0.it").c_str(), itw_build(it_still));
    return ok ? 0 : 1;
}
