// The picture datafile: its path, a walk over the file before Allegro loads it,
// and the check of the loaded object list against the layout.
#include "scene/datafile.h"

#include <climits>
#include <cstdio>

DATAFILE *scene_datafile;

void datafile_path_beside(char *out, int size, const char *argv0)
{
    replace_filename(out, argv0, "sivrel2.dat", size);
}

// Reads one big-endian 32-bit field; false when the file ends first.
static bool read_field(PACKFILE *f, int *value)
{
    unsigned char b[4];
    if (pack_fread(b, 4, f) != 4)
        return false;
    *value = (int)((unsigned)b[0] << 24 | (unsigned)b[1] << 16 | (unsigned)b[2] << 8 | b[3]);
    return true;
}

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

// One property ("prop", its type, its length, its text) or one object (type,
// stored size, unpacked size, data; a negative stored size marks a packed
// chunk of that many bytes).
static bool skip_entry(PACKFILE *f, bool *was_object)
{
    int type, a, b;
    if (!read_field(f, &type) || !read_field(f, &a) || !read_field(f, &b))
        return false;
    // Types Allegro's loader would hand to a null loader: DAT_END (what it
    // reads past the end of a file) and 0 (its table's empty slots). Nested
    // datafiles are walked by the same loader without these checks, and the
    // picture datafile holds none.
    if (type == DAT_END || type == 0 || type == DAT_FILE)
        return false;
    *was_object = type != DAT_PROPERTY;
    if (!*was_object)  // a = the property's type, b = its length
        return b >= 0 && skip_bytes(f, b);
    if (a == INT_MIN)
        return false;
    return skip_bytes(f, a < 0 ? -(long)a : a);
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
