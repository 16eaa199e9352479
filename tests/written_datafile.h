// Datafiles written by code for the datafile tests and the fuzzer's seeds:
// objects of each kind the walk knows, in the picture datafile's layout, in
// each storage `dat` writes.
#pragma once
#include <allegro.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "scene/datafile_layout.h"

// Bytes of a datafile object, written big-endian as Allegro reads them.
struct Bytes {
    std::vector<unsigned char> b;
    Bytes &u8(int v)
    {
        b.push_back((unsigned char)v);
        return *this;
    }
    Bytes &u16(int v) { return u8(v >> 8).u8(v); }
    Bytes &u32(int v) { return u16(v >> 16).u16(v); }
    Bytes &fill(size_t n, int v)
    {
        b.insert(b.end(), n, (unsigned char)v);
        return *this;
    }
};

struct Object {
    int type;
    std::vector<unsigned char> data;
    // When not 0, `data` is already packed and unpacks to this many bytes; it
    // is written as it stands, as an object packed on its own.
    int packed_to = 0;
};

inline Object tiny_bitmap() { return {DAT_BITMAP, Bytes().u16(8).u16(1).u16(1).u8(7).b}; }

// `glyphs` characters from 'A', each `width` x `height`, of one bit per pixel
// (depth 1) or of a colour depth.
inline Bytes &font_range(Bytes &font, int depth, int glyphs, int width, int height)
{
    font.u8(depth).u32('A').u32('A' + glyphs - 1);
    size_t pixel_bytes = depth == 1 ? (width + 7) / 8 * height : width * height * (depth == 8 ? 1 : 2);
    for (int i = 0; i < glyphs; i++)
        font.u16(width).u16(height).fill(pixel_bytes, 0x5A);
    return font;
}

inline Object font_object(int depth) { return {DAT_FONT, font_range(Bytes().u16(0).u16(1), depth, 3, 8, 8).b}; }

// `length` samples of `bits` (negative: stereo), as `dat -t SAMP` stores a WAV.
inline Object sample_object(int bits, int length)
{
    size_t bytes = (size_t)length * (bits < 0 ? 2 : 1) * (abs(bits) / 8);
    return {DAT_SAMPLE, Bytes().u16(bits).u16(11025).u32(length).fill(bytes, 0x40).b};
}

inline Object midi_object()
{
    Bytes m;
    m.u16(96).u32(3).u8(0x90).u8(60).u8(100);
    for (int track = 1; track < MIDI_TRACKS; track++)
        m.u32(0);
    return {DAT_MIDI, m.b};
}

// An object packed on its own that unpacks to `groups` x 144 zero bytes: per
// group a flag byte announcing eight references, each copying 18 bytes of the
// zeroed ring. The most that packed bytes can unpack to (8.5 times).
inline Object packed_zeros(int type, int groups)
{
    Bytes stream;
    for (int g = 0; g < groups; g++) {
        stream.u8(0);
        for (int ref = 0; ref < 8; ref++)
            stream.u16(0x000F);
    }
    return {type, stream.b, groups * 144};
}

// The objects of the picture datafile in its layout, tiny, with `replaced`
// ones in their slots.
inline std::vector<Object> layout_objects(const std::map<int, Object> &replaced)
{
    std::vector<Object> objects;
    for (int i = 0; i < OBJ_COUNT; i++) {
        auto r = replaced.find(i);
        if (r != replaced.end())
            objects.push_back(r->second);
        else
            objects.push_back(i == OBJ_PALETTE ? Object{DAT_PALETTE, std::vector<unsigned char>(1024, 9)}
                                               : tiny_bitmap());
    }
    return objects;
}

// How `dat` stores a datafile: plain (-c0), each object packed on its own
// (-c1), or the whole file packed (-c2).
enum Storage { PLAIN, PACKED_BY_OBJECT, PACKED_AS_A_WHOLE };

// Writes `objects` to `path` as a datafile; false when Allegro cannot.
inline bool write_datafile(const char *path, const std::vector<Object> &objects, Storage storage)
{
    PACKFILE *f = pack_fopen(path, storage == PACKED_AS_A_WHOLE ? F_WRITE_PACKED : F_WRITE_NOPACK);
    if (!f)
        return false;
    pack_mputl(DAT_MAGIC, f);
    pack_mputl((long)objects.size(), f);
    for (const Object &o : objects) {
        pack_mputl(o.type, f);
        if (o.packed_to) {
            pack_mputl((long)o.data.size(), f);
            pack_mputl(-o.packed_to, f);
            pack_fwrite(o.data.data(), (long)o.data.size(), f);
            continue;
        }
        PACKFILE *chunk = pack_fopen_chunk(f, storage == PACKED_BY_OBJECT);
        if (!chunk) {
            pack_fclose(f);
            return false;
        }
        pack_fwrite(o.data.data(), (long)o.data.size(), chunk);
        if (!(f = pack_fclose_chunk(chunk)))
            return false;
    }
    return pack_fclose(f) == 0;
}

