// Starting and reaping the ffmpeg child processes, and putting their ends
// into words.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

// Starts `args[0]` (looked up on PATH when it has no '/') with the given
// standard input, output and error (-1: /dev/null), in a process group of its
// own so a Ctrl-C at the terminal reaches only the renderer, which then
// decides what becomes of the encode. The child never outlives the calling
// thread: the kernel kills it when that thread ends, however it ends (a
// SIGKILL, an OOM kill), so call it from the thread that waits for it.
// Returns 0 or an errno value (ENOENT: no such program).
int spawn_child(const std::vector<std::string> &args, int in_fd, int out_fd, int err_fd, pid_t *pid);

// Waits for `pid`. Returns its wait status, or -1 on a wait error. When `stop`
// (may be NULL) is set while it waits, the child is killed first.
int wait_child(pid_t pid, const volatile sig_atomic_t *stop);

// Kills `pid` and reaps it.
void kill_child(pid_t pid);

// True when a wait status is a normal exit with status 0.
bool child_succeeded(int status);

// How a child ended, as words: "exit status 1", "killed by signal 9".
void describe_status(int status, char *buf, size_t size);

// Why `program` could not be started (`err` from spawn_child), into `reason`.
// Returns false.
bool describe_spawn_error(const char *program, int err, char *reason, size_t size);
