// Writes the XM fuzzer's seed corpus: small XMs that reach every branch of the
// reader and of the bytes handed to the player (patterns of many lengths,
// key offs, packed and full cells, patterns stored empty or not at all,
// instruments with and without samples).
#include <cstdio>
#include <string>

#include "xmwriter.h"

static XW_MODULE seed_song(int patterns, int channels, int first_rows)
{
    XW_MODULE m;
    m.title = "seed";
    m.channels = channels;
    static const char *names[] = {"C-1", "E-4", "===", "A#0", "B-7", "F#5"};
    for (int p = 0; p < patterns; p++) {
        m.order.push_back((unsigned char)(patterns - 1 - p));
        XW_PATTERN pat = xw_pattern(first_rows + 37 * p, channels);
        for (int r = 0; r < pat.rows; r += 1 + p + r % 3)
            for (int ch = 0; ch < channels; ch++)
                pat.at(r, ch) = xw_cell(names[(r + ch + p) % 6], 1 + (r + ch) % 3, (r % 5) * 0x10,
                                        ch == 2 ? 0 : (r + p) % 36, 0x37);
        m.patterns.push_back(pat);
    }
    m.instruments = {xw_tone("one", 32), XW_INSTRUMENT(), xw_tone("three", 8)};
    return m;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkxmseeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    XW_MODULE empty;
    empty.order = {0};
    empty.patterns.push_back(xw_pattern(1, 4));
    XW_MODULE gaps = seed_song(3, 4, 16);
    gaps.order = {0, 7, 2, 1};       // pattern 7 is not stored
    gaps.patterns[1].packed_size = 0;  // stored with no cells
    bool ok = xw_write((dir + "/empty.xm").c_str(), empty) &&
              xw_write((dir + "/one.xm").c_str(), seed_song(1, 4, 64)) &&
              xw_write((dir + "/three.xm").c_str(), seed_song(3, 8, 5)) &&
              xw_write((dir + "/gaps.xm").c_str(), gaps) &&
              xw_write((dir + "/wide.xm").c_str(), seed_song(2, 64, 256)) &&
              xw_write((dir + "/mono.xm").c_str(), seed_song(4, 1, 1));
    // What the player takes otherwise than the reader, handed over mended: a
    // header speed and tempo of 0, packed data a row short, a 10-byte pattern
    // header, a header that is not 276 bytes.
    XW_MODULE odd = seed_song(2, 4, 16);
    odd.speed = odd.tempo = 0;
    odd.patterns[0].packed.assign(4 * 15, 0x80);
    odd.patterns[1].header_length = 10;
    odd.header_size = 20 + 2;
    ok = ok && xw_write((dir + "/odd.xm").c_str(), odd);
    return ok ? 0 : 1;
}
