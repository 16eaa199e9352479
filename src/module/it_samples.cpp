// The IT 2.14 and 2.15 compressed sample forms. A sample is a run of blocks;
// each block is a 16-bit byte count and a stream of values read from the low
// bit up, and decodes to at most 0x8000 8-bit or 0x4000 16-bit frames. A
// value is read at the current width (1-9 bits for 8-bit data, 1-17 for
// 16-bit); some values are not frames but change the width. The frames are
// the running sum of the values (2.15: the running sum of that sum), and both
// sums start again at 0 in each block.
#include "module/it_samples.h"
#include "module/reader.h"

namespace {

// The two sample sizes: the widths, the block length and the bits that give
// a new width after the escape of the narrowest widths.
struct IT_DEPTH {
    unsigned top_width;     // 9 or 17: a value with its top bit set names the next width
    unsigned block_frames;  // frames one block decodes to
    unsigned escape_bits;   // bits after a narrow width's escape value
    unsigned escape_span;   // values after the border that change a middle width
    unsigned frame_bits;    // 8 or 16
};
const IT_DEPTH depth8 = {9, 0x8000, 3, 8, 8};
const IT_DEPTH depth16 = {17, 0x4000, 4, 16, 16};

// Reads bit fields from one block, low bit first.
struct BIT_READER {
    const unsigned char *data;
    size_t size;
    size_t bit = 0;

    bool read(unsigned width, uint32_t *value)
    {
        if (width > 8 * size - bit)  // `bit` never passes 8 * size
            return false;
        size_t byte = bit >> 3;
        uint32_t window = 0;  // the bytes the field lies in: at most 7 + 17 bits
        for (unsigned i = 0; i < 4 && byte + i < size; i++)
            window |= (uint32_t)data[byte + i] << 8 * i;
        *value = window >> (bit & 7) & ((1u << width) - 1);
        bit += width;
        return true;
    }
};

// The width a change names: counts below the current width name it, the
// others the width after it (the current one needs no change).
unsigned changed_width(uint32_t count, unsigned width) { return count < width ? count : count + 1; }

// One block's frames appended to `out`: `frames` of them from `size` bytes.
bool decode_block(const unsigned char *data, size_t size, size_t frames, const IT_DEPTH &d, bool twice_delta,
                  std::vector<int16_t> *out)
{
    BIT_READER bits = {data, size};
    unsigned width = d.top_width;
    uint32_t sum = 0, sum_of_sums = 0, mask = (1u << d.frame_bits) - 1;
    while (frames > 0) {
        uint32_t value;
        if (!bits.read(width, &value))
            return false;
        if (width < 7) {
            if (value == 1u << (width - 1)) {
                uint32_t count;
                if (!bits.read(d.escape_bits, &count))
                    return false;
                width = changed_width(count + 1, width);
                continue;
            }
        } else if (width < d.top_width) {
            uint32_t border = (mask >> (d.top_width - width)) - d.escape_span / 2;
            if (value > border && value <= border + d.escape_span) {
                width = changed_width(value - border, width);
                continue;
            }
        } else if (value & 1u << d.frame_bits) {
            width = (value + 1) & 0xFF;
            if (width < 1 || width > d.top_width)
                return false;
            continue;
        }
        if (width < d.frame_bits && value & 1u << (width - 1))
            value |= mask & ~((1u << width) - 1);  // the sign carried up to the frame's size
        sum = (sum + value) & mask;
        sum_of_sums = (sum_of_sums + sum) & mask;
        uint32_t frame = twice_delta ? sum_of_sums : sum;
        out->push_back((int16_t)(uint16_t)(frame << (16 - d.frame_bits)));
        frames--;
    }
    return true;
}

}  // namespace

bool it_decompress(const unsigned char *data, size_t size, uint64_t frames, bool sixteen_bit, bool twice_delta,
                   std::vector<int16_t> *out)
{
    const IT_DEPTH &d = sixteen_bit ? depth16 : depth8;
    out->clear();
    if (frames > 8 * (uint64_t)size)  // every frame takes at least one bit
        return false;
    out->reserve((size_t)frames);
    size_t at = 0;
    while (out->size() < frames) {
        if (size - at < 2)
            break;
        size_t block_bytes = le16(data + at);
        at += 2;
        if (block_bytes > size - at)
            break;
        uint64_t left = frames - out->size();
        size_t block_frames = left < d.block_frames ? (size_t)left : d.block_frames;
        if (!decode_block(data + at, block_bytes, block_frames, d, twice_delta, out))
            break;
        at += block_bytes;
    }
    if (out->size() == frames)
        return true;
    out->clear();
    return false;
}

bool it_compressed_span(MODULE_INPUT *in, long offset, uint64_t frames, bool sixteen_bit, uint64_t *bytes)
{
    const IT_DEPTH &d = sixteen_bit ? depth16 : depth8;
    uint64_t at = (uint64_t)offset;
    for (uint64_t done = 0; done < frames; done += d.block_frames) {
        std::vector<unsigned char> count;
        if (at > (uint64_t)in->size || !read_sample_bytes(in, (long)at, 2, &count))
            return false;
        at += 2 + le16(count.data());
        if (at > (uint64_t)in->size)
            return false;
    }
    *bytes = at - (uint64_t)offset;
    return true;
}
