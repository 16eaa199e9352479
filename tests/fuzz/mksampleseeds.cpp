// Writes seeds that reach sample data: compressed blocks for the IT
// decompressor's fuzzer (its input: a mode byte, a 24-bit frame count, the
// blocks), and modules of each format whose samples carry data in every
// encoding, for the format fuzzers' seed folders.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "itwriter.h"
#include "modwriter.h"
#include "other_trackers.h"
#include "s3mwriter.h"
#include "xmwriter.h"

namespace {

// The first 350 values peak near 12000, the next 350 near 120, and so on, so a long wave mixes
// large and small steps. The module seeds ask for 300 values or fewer and stay loud throughout.
std::vector<int16_t> wave(size_t n, double step)
{
    std::vector<int16_t> w;
    for (size_t i = 0; i < n; i++)
        w.push_back((int16_t)(12000 * std::sin(i * step) * (i % 700 < 350 ? 1 : 0.01)));
    return w;
}

// Lays out the input as fuzz_it_samples.cpp takes it apart, with the frame count lowest byte
// first: 33068 frames (0x812C) become 2C 81 00. A count of 2^24 or more would lose its top bits
// and no longer match the blocks.
std::vector<unsigned char> decompressor_seed(bool wide, bool twice, size_t frames, double step)
{
    std::vector<int> values;
    // The shift brings the values into 8-bit range: 12000 becomes 46, and the quiet stretches
    // become 0 or -1.
    for (int16_t v : wave(frames, step))
        values.push_back(wide ? v : v >> 8);
    std::vector<unsigned char> seed = {(unsigned char)((wide ? 1 : 0) | (twice ? 2 : 0)), (unsigned char)frames,
                                       (unsigned char)(frames >> 8), (unsigned char)(frames >> 16)};
    std::vector<unsigned char> blocks = itw_compress(values, wide, twice);
    seed.insert(seed.end(), blocks.begin(), blocks.end());
    return seed;
}

std::vector<unsigned char> it_seed()
{
    ITW_MODULE m;
    m.order = {0, 255};
    m.patterns.resize(1);
    m.patterns[0].at(0, 0) = itw_cell("C-5", 1);
    m.instruments = {"kit", "tone"};
    ITW_KEYBOARD kit = itw_keyboard(1);
    // IT keyboards count samples from 1, so these two keys reach the second and third samples.
    kit.sample[62] = 2;
    kit.sample[64] = 3;
    kit.note[64] = 30;
    m.keyboards = {kit};
    // With the loop below this gives 8-bit data in the 2.14 form, 16-bit in 2.15, 8-bit raw and
    // unsigned, and 16-bit in 2.15 with a sustain loop.
    const ITW_PACKING packings[] = {ITW_IT214, ITW_IT215, ITW_RAW, ITW_IT215};
    for (int i = 0; i < 4; i++) {
        ITW_SAMPLE s;
        if (i % 2)
            s.data16 = wave(300, 0.1 * (i + 1));
        else
            s.data = mw_8bit(wave(300, 0.1 * (i + 1)));
        s.packing = packings[i];
        s.is_unsigned = i == 2;
        s.sustain_loop = i == 3;
        m.samples.push_back(s);
    }
    return itw_build(m);
}

std::vector<unsigned char> s3m_seed()
{
    S3W_MODULE m;
    m.order = {0, 255};
    m.patterns.resize(1);
    m.patterns[0].cell[0][0] = s3w_cell("C-4", 1);
    m.signed_samples = true;
    m.samples.resize(2);
    m.samples[0].data16 = wave(200, 0.2);
    m.samples[0].stereo = true;
    m.samples[1].data = mw_8bit(wave(100, 0.3));
    // Twice 8363 Hz, the usual S3M rate for C-4, so the sample sounds an octave higher.
    m.samples[1].c2spd = 16726;
    return s3w_build(m);
}

std::vector<unsigned char> xm_seed()
{
    XW_MODULE m;
    m.order = {0};
    m.patterns.push_back(xw_pattern(4, 2));
    m.patterns[0].at(0, 0) = xw_cell("C-4", 1);
    XW_INSTRUMENT kit;
    XW_SAMPLE wide, narrow;
    wide.data16 = wave(200, 0.2);
    wide.loop_length = 100;
    wide.ping_pong = true;
    narrow.data = mw_8bit(wave(100, 0.05));
    narrow.relative_note = -12;
    narrow.finetune = 40;
    kit.samples = {wide, narrow};
    // XM keys hold sample indexes from 0, so only key 50 goes to the narrow sample. Set the keys
    // before kit is copied into the module.
    kit.keyboard.assign(96, 0);
    kit.keyboard[50] = 1;
    m.instruments = {kit};
    return xw_build(m);
}

std::vector<unsigned char> mod_seed()
{
    MW_MODULE m;
    m.order = {0};
    m.patterns.resize(1);
    m.patterns[0].cell[0][0] = mw_cell("C-2", 1);
    m.samples[0].data = mw_8bit(wave(300, 0.2));
    // MOD keeps finetune as a signed four-bit value, so 9 means -7.
    m.samples[0].finetune = 9;
    m.samples[0].loop_start = 100;
    m.samples[0].loop_length = 200;
    return mw_build(m);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: mksampleseeds DECOMPRESSOR-DIR MOD-DIR XM-DIR S3M-DIR IT-DIR\n");
        return 2;
    }
    std::string blocks = argv[1];
    // An IT block unpacks to at most 0x8000 bytes, which is 32768 8-bit or 16384 16-bit frames.
    // The first seed therefore runs 300 frames into a second block and the fourth runs 10. The
    // chain stops at the first failed write and leaves the earlier files in place.
    bool ok = mw_write_bytes((blocks + "/8bit.bin").c_str(), decompressor_seed(false, false, 0x8000 + 300, 0.05)) &&
              mw_write_bytes((blocks + "/8bit-215.bin").c_str(), decompressor_seed(false, true, 2000, 0.3)) &&
              mw_write_bytes((blocks + "/16bit.bin").c_str(), decompressor_seed(true, false, 3000, 0.02)) &&
              mw_write_bytes((blocks + "/16bit-215.bin").c_str(), decompressor_seed(true, true, 0x4000 + 10, 0.7)) &&
              mw_write_bytes((std::string(argv[2]) + "/sample-data.mod").c_str(), mod_seed()) &&
              mw_write_bytes((std::string(argv[3]) + "/sample-data.xm").c_str(), xm_seed()) &&
              mw_write_bytes((std::string(argv[4]) + "/sample-data.s3m").c_str(), s3m_seed()) &&
              mw_write_bytes((std::string(argv[5]) + "/sample-data.it").c_str(), it_seed()) &&
              // The layouts of other trackers: Mod's Grave, ModPlug's ADPCM, AdLib instruments.
              mw_write_bytes((std::string(argv[2]) + "/mods-grave.mod").c_str(), mw_build(mods_grave_song())) &&
              mw_write_bytes((std::string(argv[3]) + "/adpcm.xm").c_str(), xw_build(adpcm_song())) &&
              mw_write_bytes((std::string(argv[4]) + "/adlib.s3m").c_str(), s3w_build(adlib_song()));
    return ok ? 0 : 1;
}
