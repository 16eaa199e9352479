// The files the live program is to play, from what it was given: modules
// and folders, or nothing (the default module). Which of the files are
// modules is told by their content when each is opened, so that a folder
// of many starts playing at once.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Each of `inputs` as it is, except a folder: the files in it and in its
// folders, in byte order of the names at each level, a folder's files
// where its name falls among the others ("a/x.mod" before "b.mod"). Names
// starting with '.' are left out, as is any folder met a second time (a
// link back up the tree). A folder that cannot be read, and a file in a
// folder that is no regular file (a FIFO, whose opening would wait for a
// writer; a device; a socket), are named on `err`, one line each, and left
// out. A path given that names nothing is kept: opening it says what is
// wrong.
std::vector<std::string> module_files_expand(const std::vector<std::string> &inputs, FILE *err);

// The installed demo module: `executable`'s folder's
// ../share/sivrel/quorvela2.mod, beside the installed datafile.
std::string module_files_installed_demo(const char *executable);

// The module to play when given none: LIVE_DEFAULT_MODULE from the working
// directory when `exists` says it is there; else the installed demo of
// `executable` when it exists, saying on `err` in one line which file is
// played; else LIVE_DEFAULT_MODULE, whose opening then says it is missing.
std::string module_files_default(const char *executable, bool (*exists)(const char *path), FILE *err);
