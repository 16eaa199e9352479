// Allegro's LZSS stream: a flag byte announces the next eight items, low bit
// first. A set bit is one literal byte; a clear bit is a two-byte reference
// into a 4096-byte ring of what came out before: a 12-bit position and a
// 4-bit length, plus 3. The ring starts zeroed and is written from 18 bytes
// before its end, as the packer does, so what a stream unpacks to depends on
// its bytes alone. (Allegro's own unpacker leaves those last 18 bytes of its
// ring as they come from malloc, so a damaged stream that reads them gives
// different bytes from one opening of a file to the next.)
#include "scene/lzss.h"

namespace {

constexpr unsigned RING = 4096;
constexpr unsigned LONGEST = 18;  // the longest reference, and the ring's starting gap
constexpr unsigned SHORTEST = 3;

struct Unpacker {
    unsigned char ring[RING] = {};
    unsigned at = RING - LONGEST;
    std::vector<unsigned char> &out;
    size_t end;  // out.size() to stop at

    void emit(unsigned char c)
    {
        ring[at] = c;
        at = (at + 1) % RING;
        out.push_back(c);
    }
    bool full() const { return out.size() >= end; }
};

}  // namespace

size_t lzss_unpack(const unsigned char *in, size_t size, size_t limit, std::vector<unsigned char> &out)
{
    Unpacker u{{}, RING - LONGEST, out, out.size() + limit};
    size_t start = out.size(), i = 0;
    unsigned flags = 0;  // the flag byte, with a bit above it per item still to come
    while (!u.full()) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (i == size)
                break;
            flags = in[i++] | 0xFF00;
        }
        if (flags & 1) {
            if (i == size)
                break;
            u.emit(in[i++]);
            continue;
        }
        if (size - i < 2)
            break;
        unsigned position = in[i] | (in[i + 1] & 0xF0) << 4;
        unsigned length = (in[i + 1] & 0x0F) + SHORTEST;
        i += 2;
        for (unsigned k = 0; k < length && !u.full(); k++)
            u.emit(u.ring[(position + k) % RING]);
    }
    return out.size() - start;
}
