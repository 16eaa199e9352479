// The walk over a datafile before Allegro loads it: each property and object
// in turn, each object's bytes checked the way its Allegro loader reads them.
#include "scene/datafile_walk.h"

#include <allegro.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "scene/lzss.h"

namespace {

// Big-endian fields, as Allegro reads them, from a byte range; every read
// fails rather than run past the end.
struct Reader {
    const unsigned char *at;
    size_t left;

    bool bytes(uint64_t n, const unsigned char **start)
    {
        if (n > left)
            return false;
        *start = at;
        at += n;
        left -= n;
        return true;
    }
    bool skip(uint64_t n)
    {
        const unsigned char *start;
        return bytes(n, &start);
    }
    bool unsigned_field(int size, uint32_t *value)
    {
        const unsigned char *b;
        if (!bytes(size, &b))
            return false;
        *value = 0;
        for (int i = 0; i < size; i++)
            *value = *value << 8 | b[i];
        return true;
    }
    bool u8(unsigned *value)
    {
        uint32_t v;
        return unsigned_field(1, &v) && (*value = v, true);
    }
    bool u16(unsigned *value)
    {
        uint32_t v;
        return unsigned_field(2, &v) && (*value = v, true);
    }
    bool s16(int *value)
    {
        uint32_t v;
        return unsigned_field(2, &v) && (*value = (int16_t)v, true);
    }
    bool u32(uint32_t *value) { return unsigned_field(4, value); }
    bool s32(int *value)
    {
        uint32_t v;
        return unsigned_field(4, &v) && (*value = (int32_t)v, true);
    }
};

// Properties allowed before one object. Allegro's loader appends each one by
// walking the list so far, so a long run of them costs time quadratic in its
// length; `dat` writes two or three (name, origin, date).
constexpr int MOST_PROPERTIES = 64;

void put_field(std::vector<unsigned char> &out, int value)
{
    uint32_t v = (uint32_t)value;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(v >> shift));
}

// Sets `problem` of a refusal, printf-style, and returns false.
__attribute__((format(printf, 2, 3))) bool refuse(std::string &problem, const char *format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    problem = text;
    return false;
}

// Bytes a pixel of a bitmap object takes in the file, as Allegro's loader
// reads it (depth 32 without alpha is stored as three bytes, -32 with it as
// four), 0 for a depth it cannot make.
uint64_t bitmap_pixel_bytes(int depth)
{
    switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24:
    case 32: return 3;
    case -32: return 4;
    }
    return 0;
}

// A bitmap object (object `index`) starts with its colour depth, width and
// height, then the pixels. Allegro's loader makes the bitmap before reading
// and then reads pixel by pixel whatever is there: a size past the pixels
// present costs minutes of reads past the end, and one whose bytes overflow
// Allegro's int makes its loader free memory twice. So the depth must be one
// it makes, the size positive and every pixel in the object; width and height
// are at most 32767 and a pixel 4 bytes, so their product fits in 64 bits.
bool check_bitmap(Reader r, int index, std::string &problem)
{
    int depth, width, height;
    if (!r.s16(&depth) || !r.s16(&width) || !r.s16(&height))
        return false;
    uint64_t pixel_bytes = bitmap_pixel_bytes(depth);
    if (!pixel_bytes || width <= 0 || height <= 0)
        return false;
    uint64_t needed = (uint64_t)width * (uint64_t)height * pixel_bytes;
    if (needed > r.left)
        return refuse(problem, "bitmap object %d of %d x %d pixels at depth %d needs %llu bytes of pixels; it holds %zu",
                      index, width, height, depth, (unsigned long long)needed, r.left);
    return true;
}

// Bytes per pixel of a font's colour glyphs as Allegro reads them (32-bit
// glyphs carry no alpha byte), 0 for a depth it does not read.
int glyph_pixel_bytes(unsigned depth)
{
    switch (depth) {
    case 0:  // older files' mark for 8-bit colour
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24:
    case 32: return 3;
    }
    return 0;
}

// One range of a font: its kind (1 or 255 for one bit per pixel, else a
// colour depth), first and last character, then per character a width, a
// height and the pixels. Allegro allocates a glyph table by the character
// count and each glyph by its size before reading, so both must fit in the
// bytes that are there. Its font keeps one kind for all ranges, so a font
// mixing mono and colour ranges is destroyed as the wrong kind: all ranges
// must be of the first range's kind.
bool check_font_range(Reader &r, int *mono_kind)
{
    unsigned depth;
    int first, last;
    if (!r.u8(&depth) || !r.s32(&first) || !r.s32(&last))
        return false;
    int mono = depth == 1 || depth == 255;
    int pixel_bytes = glyph_pixel_bytes(depth);
    if ((!mono && !pixel_bytes) || (*mono_kind >= 0 && *mono_kind != mono))
        return false;
    *mono_kind = mono;
    if (first < 0 || last < first || (uint64_t)last - first + 1 > r.left / 4)
        return false;
    for (int c = first; c <= last; c++) {
        unsigned width, height;
        if (!r.u16(&width) || !r.u16(&height))
            return false;
        // A colour glyph is a bitmap, which Allegro cannot make empty.
        if (!mono && (width == 0 || height == 0))
            return false;
        uint64_t size = mono ? (uint64_t)(width + 7) / 8 * height : (uint64_t)width * height * pixel_bytes;
        if (!r.skip(size))
            return false;
    }
    return true;
}

// A font object: a 16-bit 0 (the older formats before it, which `dat` no
// longer writes, are refused), the number of ranges, the ranges. A font of no
// range comes back from Allegro's loader with no drawing functions set, and
// destroying it calls through that garbage.
bool check_font(Reader r)
{
    int format;
    unsigned ranges;
    if (!r.s16(&format) || format != 0 || !r.u16(&ranges) || ranges == 0)
        return false;
    int mono_kind = -1;
    for (unsigned i = 0; i < ranges; i++)
        if (!check_font_range(r, &mono_kind))
            return false;
    return true;
}

// A sample object: bits per sample (negative for stereo), frequency, length in
// samples, the sound. Allegro allocates the sound by the length before reading
// and takes any depth but 8 as 16, so the depth must be one of the two and the
// sound must be there in full.
bool check_sample(Reader r)
{
    int bits;
    unsigned frequency;
    uint32_t length;
    if (!r.s16(&bits) || !r.u16(&frequency) || !r.u32(&length))
        return false;
    int channels = bits < 0 ? 2 : 1, depth = bits < 0 ? -bits : bits;
    if ((depth != 8 && depth != 16) || length == 0)
        return false;
    return r.skip((uint64_t)length * channels * (depth / 8));
}

// A MIDI object: the divisions, then each track's length and events. Allegro
// allocates each track by its length before reading.
bool check_midi(Reader r)
{
    unsigned divisions;
    if (!r.u16(&divisions))
        return false;
    for (int track = 0; track < MIDI_TRACKS; track++) {
        int length;
        if (!r.s32(&length) || length < 0 || !r.skip(length))
            return false;
    }
    return true;
}

// The check for an object of `type` on its unpacked bytes. Refused outright:
// DAT_END (what the loader reads past the end of a file), 0 (its table's empty
// slots, a null loader), nested datafiles (loaded without these checks) and
// RLE and compiled sprites (their loaders write decoded runs without bounds).
// Palettes, plain data and types Allegro does not know load as plain data.
bool check_object(int type, int index, Reader data, std::string &problem)
{
    switch (type) {
    case DAT_END:
    case 0:
    case DAT_FILE:
    case DAT_RLE_SPRITE:
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE: return false;
    case DAT_BITMAP: return check_bitmap(data, index, problem);
    case DAT_FONT: return check_font(data);
    case DAT_SAMPLE: return check_sample(data);
    case DAT_MIDI: return check_midi(data);
    }
    return true;
}

// Makes room in `plain` for `extra` more bytes without growing it past
// `most`: doubling would take nearly twice the limit for a moment.
void make_room(std::vector<unsigned char> &plain, size_t extra, size_t most)
{
    size_t needed = plain.size() + extra;
    if (needed > plain.capacity())
        plain.reserve(std::max(needed, std::min(2 * plain.capacity(), most)));
}

// The fields before an object's data: 12 bytes.
constexpr size_t OBJECT_HEADER = 12;

// True when object `index`, `size` bytes unpacked, fits in what is left of
// DATAFILE_MOST_BYTES after the `used` bytes before it (its fields included).
bool within_limit(int index, uint64_t size, size_t used, std::string &problem)
{
    const size_t mib = DATAFILE_MOST_BYTES >> 20;
    if (size > DATAFILE_MOST_BYTES)
        return refuse(problem, "object %d unpacks to %llu bytes, more than the %zu MiB a datafile may hold", index,
                      (unsigned long long)size, mib);
    if (used > DATAFILE_MOST_BYTES || size > DATAFILE_MOST_BYTES - used)
        return refuse(problem, "object %d unpacks to %llu bytes, taking the datafile past the %zu MiB it may hold",
                      index, (unsigned long long)size, mib);
    return true;
}

// Object `index`: `stored` bytes in the file, `unpacked` its size once
// unpacked, negative for an object packed on its own. Allegro reads a plain
// object by its unpacked size and ignores the stored size, so the two must
// agree; a packed object must unpack from its stored bytes to exactly its
// size. Its size is held to what is left of DATAFILE_MOST_BYTES before it is
// unpacked, so a small packed stream cannot make a huge object. The object
// goes to `plain` stored unpacked, and is checked there.
bool walk_object(Reader &r, int index, int type, int stored, int unpacked, std::vector<unsigned char> &plain,
                 std::string &problem)
{
    const unsigned char *bytes;
    if (stored < 0 || !r.bytes(stored, &bytes) || (unpacked >= 0 && unpacked != stored))
        return false;
    uint64_t size = unpacked < 0 ? (uint64_t)(-(int64_t)unpacked) : (uint64_t)stored;
    if (!within_limit(index, size, plain.size() + OBJECT_HEADER, problem))
        return false;
    make_room(plain, OBJECT_HEADER + size, DATAFILE_MOST_BYTES);
    put_field(plain, type);
    put_field(plain, (int)size);
    put_field(plain, (int)size);
    size_t start = plain.size();
    if (unpacked < 0) {
        if (lzss_unpack(bytes, stored, size, plain) != size)
            return false;
    } else {
        plain.insert(plain.end(), bytes, bytes + size);
    }
    return check_object(type, index, Reader{plain.data() + start, size}, problem);
}

// One property ("prop", its type, its length, its text), copied to `plain`,
// or object `index` (type, stored size, unpacked size, data).
bool walk_entry(Reader &r, int index, std::vector<unsigned char> &plain, bool *was_object, std::string &problem)
{
    int type, a, b;
    if (!r.s32(&type) || !r.s32(&a) || !r.s32(&b))
        return false;
    *was_object = type != DAT_PROPERTY;
    if (*was_object)
        return walk_object(r, index, type, a, b, plain, problem);
    const unsigned char *text;  // a = the property's type, b = its length
    if (b < 0 || !r.bytes(b, &text))
        return false;
    put_field(plain, type);
    put_field(plain, a);
    put_field(plain, b);
    plain.insert(plain.end(), text, text + b);
    return true;
}

}  // namespace

bool datafile_walk(const unsigned char *datafile, size_t size, std::vector<unsigned char> &plain,
                   std::string &problem)
{
    problem.clear();
    Reader r{datafile, size};
    int magic, count;
    if (!r.s32(&magic) || magic != DAT_MAGIC || !r.s32(&count) || count < 0)
        return false;
    plain.clear();
    plain.reserve(size);
    put_field(plain, magic);
    put_field(plain, count);
    for (int objects = 0, properties = 0; objects < count;) {
        bool was_object = false;
        if (!walk_entry(r, objects, plain, &was_object, problem) || (!was_object && ++properties > MOST_PROPERTIES))
            return false;
        objects += was_object;
        properties = was_object ? 0 : properties;
    }
    return true;
}
