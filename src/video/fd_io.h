// Whole reads and writes on file descriptors, for the sound file, the frame
// pipe and ffmpeg's output.
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

// Writes all of `data`. A write cut short by a signal goes on, unless `stop`
// (may be NULL) is set by then. Returns 0, or the errno of the failure
// (EINTR when `stop` ended it).
int write_all(int fd, const void *data, size_t size, const volatile sig_atomic_t *stop);

// Appends everything `fd` yields up to its end to `text`. Returns 0, or the
// errno of a read error.
int read_all(int fd, std::string *text);
