/*
 * Builds the list of files to play from the command line's inputs, or picks a default module.
 * Folders are walked depth first, with one WALK record carrying the results and the folders
 * already seen through the recursion. Files are not opened here, so a path in the list may still
 * fail later.
 */
#include "app/module_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "app/command_line.h"
#include "scene/datafile.h"

namespace {

// A folder known by its device and inode: a link back up the tree leads to
// one already walked.
typedef std::pair<dev_t, ino_t> FOLDER_ID;

struct WALK {
    std::vector<std::string> *files;
    std::set<FOLDER_ID> walked;
    FILE *err;
};

// stat follows links, so a link to a folder counts as a folder; `st` is meaningful only if stat
// succeeded.
bool is_folder(const std::string &path, struct stat *st) { return stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode); }

void walk_folder(WALK *walk, const std::string &path, const struct stat &st)
{
    // Marked before its contents are read, so a link inside that leads back here ends the
    // recursion.
    if (!walk->walked.insert(FOLDER_ID(st.st_dev, st.st_ino)).second)
        return;
    DIR *dir = opendir(path.c_str());
    if (!dir) {
        fprintf(walk->err, "sivrel: cannot read folder %s: %s\n", path.c_str(), strerror(errno));
        return;
    }
    // All names are gathered and the folder closed before descending, so deep trees do not hold
    // many folders open.
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(dir);
    // readdir promises no order; sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    for (const std::string &name : names) {
        std::string child = prefix + name;
        struct stat child_st;
        // A path that stat cannot reach, such as a broken link, is kept as a file.
        if (is_folder(child, &child_st))
            walk_folder(walk, child, child_st);
        else if (stat(child.c_str(), &child_st) == 0 && !S_ISREG(child_st.st_mode))
            fprintf(walk->err, "sivrel: %s is not a regular file (skipped)\n", child.c_str());
        else
            walk->files->push_back(child);
    }
}

}  // namespace

std::vector<std::string> module_files_expand(const std::vector<std::string> &inputs, FILE *err)
{
    std::vector<std::string> files;
    // Shared by all inputs: a folder given twice is walked once, while a file given twice is
    // listed twice.
    WALK walk = {&files, {}, err};
    for (const std::string &input : inputs) {
        struct stat st;
        if (is_folder(input, &st))
            walk_folder(&walk, input, st);
        else
            files.push_back(input);
    }
    return files;
}

std::string module_files_installed_demo(const char *executable)
{
    char datafile[4096];
    datafile_path_installed(datafile, sizeof datafile, executable);
    std::string path = datafile;
    // Keeps everything up to the last slash; without a slash, npos + 1 wraps to 0 and the prefix
    // is empty.
    return path.substr(0, path.rfind('/') + 1) + LIVE_DEFAULT_MODULE;
}

std::string module_files_default(const char *executable, bool (*exists)(const char *path), FILE *err)
{
    if (exists(LIVE_DEFAULT_MODULE))
        return LIVE_DEFAULT_MODULE;
    std::string demo = module_files_installed_demo(executable);
    // With neither file present the plain name is still returned, so the caller always gets a path
    // to try.
    if (!exists(demo.c_str()))
        return LIVE_DEFAULT_MODULE;
    fprintf(err, "sivrel: no %s in the working directory; playing the demo %s\n", LIVE_DEFAULT_MODULE, demo.c_str());
    return demo;
}
