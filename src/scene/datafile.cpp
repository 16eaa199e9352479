// The picture datafile: its path, a walk over the file before Allegro loads it,
// and the check of the loaded object list against the layout.
#include "scene/datafile.h"

#include <cstdio>

DATAFILE *scene_datafile;

void datafile_path_beside(char *out, int size, const char *argv0)
{
    replace_filename(out, argv0, "sivrel2.dat", size);
}

// Reads one signed big-endian field of `bytes` bytes (2 or 4), as Allegro
// reads them; false when the file ends first.
static bool read_big_endian(PACKFILE *f, int bytes, int *value)
{
    unsigned char b[4];
    if (pack_fread(b, bytes, f) != bytes)
        return false;
    unsigned u = 0;
    for (int i = 0; i < bytes; i++)
        u = u << 8 | b[i];
    *value = bytes == 2 ? (int)(short)u : (int)u;
    return true;
}

static bool read_field(PACKFILE *f, int *value) { return read_big_endian(f, 4, value); }

// Reads and drops `count` bytes; false when the file ends first.
static bool skip_bytes(PACKFILE *f, long count)
{
    char scratch[4096];
    while (count > 0) {
        long step = count < (long)sizeof scratch ? count : (long)sizeof scratch;
        if (pack_fread(scratch, step, f) != step)
            return false;
        count -= step;
    }
    return true;
}

// Object types whose Allegro loaders trust their contents in ways a damaged
// file turns into a crash: DAT_END (what the loader reads past the end of a
// file), 0 (its table's empty slots, a null loader), nested datafiles (walked
// by the same loader without these checks) and the kinds with loaders of
// their own that the picture datafile never holds. Bitmaps, palettes and plain
// data, and types Allegro does not know (loaded as plain data), are let through.
static bool is_refused_type(int type)
{
    static const int refused[] = {DAT_END,        0,           DAT_FILE,     DAT_FONT,       DAT_SAMPLE,
                                  DAT_MIDI,       DAT_PATCH,   DAT_FLI,      DAT_RLE_SPRITE, DAT_C_SPRITE,
                                  DAT_XC_SPRITE};
    for (int t : refused)
        if (type == t)
            return true;
    return false;
}

static bool read_short(PACKFILE *f, int *value) { return read_big_endian(f, 2, value); }

// A bitmap object starts with its colour depth, width and height. Allegro's
// loader frees memory twice when it cannot make a bitmap of that depth or
// size, so only depths it makes and a positive size pass.
static bool skip_bitmap(PACKFILE *f, int size)
{
    int depth, width, height;
    if (size < 6 || !read_short(f, &depth) || !read_short(f, &width) || !read_short(f, &height))
        return false;
    bool depth_known = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32 || depth == -32;
    return depth_known && width > 0 && height > 0 && skip_bytes(f, size - 6);
}

// One property ("prop", its type, its length, its text) or one object (type,
// stored size, unpacked size, data). Allegro reads an object's data by its
// unpacked size and ignores the stored size, so the two must agree. An object
// packed on its own (a negative unpacked size) is unpacked by reading on until
// enough bytes came out, however many that takes, so nothing short of
// unpacking it could tell whether the file holds it: such objects are refused.
// A file packed as a whole is unpacked by the reader and walked like any other.
static bool skip_entry(PACKFILE *f, bool *was_object)
{
    int type, a, b;
    if (!read_field(f, &type) || !read_field(f, &a) || !read_field(f, &b) || is_refused_type(type))
        return false;
    *was_object = type != DAT_PROPERTY;
    if (!*was_object)  // a = the property's type, b = its length
        return b >= 0 && skip_bytes(f, b);
    if (b < 0 || a != b)
        return false;
    if (type == DAT_BITMAP)
        return skip_bitmap(f, b);
    return skip_bytes(f, b);
}

bool datafile_is_whole(const char *path)
{
    PACKFILE *f = pack_fopen(path, F_READ_PACKED);
    if (!f)
        return false;
    int magic, count;
    bool whole = read_field(f, &magic) && magic == DAT_MAGIC && read_field(f, &count) && count >= 0;
    for (int objects = 0; whole && objects < count;) {
        bool was_object = false;
        whole = skip_entry(f, &was_object);
        objects += was_object;
    }
    pack_fclose(f);
    return whole;
}

static int object_count(const DATAFILE *d)
{
    int n = 0;
    while (d[n].type != DAT_END)
        n++;
    return n;
}

// Allegro's type for an object of the layout, 0 for a slot that takes anything.
static int expected_type(int index)
{
    switch (datafile_object_kind(index)) {
    case KIND_PALETTE: return DAT_PALETTE;
    case KIND_BITMAP: return DAT_BITMAP;
    case KIND_ANY: break;
    }
    return 0;
}

const char *datafile_check_layout(const DATAFILE *d, const char *path)
{
    static char message[512];
    int count = object_count(d);
    if (count < OBJ_COUNT) {
        snprintf(message, sizeof message, "Datafile %s holds %i objects; it needs at least %i\n",
                 path, count, (int)OBJ_COUNT);
        return message;
    }
    for (int i = 0; i < OBJ_COUNT; i++) {
        int type = expected_type(i);
        if (type && d[i].type != type) {
            snprintf(message, sizeof message, "Datafile %s: object %i is not a %s\n", path, i,
                     type == DAT_PALETTE ? "palette" : "bitmap");
            return message;
        }
    }
    return NULL;
}

DATAFILE *datafile_load_checked(const char *path, char *message, int size)
{
    // Allegro's loader jumps to a null reader on a datafile cut short: look first.
    DATAFILE *d = datafile_is_whole(path) ? load_datafile(path) : NULL;
    if (!d) {
        snprintf(message, size, "Error loading %s!\n", path);
        return NULL;
    }
    if (const char *problem = datafile_check_layout(d, path)) {
        snprintf(message, size, "%s", problem);
        unload_datafile(d);
        return NULL;
    }
    return d;
}
