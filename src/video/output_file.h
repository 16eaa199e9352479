// The output file and the temporary files beside it. The MP4 is written under
// a hidden temporary name in the output's directory and renamed to the output
// only when it is complete, so a failed or interrupted run leaves neither a
// partial output nor temporary files, and an output file that was there
// before stays as it was. The sound file ffmpeg reads sits beside it too.
//
// The temporary names are short and do not come from the output's name, so
// any output name the file system takes will do: ".sivrel-" and 16 random
// letters and digits, then ".mp4" (and ".wav"), each made with O_EXCL. Two
// runs never share a name, whatever their host names and process IDs (other
// machines, containers, PID namespaces), and a run removes only the files it
// made, by their exact names.
//
// Each temporary file is write-locked (fcntl) for as long as the run holds
// it. A run that is killed cannot remove its files, but its locks end with
// it, so a later run tells a dead run's files (output_file_sweep removes
// them) from a live one's, on this host or another sharing the folder.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

struct OUTPUT_FILE {
    std::string output;      // where the MP4 ends up
    std::string part_path;   // the MP4 while it is written, beside `output`
    std::string wav_path;    // the sound for ffmpeg, beside `output`
    int part_fd = -1;        // holds the lock on part_path while it is the run's
    int wav_fd = -1;         // holds the lock on wav_path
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

// Removes from the folder `dir` every temporary file (a ".sivrel-" name as
// above) whose lock this process can take: one no living run holds. A file
// whose lock is held, or that this process cannot open for writing, stays.
// Returns how many it removed; 0 when the folder cannot be read.
int output_file_sweep(const char *dir);

// False with `reason` set ("cannot write to folder DIR: WHY") when no new
// file can be made in the folder `dir`: it makes one, locked and hidden as
// the temporary files are, and removes it.
bool output_file_folder_takes_files(const char *dir, char *reason, size_t size);

// Called with each temporary file as soon as output_file_open has made it:
// its path, device and inode. NULL (the default) calls nothing. For a parent
// that removes what a child made should the child be killed first.
typedef void (*OUTPUT_FILE_MADE)(const char *path, dev_t device, ino_t inode);
void output_file_on_made(OUTPUT_FILE_MADE note);

// Removes the file `path` if it is still the file that was made as
// (`device`, `inode`), and nothing else: a name the run no longer holds
// (renamed to the output, or removed and made again by another run) stays.
void output_file_remove_made(const char *path, dev_t device, ino_t inode);

// False with `reason` set, naming `module`, when the file name of `output`
// is longer than its directory takes (pathconf's NAME_MAX), so that the
// video can be refused before any rendering. True when the directory cannot
// be asked (output_file_open then says why it cannot be used).
bool output_file_name_fits(const char *output, const char *module, char *reason, size_t size);

// False with `reason` set when `output` is the file `input` (the same device
// and inode: a link to it counts), which writing the output would destroy.
// True when `output` does not exist yet.
bool output_file_is_not(const char *output, const char *input, char *reason, size_t size);
