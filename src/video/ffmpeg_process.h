// The encoding ffmpeg: started with a pipe for the frames on its standard
// input and its messages kept in memory, fed, waited for, or stopped.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

struct FFMPEG_PROCESS {
    pid_t pid = -1;      // -1 once reaped: that id is never signalled again
    int frames_fd = -1;  // ffmpeg's standard input
    int log_fd = -1;     // ffmpeg's standard error, in memory
};

// Starts ffmpeg with `args` (program name first). False with `reason` set
// when it cannot be started; ffmpeg_stop then releases what was made.
// Ignores SIGPIPE for the whole process unless it already has a handler, so a
// write to an ffmpeg that has died fails with EPIPE instead of ending the
// caller before it can clean up.
bool ffmpeg_launch(FFMPEG_PROCESS *p, const std::vector<std::string> &args, char *reason, size_t size);

// Hands ffmpeg `size` bytes of frames. Returns 0 or an errno value: EPIPE
// when ffmpeg stopped reading, EINTR when `stop` (may be NULL) ended it.
int ffmpeg_send(FFMPEG_PROCESS *p, const void *data, size_t size, const volatile sig_atomic_t *stop);

// Ends the frames (when `end_input`) and waits for ffmpeg, killing it should
// `stop` be set meanwhile. Returns its wait status, or -1.
int ffmpeg_wait(FFMPEG_PROCESS *p, bool end_input, const volatile sig_atomic_t *stop);

// How ffmpeg ended, for a message: "(exit status 1): its last message line",
// or "(exit status 1)" when it said nothing.
void ffmpeg_describe_end(const FFMPEG_PROCESS *p, int status, char *buf, size_t size);

// Kills ffmpeg if it is still running, reaps it and closes the pipe and the
// log. Safe to call more than once.
void ffmpeg_stop(FFMPEG_PROCESS *p);
