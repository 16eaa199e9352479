#include "video/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "video/reason.h"

// Directory and file name of `output` ("." for a bare name).
static void split_path(const std::string &output, std::string *dir, std::string *name)
{
    size_t slash = output.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    *name = slash == std::string::npos ? output : output.substr(slash + 1);
}

static OUTPUT_FILE_MADE made_note = nullptr;

void output_file_on_made(OUTPUT_FILE_MADE note) { made_note = note; }

// Letters and digits for the random part of a temporary name.
static const char NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
static const int RANDOM_LETTERS = 16;  // 36^16, about 2^82 names

// `count` random letters and digits, from the kernel's random source; false
// when it gives none.
static bool random_letters(char *out, int count)
{
    unsigned char bytes[RANDOM_LETTERS];
    if (count > RANDOM_LETTERS || getrandom(bytes, (size_t)count, 0) != (ssize_t)count)
        return false;
    for (int i = 0; i < count; i++)
        out[i] = NAME_LETTERS[bytes[i] % (sizeof NAME_LETTERS - 1)];
    out[count] = '\0';
    return true;
}

// How many names are tried before giving up: each is taken only when it is
// free (O_EXCL), so another try is needed only after a clash.
static const int NAME_TRIES = 100;

static const char TEMP_PREFIX[] = ".sivrel-";

// Takes a write lock on all of the file open as `fd`, without waiting: an
// open file description's lock (F_OFD_SETLK), which closing another
// descriptor of the same file in this process does not drop, or a process's
// POSIX lock where the kernel has no such locks. 0, or an errno value
// (EAGAIN or EACCES: another holds a lock on it).
static int lock_file(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}

// Whether `path` still names the file open as `fd`.
static bool names_file(const char *path, int fd)
{
    struct stat named, open_file;
    return lstat(path, &named) == 0 && fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
           named.st_ino == open_file.st_ino;
}

// Creates a new hidden file "<dir>/.sivrel-RANDOM<suffix>" with O_EXCL,
// locks it (held as long as `*fd` stays open, and dropped by the kernel
// should the run die: output_file_sweep goes by it) and tells made_note of
// it. Returns its path, or "" with `*error` set to an errno value.
static std::string make_temp_in(const std::string &dir, const char *suffix, int *fd, int *error)
{
    int err = EEXIST;
    for (int attempt = 0; attempt < NAME_TRIES && (err == EEXIST || err == EAGAIN); attempt++) {
        char letters[RANDOM_LETTERS + 1];
        if (!random_letters(letters, RANDOM_LETTERS)) {
            err = errno;
            break;
        }
        std::string path = (dir == "/" ? "" : dir) + "/" + TEMP_PREFIX + letters + suffix;
        *fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (*fd < 0) {
            err = errno;
            continue;
        }
        err = lock_file(*fd);
        // Between the open and the lock, a sweep may have taken the new
        // file for a dead run's and removed it: another name then.
        if (err == EACCES || (err == 0 && !names_file(path.c_str(), *fd)))
            err = EAGAIN;
        struct stat st;
        if (!err && fstat(*fd, &st) != 0)  // a file the run could not tell apart is not kept
            err = errno;
        if (err) {
            if (err != EAGAIN)
                unlink(path.c_str());
            close(*fd);
            *fd = -1;
            if (err == EAGAIN)
                continue;
            break;
        }
        if (made_note)
            made_note(path.c_str(), st.st_dev, st.st_ino);
        return path;
    }
    *error = err;
    return "";
}

// make_temp_in for the folder of `output`, or "" with `reason` set.
static std::string make_temp_beside(const std::string &output, const char *suffix, int *fd, char *reason,
                                    size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    int err = 0;
    std::string path = make_temp_in(dir, suffix, fd, &err);
    if (path.empty())
        set_reason(reason, size, "%s: cannot create a file in %s: %s", output.c_str(), dir.c_str(), strerror(err));
    return path;
}

// False with `reason` set when `output` is known not to do as an output file.
static bool output_path_usable(const std::string &output, char *reason, size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    struct stat st;
    if (output.empty())
        return set_reason(reason, size, "no output file named");
    if (name.empty() || name == "." || name == "..")
        return set_reason(reason, size, "%s: the output names a directory, not a file", output.c_str());
    if (stat(dir.c_str(), &st) != 0)
        return set_reason(reason, size, "%s: cannot use the directory %s: %s", output.c_str(), dir.c_str(),
                          strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return set_reason(reason, size, "%s: %s is not a directory", output.c_str(), dir.c_str());
    if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return set_reason(reason, size, "%s: the output is a directory", output.c_str());
    return true;
}

bool output_file_open(OUTPUT_FILE *file, const char *output, char *reason, size_t size)
{
    *file = OUTPUT_FILE();
    file->output = output ? output : "";
    if (!output_path_usable(file->output, reason, size))
        return false;
    file->part_path = make_temp_beside(file->output, ".mp4", &file->part_fd, reason, size);
    if (!file->part_path.empty())
        file->wav_path = make_temp_beside(file->output, ".wav", &file->wav_fd, reason, size);
    if (file->wav_path.empty()) {
        output_file_discard(file);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    file->mode = 0666 & ~mask;
    return true;
}

// Makes the finished file readable like any new file and durable before it
// takes the output's name.
static bool settle_part_file(const OUTPUT_FILE *file, char *reason, size_t size)
{
    const char *output = file->output.c_str(), *part = file->part_path.c_str();
    int fd = open(part, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 0) {
        close(fd);
        return set_reason(reason, size, "%s: ffmpeg ended well but wrote no video", output);
    }
    if (fd < 0 || fchmod(fd, file->mode) != 0 || fsync(fd) != 0) {
        set_reason(reason, size, "%s: cannot finish %s: %s", output, part, strerror(errno));
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    return true;
}

bool output_file_commit(OUTPUT_FILE *file, char *reason, size_t size)
{
    if (!settle_part_file(file, reason, size))
        return false;
    if (rename(file->part_path.c_str(), file->output.c_str()) != 0)
        return set_reason(reason, size, "%s: cannot rename %s to it: %s", file->output.c_str(),
                          file->part_path.c_str(), strerror(errno));
    file->part_path.clear();
    close(file->part_fd);  // the lock goes with it; the name is the output's now
    file->part_fd = -1;
    return true;
}

// Removes the temporary file `path` and then lets its lock go, so that no
// sweep ever sees it unlocked.
static void remove_temp(std::string *path, int *fd)
{
    if (!path->empty())
        unlink(path->c_str());
    if (*fd >= 0)
        close(*fd);
    path->clear();
    *fd = -1;
}

void output_file_discard(OUTPUT_FILE *file)
{
    remove_temp(&file->part_path, &file->part_fd);
    remove_temp(&file->wav_path, &file->wav_fd);
}

// Whether `name` is one the temporary files take: TEMP_PREFIX, the random
// letters, then a dot and a short ending of letters and digits.
static bool is_temp_name(const char *name)
{
    size_t prefix = sizeof TEMP_PREFIX - 1;
    if (strncmp(name, TEMP_PREFIX, prefix) != 0)
        return false;
    const char *c = name + prefix;
    for (int i = 0; i < RANDOM_LETTERS; i++, c++)
        if (!*c || !strchr(NAME_LETTERS, *c))
            return false;
    if (*c++ != '.')
        return false;
    size_t ending = strlen(c);
    return ending >= 1 && ending <= 8 && strspn(c, NAME_LETTERS) == ending;
}

int output_file_sweep(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return 0;
    int removed = 0;
    while (struct dirent *e = readdir(d)) {
        if (!is_temp_name(e->d_name))
            continue;
        std::string path = std::string(dir) + "/" + e->d_name;
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;  // gone meanwhile, or not ours to judge
        struct stat st;
        // A lock this run can take is one no living run holds: the kernel
        // (or NFS's lock manager, for a run on another host) drops the locks
        // of a process that ends. Held, the file is a running writer's.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lock_file(fd) == 0 && names_file(path.c_str(), fd) &&
            unlink(path.c_str()) == 0)
            removed++;
        close(fd);
    }
    closedir(d);
    return removed;
}

bool output_file_folder_takes_files(const char *dir, char *reason, size_t size)
{
    OUTPUT_FILE probe;
    int err = 0;
    probe.part_path = make_temp_in(dir, ".tmp", &probe.part_fd, &err);
    if (probe.part_path.empty())
        return set_reason(reason, size, "cannot write to folder %s: %s", dir, strerror(err));
    output_file_discard(&probe);
    return true;
}

void output_file_remove_made(const char *path, dev_t device, ino_t inode)
{
    struct stat st;
    if (lstat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode)
        unlink(path);
}

bool output_file_name_fits(const char *output, const char *module, char *reason, size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    long most = pathconf(dir.c_str(), _PC_NAME_MAX);
    if (most <= 0 || name.size() <= (size_t)most)
        return true;
    return set_reason(reason, size,
                      "Module file %s: the name of its video in %s would be %zu bytes long; that folder takes "
                      "names of at most %ld bytes",
                      module, dir.c_str(), name.size(), most);
}

bool output_file_is_not(const char *output, const char *input, char *reason, size_t size)
{
    struct stat out, in;
    if (stat(output, &out) != 0 || stat(input, &in) != 0)
        return true;  // nothing there to destroy, or an input that its own reader will refuse
    if (out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        return set_reason(reason, size, "%s: the output is the input file %s", output, input);
    return true;
}
