// The output file and the temporary files beside it. The MP4 is written under
// a hidden temporary name in the output's directory and renamed to the output
// only when it is complete, so a failed or interrupted run leaves neither a
// partial output nor temporary files, and an output file that was there
// before stays as it was. The sound file ffmpeg reads sits beside it too.
#pragma once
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

// Removes every temporary file that an encode of `output` may have left
// beside it: for a process that ended before it could clean up.
void output_file_remove_leftovers(const char *output);
