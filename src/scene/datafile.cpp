// The picture datafile: its path, its unpacking and the walk over it before
// Allegro loads it, and the check of the loaded object list against the layout.
#include "scene/datafile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scene/datafile_walk.h"
#include "scene/lzss.h"

DATAFILE *scene_datafile;

void datafile_path_beside(char *out, size_t size, const char *argv0)
{
    replace_filename(out, argv0, "sivrel2.dat", (int)size);
}

// The folder a path names its file in: "." when it names none.
static std::string folder_of(const std::string &path)
{
    size_t slash = path.find_last_not_of('/', path.rfind('/'));
    if (path.rfind('/') == std::string::npos)
        return ".";
    return slash == std::string::npos ? "/" : path.substr(0, slash + 1);
}

void datafile_path_installed(char *out, size_t size, const char *executable)
{
    std::string folder = folder_of(executable);
    std::string name = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
    std::string prefix;
    if (folder == "/")
        prefix = "";
    else if (name == "." || name == "..")
        prefix = folder + "/..";  // no name to take away
    else
        prefix = folder_of(folder) == "/" ? "" : folder_of(folder);
    snprintf(out, size, "%s/share/sivrel/sivrel2.dat", prefix.c_str());
}

bool datafile_find(char *out, size_t size, const char *argv0, char *reason, size_t reason_size)
{
    char executable[4096];
    ssize_t n = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (n > 0)
        executable[n] = 0;
    else
        snprintf(executable, sizeof executable, "%s", argv0);
    char beside[4096], installed[4096];
    datafile_path_beside(beside, sizeof beside, executable);
    datafile_path_installed(installed, sizeof installed, executable);
    struct stat st;
    for (const char *place : {beside, installed}) {
        if (stat(place, &st) == 0) {
            snprintf(out, size, "%s", place);
            return true;
        }
    }
    snprintf(reason, reason_size, "Error loading sivrel2.dat: it is neither at %s nor at %s!", beside, installed);
    return false;
}

// A packfile starts with "slh." before plain data or "slh!" before data packed
// as a whole.
static const unsigned char PLAIN_MAGIC[4] = {'s', 'l', 'h', '.'}, PACKED_MAGIC[4] = {'s', 'l', 'h', '!'};

// The whole file at `path`; false when it cannot be read or is larger than a
// datafile may be, with `problem` saying so in the second case.
static bool read_file(const char *path, std::vector<unsigned char> &bytes, std::string &problem)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    bool fits = size >= 0 && (size_t)size <= DATAFILE_MOST_BYTES;
    if (size >= 0 && !fits)
        problem = "it is larger than the " + std::to_string(DATAFILE_MOST_BYTES >> 20) + " MiB a datafile may hold";
    bool read = fits && fseek(f, 0, SEEK_SET) == 0;
    if (read) {
        bytes.resize(size);
        read = fread(bytes.data(), 1, size, f) == (size_t)size;
    }
    fclose(f);
    return read;
}

// The walk over the file's bytes, unpacked first when it is packed as a whole.
static bool unpack_and_walk(const std::vector<unsigned char> &file, std::vector<unsigned char> &plain,
                            std::string &problem)
{
    if (file.size() < sizeof PLAIN_MAGIC)
        return false;
    const unsigned char *body = file.data() + sizeof PLAIN_MAGIC;
    size_t size = file.size() - sizeof PLAIN_MAGIC;
    if (std::equal(PLAIN_MAGIC, PLAIN_MAGIC + 4, file.begin()))
        return datafile_walk(body, size, plain, problem);
    if (!std::equal(PACKED_MAGIC, PACKED_MAGIC + 4, file.begin()))
        return false;
    std::vector<unsigned char> unpacked;
    if (lzss_unpack(body, size, DATAFILE_MOST_BYTES + 1, unpacked) > DATAFILE_MOST_BYTES) {
        problem = "it unpacks to more than the " + std::to_string(DATAFILE_MOST_BYTES >> 20) +
                  " MiB a datafile may hold";
        return false;
    }
    return datafile_walk(unpacked.data(), unpacked.size(), plain, problem);
}

bool datafile_unpack(const char *path, std::vector<unsigned char> &plain, std::string *problem)
{
    std::vector<unsigned char> file;
    std::string why;
    bool whole = read_file(path, file, why) && unpack_and_walk(file, plain, why);
    if (problem)
        *problem = why;
    return whole;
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

// A scratch file that has no name anywhere, so that nothing is left behind
// whatever becomes of the process: a memory file, or else a file in $TMPDIR
// (or /tmp) removed as soon as it is made. -1 when neither can be had.
static int nameless_scratch_file()
{
    int fd = memfd_create("sivrel2.dat", MFD_CLOEXEC);
    if (fd >= 0)
        return fd;
    const char *dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/sivrel2-XXXXXX";
    fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// Allegro loads datafiles by path only: the checked bytes go to a scratch
// file without a name, and Allegro opens it again through /proc/self/fd.
// Returns NULL with `problem` set when the scratch file cannot be made,
// written or reopened, NULL alone when Allegro fails.
static DATAFILE *load_plain(const std::vector<unsigned char> &plain, std::string &problem)
{
    int fd = nameless_scratch_file();
    if (fd < 0) {
        problem = "no scratch file could be made";
        return NULL;
    }
    DATAFILE *d = NULL;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (!write_all(fd, PLAIN_MAGIC, sizeof PLAIN_MAGIC) || !write_all(fd, plain.data(), plain.size()))
        problem = "its scratch copy could not be written";
    else if (access(path.c_str(), R_OK) != 0)
        problem = "its scratch copy cannot be opened again through /proc/self/fd";
    else
        d = load_datafile(path.c_str());
    close(fd);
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
    std::string problem;
    DATAFILE *d = datafile_unpack(path, plain, &problem) ? load_plain(plain, problem) : NULL;
    if (!d) {
        if (!problem.empty())
            snprintf(reason, size, "Error loading %s: %s!", path, problem.c_str());
        else
            snprintf(reason, size, "Error loading %s!", path);
        return NULL;
    }
    if (!datafile_check_layout(d, path, reason, size)) {
        unload_datafile(d);
        return NULL;
    }
    datafile_prepare_runs(d);
    return d;
}

std::vector<PICTURE_RUNS> scene_picture_runs;

void datafile_prepare_runs(const DATAFILE *d)
{
    scene_picture_runs.assign(OBJ_COUNT, PICTURE_RUNS());
    for (int i = 0; i < OBJ_COUNT && d[i].type != DAT_END; i++) {
        BITMAP *b = (BITMAP *)d[i].dat;
        if (d[i].type == DAT_BITMAP && b && bitmap_color_depth(b) == 8)
            picture_runs(b, &scene_picture_runs[i]);
    }
}

const PICTURE_RUNS *datafile_runs_of(const BITMAP *picture)
{
    for (const PICTURE_RUNS &r : scene_picture_runs)
        if (r.picture == picture)
            return &r;
    return nullptr;
}
