// The output file and the temporary files beside it. The MP4 is written under
// a hidden temporary name in the output's directory and renamed to the output
// only when it is complete, so a failed or interrupted run leaves neither a
// partial output nor temporary files, and an output file that was there
// before stays as it was. The sound file ffmpeg reads sits beside it too.
//
// The temporary names are short and do not come from the output's name, so
// any output name the file system takes will do: ".sivrel-HOST-PID-XXXXXX.mp4"
// (and ".wav"), HOST and PID those of the process that made them, so that
// renderers on several machines can share one output directory and each can
// tell its own leftovers.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

struct OUTPUT_FILE {
    std::string output;      // where the MP4 ends up
    std::string part_path;   // the MP4 while it is written, beside `output`
    std::string wav_path;    // the sound for ffmpeg, beside `output`
    unsigned mode = 0644;    // permissions the output gets (0666 less umask)
};

// Checks that `output` can be written (its directory exists and takes new
// files; the output itself is not a directory) by creating the two temporary
// files beside it. False with `reason` set, and no file made, when it cannot.
bool output_file_open(OUTPUT_FILE *file, const char *output, char *reason, size_t size);

// Gives the finished MP4 the permissions of a new file, makes it durable and
// renames it to the output. False with `reason` set when the MP4 is empty or
// any step fails; the temporary files stay for output_file_discard.
bool output_file_commit(OUTPUT_FILE *file, char *reason, size_t size);

// Removes the temporary files that are left. Safe to call more than once.
void output_file_discard(OUTPUT_FILE *file);

// Removes every temporary file that process `pid` of this machine may have
// left beside `output`: for a process that ended before it could clean up.
void output_file_remove_leftovers(const char *output, pid_t pid);

// False with `reason` set when `output` is the file `input` (the same device
// and inode: a link to it counts), which writing the output would destroy.
// True when `output` does not exist yet.
bool output_file_is_not(const char *output, const char *input, char *reason, size_t size);
