// The picture datafile: its path, its unpacking and the walk over it before
// Allegro loads it, and the check of the loaded object list against the layout.
#include "scene/datafile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "scene/datafile_walk.h"
#include "scene/lzss.h"

DATAFILE *scene_datafile;

void datafile_path_beside(char *out, size_t size, const char *argv0)
{
    replace_filename(out, argv0, "sivrel2.dat", (int)size);
}

void datafile_path_beside_running_program(char *out, size_t size, const char *argv0)
{
    char executable[4096];
    ssize_t n = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (n > 0) {
        executable[n] = 0;
        datafile_path_beside(out, size, executable);
    } else {
        datafile_path_beside(out, size, argv0);
    }
}

// Files past this size, packed or unpacked, are refused: the picture datafile
// is well under a megabyte, and a hostile file must not take all memory.
static const size_t MOST_BYTES = 64u << 20;

// A packfile starts with "slh." before plain data or "slh!" before data packed
// as a whole.
static const unsigned char PLAIN_MAGIC[4] = {'s', 'l', 'h', '.'}, PACKED_MAGIC[4] = {'s', 'l', 'h', '!'};

// The whole file at `path`; false when it cannot be read or is too large.
static bool read_file(const char *path, std::vector<unsigned char> &bytes)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    bool read = size >= 0 && (size_t)size <= MOST_BYTES && fseek(f, 0, SEEK_SET) == 0;
    if (read) {
        bytes.resize(size);
        read = fread(bytes.data(), 1, size, f) == (size_t)size;
    }
    fclose(f);
    return read;
}

bool datafile_unpack(const char *path, std::vector<unsigned char> &plain)
{
    std::vector<unsigned char> file, unpacked;
    if (!read_file(path, file) || file.size() < sizeof PLAIN_MAGIC)
        return false;
    const unsigned char *body = file.data() + sizeof PLAIN_MAGIC;
    size_t size = file.size() - sizeof PLAIN_MAGIC;
    if (std::equal(PLAIN_MAGIC, PLAIN_MAGIC + 4, file.begin()))
        return datafile_walk(body, size, plain);
    if (!std::equal(PACKED_MAGIC, PACKED_MAGIC + 4, file.begin()))
        return false;
    return lzss_unpack(body, size, MOST_BYTES + 1, unpacked) <= MOST_BYTES &&
           datafile_walk(unpacked.data(), unpacked.size(), plain);
}

bool datafile_is_whole(const char *path)
{
    std::vector<unsigned char> plain;
    return datafile_unpack(path, plain);
}

static bool write_all(int fd, const unsigned char *bytes, size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= done;
    }
    return true;
}

// Allegro loads datafiles by path only: the checked bytes go to a scratch file
// of their own in $TMPDIR (or /tmp), are loaded from there, and the file is
// removed. Returns NULL with `problem` set when the scratch file cannot be
// written, NULL alone when Allegro fails.
static DATAFILE *load_plain(const std::vector<unsigned char> &plain, const char **problem)
{
    const char *dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/sivrel2-XXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *problem = "no scratch file could be made";
        return NULL;
    }
    bool written = write_all(fd, PLAIN_MAGIC, sizeof PLAIN_MAGIC) && write_all(fd, plain.data(), plain.size());
    written = close(fd) == 0 && written;
    DATAFILE *d = written ? load_datafile(name.c_str()) : NULL;
    if (!written)
        *problem = "its scratch copy could not be written";
    unlink(name.c_str());
    return d;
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

bool datafile_check_layout(const DATAFILE *d, const char *path, char *reason, size_t size)
{
    int count = object_count(d);
    if (count < OBJ_COUNT) {
        snprintf(reason, size, "Datafile %s holds %i objects; it needs at least %i", path, count, (int)OBJ_COUNT);
        return false;
    }
    for (int i = 0; i < OBJ_COUNT; i++) {
        int type = expected_type(i);
        if (type && d[i].type != type) {
            snprintf(reason, size, "Datafile %s: object %i is not a %s", path, i,
                     type == DAT_PALETTE ? "palette" : "bitmap");
            return false;
        }
    }
    // Allegro loads a palette object of any length; the program reads all 256 entries.
    if (d[OBJ_PALETTE].size < (long)sizeof(PALETTE)) {
        snprintf(reason, size, "Datafile %s: palette object %i holds %li bytes; 256 colours need %i", path,
                 (int)OBJ_PALETTE, d[OBJ_PALETTE].size, (int)sizeof(PALETTE));
        return false;
    }
    return true;
}

DATAFILE *datafile_load_checked(const char *path, char *reason, size_t size)
{
    // The walk and the load see the same bytes: the file is read and unpacked
    // once, and Allegro loads the walked copy, never the file itself.
    std::vector<unsigned char> plain;
    const char *problem = NULL;
    DATAFILE *d = datafile_unpack(path, plain) ? load_plain(plain, &problem) : NULL;
    if (!d) {
        if (problem)
            snprintf(reason, size, "Error loading %s: %s!", path, problem);
        else
            snprintf(reason, size, "Error loading %s!", path);
        return NULL;
    }
    if (!datafile_check_layout(d, path, reason, size)) {
        unload_datafile(d);
        return NULL;
    }
    return d;
}
