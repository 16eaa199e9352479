// A folder of modules rendered in one command: which files, where each video
// goes, and the run itself, one module at a time, each in a child process of
// its own so that a module that fails (or crashes) never stops the rest and
// no module sees what the one before left in the scene.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct FOLDER_JOB {
    std::string name;         // the module's file name, as the report lines show it
    std::string module_path;  // DIR/name
    std::string output_path;  // OUTDIR/video name (folder_output_name)
};

// The video's file name for a module: its name less a ".mod" ending (in any
// case), plus `extension` (".mp4"): "song.mod" -> "song.mp4", and an Amiga
// name such as "mod.intro" -> "mod.intro.mp4".
std::string folder_output_name(const std::string &module_name, const char *extension);

// One job per regular file of `dir` whose name does not start with '.', in
// byte order of the names, each to `outdir`. False with `reason` set when the
// folder cannot be read.
bool folder_jobs(const char *dir, const char *outdir, const char *extension, std::vector<FOLDER_JOB> *jobs,
                 char *reason, size_t size);

// Renders one job; `number` of `total` (from 1) is for its progress line.
// False with `reason` set when the module is refused or the render fails.
typedef bool (*FOLDER_RENDER)(const FOLDER_JOB &job, int number, int total, char *reason, size_t size);

struct FOLDER_SUMMARY {
    int rendered = 0;
    int skipped = 0;
    int failed = 0;  // refused or failed
};

// Runs every job in turn, each in a child process that calls `render`;
// a job whose output exists is skipped unless `force`. Writes one line per
// job to `report` (rendered with its time, skipped, or refused with the
// reason) and then the summary. A failed job leaves no file behind. Stops
// before the next job once `stop` is set.
FOLDER_SUMMARY folder_render(const std::vector<FOLDER_JOB> &jobs, bool force, FOLDER_RENDER render, FILE *report,
                             const volatile sig_atomic_t *stop);
