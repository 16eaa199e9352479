// A folder's modules: which files, the names of their videos, the shards.
#include "render/folder.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

// The endings of the module formats a short video name leaves out. The
// program plays MOD; the others are the formats DUMB reads besides, so that
// their names come out right as they are taken on.
static const char *const MODULE_ENDINGS[] = {".mod", ".xm", ".it", ".s3m"};

// The endings of the videos the renderer writes.
static const char *const VIDEO_ENDINGS[] = {".mp4", ".mkv"};

// Whether `name` ends in `ending` (in any case) with something before it.
static bool has_ending(const std::string &name, const char *ending)
{
    size_t n = strlen(ending);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ending) == 0;
}

std::string folder_output_name(const std::string &module_name, const char *extension)
{
    for (const char *ending : MODULE_ENDINGS)
        if (has_ending(module_name, ending))
            return module_name.substr(0, module_name.size() - strlen(ending)) + extension;
    return module_name + extension;
}

std::vector<std::string> folder_output_names(const std::vector<std::string> &names, const char *extension)
{
    std::vector<bool> whole(names.size(), false);
    std::vector<std::string> videos(names.size());
    // A whole name can be another module's short name ("a.mod" whole, and
    // "a.mod.mod" short): that one then takes its whole name too, until no
    // two are the same. Whole names never clash, the file names being
    // different, so each round that finds a clash turns a short name whole.
    for (bool changed = true; changed;) {
        std::map<std::string, int> taken;
        for (size_t i = 0; i < names.size(); i++) {
            videos[i] = whole[i] ? names[i] + extension : folder_output_name(names[i], extension);
            taken[videos[i]]++;
        }
        changed = false;
        for (size_t i = 0; i < names.size(); i++)
            if (!whole[i] && taken[videos[i]] > 1)
                whole[i] = changed = true;
    }
    return videos;
}

bool folder_is_video_name(const std::string &name)
{
    for (const char *ending : VIDEO_ENDINGS)
        if (has_ending(name, ending))
            return true;
    return false;
}

// A whole number in [1, high] made of digits alone, from `text` up to `end`.
static bool parse_count(const char *text, const char *end, long high, int *value)
{
    if (text == end || end - text > 7)
        return false;
    long v = 0;
    for (const char *c = text; c < end; c++) {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + (*c - '0');
    }
    if (v < 1 || v > high)
        return false;
    *value = (int)v;
    return true;
}

bool folder_parse_shard(const char *text, FOLDER_SHARD *shard)
{
    const long most = 1000000;
    const char *slash = text ? strchr(text, '/') : NULL;
    FOLDER_SHARD s;
    if (!slash || !parse_count(slash + 1, slash + strlen(slash), most, &s.count) ||
        !parse_count(text, slash, s.count, &s.index))
        return false;
    *shard = s;
    return true;
}

uint64_t folder_name_hash(const std::string &name)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool folder_in_shard(const std::string &name, const FOLDER_SHARD &shard)
{
    return folder_name_hash(name) % (uint64_t)shard.count == (uint64_t)(shard.index - 1);
}

static bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The modules of `dir` (folder_jobs says which files), in byte order.
static bool module_names(const char *dir, std::vector<std::string> *names, char *reason, size_t size)
{
    DIR *d = opendir(dir);
    if (!d) {
        snprintf(reason, size, "cannot read folder %s: %s", dir, strerror(errno));
        return false;
    }
    names->clear();
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.' && !folder_is_video_name(e->d_name) &&
            is_regular_file(std::string(dir) + "/" + e->d_name))
            names->push_back(e->d_name);
    closedir(d);
    std::sort(names->begin(), names->end());
    return true;
}

bool folder_jobs(const char *dir, const char *outdir, const char *extension, const FOLDER_SHARD &shard,
                 std::vector<FOLDER_JOB> *jobs, char *reason, size_t size)
{
    std::vector<std::string> names;
    if (!module_names(dir, &names, reason, size))
        return false;
    std::vector<std::string> videos = folder_output_names(names, extension);
    jobs->clear();
    for (size_t i = 0; i < names.size(); i++)
        if (folder_in_shard(names[i], shard))
            jobs->push_back({names[i], std::string(dir) + "/" + names[i], std::string(outdir) + "/" + videos[i]});
    return true;
}

std::string folder_shown_name(const std::string &name)
{
    static const char LETTERED[] = "\a\b\f\n\r\t\v", LETTERS[] = "abfnrtv";
    std::string shown;
    for (unsigned char c : name) {
        const char *lettered = c ? strchr(LETTERED, c) : NULL;
        char octal[8];
        if (c == '\\') {
            shown += "\\\\";
        } else if (lettered) {
            shown += '\\';
            shown += LETTERS[lettered - LETTERED];
        } else if (c < 0x20 || c == 0x7f) {
            snprintf(octal, sizeof octal, "\\%03o", c);
            shown += octal;
        } else {
            shown += (char)c;
        }
    }
    return shown;
}
