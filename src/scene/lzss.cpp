// Allegro's LZSS stream: a flag byte announces the next eight items, low bit
// first. A set bit is one literal byte; a clear bit is a two-byte reference
// into a 4096-byte ring of what came out before: a 12-bit position and a
// 4-bit length, plus 3. The ring starts zeroed and is written from 18 bytes
// before its end, as the packer does, so what a stream unpacks to depends on
// its bytes alone. (Allegro's own unpacker leaves those last 18 bytes of its
// ring as they come from malloc, so a damaged stream that reads them gives
// different bytes from one opening of a file to the next.)
#include "scene/lzss.h"

#include <algorithm>

namespace {

constexpr unsigned RING = 4096;  // a power of two: positions wrap by masking
constexpr unsigned LONGEST = 18;  // the longest reference, and the ring's starting gap
constexpr unsigned SHORTEST = 3;

// The most bytes `size` packed bytes can give: a flag byte and eight
// two-byte references, 17 bytes, give 8 * 18.
size_t most_unpacked(size_t size) { return (size / 17 + 1) * 8 * LONGEST; }

}  // namespace

size_t lzss_unpack(const unsigned char *in, size_t size, size_t limit, std::vector<unsigned char> &out)
{
    size_t start = out.size(), room = std::min(limit, most_unpacked(size));
    out.resize(start + room);
    unsigned char *o = out.data() + start;
    unsigned char ring[RING] = {};
    unsigned at = RING - LONGEST;
    size_t i = 0, n = 0;
    unsigned flags = 0;  // the flag byte, with a bit above it per item still to come
    while (n < room) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (i == size)
                break;
            flags = in[i++] | 0xFF00;
        }
        if (flags & 1) {
            if (i == size)
                break;
            o[n++] = ring[at] = in[i++];
            at = (at + 1) & (RING - 1);
            continue;
        }
        if (size - i < 2)
            break;
        unsigned position = in[i] | (in[i + 1] & 0xF0) << 4;
        unsigned length = (in[i + 1] & 0x0F) + SHORTEST;
        i += 2;
        for (unsigned k = 0; k < length && n < room; k++) {
            o[n++] = ring[at] = ring[(position + k) & (RING - 1)];
            at = (at + 1) & (RING - 1);
        }
    }
    out.resize(start + n);
    return n;
}
