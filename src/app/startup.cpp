/*
 * Builds the datafile's path and compares a loaded object array with a fixed layout, counting the
 * objects first so that the type loop stays inside the array.
 */
#include "app/startup.h"

#include <cstdio>

#include "scene/assets.h"

void datafile_path(char *bufa, int size, const char *argv0)
{
    replace_filename(bufa, argv0, "sivrel2.dat", size);
}

static int object_count(const DATAFILE *d)
{
    int n = 0;
    // The array carries no length: the DAT_END entry closes it and is not counted.
    while (d[n].type != DAT_END)
        n++;
    return n;
}

static int expected_type(int index)
{
    if (index == OBJ_PALETTE)
        return DAT_PALETTE;
    if (index == 11 || index == 12)
        return 0;  // unused slots: anything goes
    return DAT_BITMAP;
}

const char *check_datafile(const DATAFILE *d, const char *path)
{
    // Static so the returned pointer outlives the call; the next failing check overwrites the
    // text.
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
