#include "video/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "video/reason.h"

// Directory and file name of `output` ("." for a bare name).
static void split_path(const std::string &output, std::string *dir, std::string *name)
{
    size_t slash = output.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    *name = slash == std::string::npos ? output : output.substr(slash + 1);
}

// The start of the temporary names of process `pid` of this machine:
// ".sivrel-HOST-PID-". The host name is cut short and kept to characters that
// are safe in a file name.
static std::string temp_prefix(pid_t pid)
{
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::string tag;
    for (const char *c = host; *c && tag.size() < 32; c++)
        tag += isalnum((unsigned char)*c) || *c == '.' || *c == '-' ? *c : '_';
    return ".sivrel-" + (tag.empty() ? std::string("host") : tag) + "-" + std::to_string((long)pid) + "-";
}

// Creates a hidden file "<dir>/<temp_prefix>XXXXXX<suffix>" beside `output`.
// Returns its path, or "" with `reason` set.
static std::string make_temp_beside(const std::string &output, const char *suffix, char *reason, size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    std::string pattern = (dir == "/" ? "" : dir) + "/" + temp_prefix(getpid()) + "XXXXXX" + suffix;
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkostemps(path.data(), (int)strlen(suffix), O_CLOEXEC);
    if (fd < 0) {
        set_reason(reason, size, "%s: cannot create a file in %s: %s", output.c_str(), dir.c_str(), strerror(errno));
        return "";
    }
    close(fd);
    return path.data();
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
    file->part_path = make_temp_beside(file->output, ".mp4", reason, size);
    if (!file->part_path.empty())
        file->wav_path = make_temp_beside(file->output, ".wav", reason, size);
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
    return true;
}

void output_file_discard(OUTPUT_FILE *file)
{
    if (!file->part_path.empty())
        unlink(file->part_path.c_str());
    if (!file->wav_path.empty())
        unlink(file->wav_path.c_str());
    file->part_path.clear();
    file->wav_path.clear();
}

void output_file_remove_leftovers(const char *output, pid_t pid)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    std::string prefix = temp_prefix(pid);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            unlink((dir + "/" + e->d_name).c_str());
    closedir(d);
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
