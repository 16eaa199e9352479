// A folder of modules rendered in one command: which files, where each video
// goes, which share of them this run takes, and the run itself, one module at
// a time, each in a child process of its own: a module that crashes the
// renderer, hangs it or runs it out of memory takes only its own process
// down, and the run goes on with the next.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FOLDER_JOB {
    std::string name;         // the module's file name, as the report lines show it
    std::string module_path;  // DIR/name
    std::string output_path;  // OUTDIR/video name (folder_output_names)
};

// The video's short file name for a module: its name less a module ending
// (.mod, .xm, .it or .s3m, in any case) when something is left before it,
// plus `extension` (".mp4"): "song.mod" -> "song.mp4", "SONG.XM" ->
// "SONG.mp4", and an Amiga name such as "mod.intro" -> "mod.intro.mp4".
std::string folder_output_name(const std::string &module_name, const char *extension);

// The video names of the modules `names` (all different), in the same order
// and all different: each module's short name, except that a module whose
// short name would also be another's takes its whole file name plus
// `extension`: "tune" and "tune.mod" -> "tune.mp4" and "tune.mod.mp4",
// "A.mod" and "A.MOD" -> "A.mod.mp4" and "A.MOD.mp4".
std::vector<std::string> folder_output_names(const std::vector<std::string> &names, const char *extension);

// Whether a file of this name is taken for a video, which is never a module:
// its name ends in .mp4 or .mkv (in any case), as the renderer's own do, so
// a folder can be its own output folder.
bool folder_is_video_name(const std::string &name);

// The share of a folder's modules one run takes: shard `index` of `count`,
// from 1, as in `split -n K/N`.
struct FOLDER_SHARD {
    int index = 1;
    int count = 1;
};

// Reads "K/N" (whole numbers, 1 <= K <= N <= 1000000, nothing else) into
// `shard`. False, with `shard` unchanged, for anything else.
bool folder_parse_shard(const char *text, FOLDER_SHARD *shard);

// FNV-1a, 64 bits, of the bytes of `name`: the same on every machine and in
// every build, so that runs on many machines agree on who takes which module.
uint64_t folder_name_hash(const std::string &name);

// Whether the module of that file name belongs to `shard`: its name's hash
// modulo the count is the index less 1. The name alone decides, so adding
// or removing files moves no other module to another shard.
bool folder_in_shard(const std::string &name, const FOLDER_SHARD &shard);

// One job per module of `dir` that belongs to `shard`, in byte order of the
// names, each to `outdir`. A module is a regular file whose name starts with
// no '.' and is no video name (folder_is_video_name); the video names come
// from every module of the folder, whatever the shard, so that every shard
// gives a module the same name. False with `reason` set when the folder
// cannot be read.
bool folder_jobs(const char *dir, const char *outdir, const char *extension, const FOLDER_SHARD &shard,
                 std::vector<FOLDER_JOB> *jobs, char *reason, size_t size);

// `name` (a file name, a path or a reason that holds one) as one line of a
// report: each control character escaped as `ls -b` escapes it (\n, \t,
// \r, \a, \b, \f, \v, any other as \ooo in octal) and a backslash doubled;
// every other byte as it is.
std::string folder_shown_name(const std::string &name);

// How one job ended.
enum FOLDER_OUTCOME {
    FOLDER_RENDERED,
    FOLDER_REFUSED,  // the file is not a module the program can show
    FOLDER_FAILED,   // anything else: the output, the encoder, the disk, a signal
};

// Renders one job; `number` of `total` (from 1) is for its progress line.
// Sets `reason` unless it returns FOLDER_RENDERED.
typedef FOLDER_OUTCOME (*FOLDER_RENDER)(const FOLDER_JOB &job, int number, int total, char *reason, size_t size);

struct FOLDER_SUMMARY {
    int rendered = 0;
    int skipped = 0;
    int refused = 0;      // not modules the program can show
    int failed = 0;       // could not be rendered for another reason
    int left = 0;         // not done: the run was interrupted first
    int interrupted = 0;  // the stop signal that ended the run, or 0
};

// Runs every job in turn, each in a child process that calls `render`; a job
// whose output exists (and is not a directory) is skipped unless `force`.
// Writes one line per job to `report` (rendered with its time, skipped,
// refused or failed with the reason, or interrupted; names and reason shown
// by folder_shown_name) and then the summary. A job that does not render
// leaves no file behind. A child that ends on a signal (a crash, an OOM
// kill) has failed.
//
// `stop` (may be NULL) holds 0, or the number of a signal that asks the run to
// stop; the child inherits the caller's handlers. Once it is set, the child
// at work gets that signal too, to stop and clean up; a child that has not
// ended half a second later is killed, and its temporary files are removed.
// No job starts after that, and the summary says the run was interrupted.
FOLDER_SUMMARY folder_render(const std::vector<FOLDER_JOB> &jobs, bool force, FOLDER_RENDER render, FILE *report,
                             const volatile sig_atomic_t *stop);
