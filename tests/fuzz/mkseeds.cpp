// Writes the fuzzer's seed corpus: a few small modules that reach every branch
// of the reader, the analysis and the player (no note, arpeggios, several
// patterns, odd tags, a file without a tag).
#include <cstdio>
#include <string>

#include "modwriter.h"

static MW_MODULE seed_song(int patterns, bool arpeggios, const char *tag, int channels = 4)
{
    MW_MODULE m;
    m.title = "seed";
    m.tag = tag;
    m.channels = channels;
    m.write_samples = false;
    m.patterns.resize(patterns);
    static const char *names[] = {"C-1", "E-2", "G-3", "A#0", "B-4", "F#2"};
    for (int p = 0; p < patterns; p++) {
        m.order.push_back((unsigned char)(patterns - 1 - p));
        for (int r = 0; r < 64; r += 1 + p + r % 3)
            for (int ch = 0; ch < channels; ch++)
                m.patterns[p].cell[r][ch] = mw_cell(names[(r + ch + p) % 6], 1 + (r + ch) % 31,
                                                    arpeggios && ch == 2 ? 0 : 0xC, 0x37);
    }
    return m;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkseeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    MW_MODULE empty;
    empty.order = {0};
    empty.patterns.resize(1);
    empty.write_samples = false;
    bool ok = mw_write((dir + "/empty.mod").c_str(), empty) &&
              mw_write((dir + "/one.mod").c_str(), seed_song(1, false, "M.K.")) &&
              mw_write((dir + "/arps.mod").c_str(), seed_song(3, true, "M.K.")) &&
              mw_write((dir + "/flt4.mod").c_str(), seed_song(5, true, "FLT4"));
    // Every way a tag gives a channel count, FLT8's halves among them.
    const struct {
        const char *tag;
        int channels;
    } tags[] = {{"6CHN", 6}, {"FLT8", 8}, {"OKTA", 8}, {"CD61", 6}, {"FA08", 8}, {"12CH", 12}, {"32CN", 32},
                {"TDZ2", 2}, {"1CHN", 1}, {"05CH", 5}, {"17CN", 17}, {"FA03", 3}, {"N.T.", 4}};
    for (const auto &t : tags)
        ok = ok && mw_write((dir + "/" + t.tag + ".mod").c_str(), seed_song(3, true, t.tag, t.channels));
    // With samples, so that the player has something to play; and a file
    // without a known tag, which the reader refuses.
    MW_MODULE sounding = seed_song(2, true, "M.K.");
    sounding.write_samples = true;
    sounding.samples[0].data.assign(64, 40);
    sounding.samples[0].loop_length = 64;
    MW_MODULE untagged = seed_song(1, false, "ABCD");
    ok = ok && mw_write((dir + "/sounding.mod").c_str(), sounding) && mw_write((dir + "/untagged.mod").c_str(), untagged);
    return ok ? 0 : 1;
}
