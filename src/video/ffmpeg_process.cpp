/*
 * Carries one FFMPEG_PROCESS from launch through sending frames and waiting to the final stop. A
 * field holding -1 marks something not made or already released, so ffmpeg_stop can follow a
 * failed launch as well as a finished wait. The log stays open after the wait, so
 * ffmpeg_describe_end has to come before ffmpeg_stop, which closes it.
 */
#include "video/ffmpeg_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "video/child_process.h"
#include "video/fd_io.h"
#include "video/reason.h"

static void ignore_sigpipe_unless_handled()
{
    struct sigaction pipe_action;
    if (sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && pipe_action.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
}

bool ffmpeg_launch(FFMPEG_PROCESS *p, const std::vector<std::string> &args, char *reason, size_t size)
{
    ignore_sigpipe_unless_handled();
    // Unlike a pipe, a memory file needs no reader, so ffmpeg cannot block on its messages while
    // frames are being sent.
    p->log_fd = memfd_create("ffmpeg-log", MFD_CLOEXEC);
    int frames[2];
    if (p->log_fd < 0 || pipe2(frames, O_CLOEXEC) != 0)
        return set_reason(reason, size, "cannot start ffmpeg: %s", strerror(errno));
    // A bigger pipe means fewer trips between the renderer and ffmpeg per
    // frame; refused sizes just leave the default.
    fcntl(frames[1], F_SETPIPE_SZ, 1 << 20);
    int err = spawn_child(args, frames[0], -1, p->log_fd, &p->pid);
    // With the parent's read end closed, writing to a dead ffmpeg fails with EPIPE instead of
    // blocking on a full pipe.
    close(frames[0]);
    // Stored before the error check, so that ffmpeg_stop closes it after a failed start too.
    p->frames_fd = frames[1];
    if (err != 0) {
        p->pid = -1;
        return describe_spawn_error(args[0].c_str(), err, reason, size);
    }
    return true;
}

int ffmpeg_send(FFMPEG_PROCESS *p, const void *data, size_t size, const volatile sig_atomic_t *stop)
{
    return write_all(p->frames_fd, data, size, stop);
}

int ffmpeg_wait(FFMPEG_PROCESS *p, bool end_input, const volatile sig_atomic_t *stop)
{
    if (end_input && p->frames_fd >= 0) {
        close(p->frames_fd);  // end of input: ffmpeg finishes the file
        p->frames_fd = -1;
    }
    int status = wait_child(p->pid, stop);
    p->pid = -1;  // reaped (or beyond reach)
    return status;
}

// The last non-empty line ffmpeg wrote to its standard error, or "".
static std::string last_log_line(int log_fd)
{
    off_t end = log_fd >= 0 ? lseek(log_fd, 0, SEEK_END) : -1;
    if (end <= 0)
        return "";
    // Only the tail is read: a log of 5000 bytes is read from offset 2952. The extra byte in buf
    // holds the terminator.
    off_t from = end > 2048 ? end - 2048 : 0;
    char buf[2049];
    ssize_t n = pread(log_fd, buf, (size_t)(end - from), from);
    if (n <= 0)
        return "";
    // Trailing line ends go first, or the text after the last newline would be empty: "one\ntwo\n"
    // gives "two".
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' '))
        n--;
    buf[n] = '\0';
    const char *line = strrchr(buf, '\n');
    return line ? line + 1 : buf;
}

void ffmpeg_describe_end(const FFMPEG_PROCESS *p, int status, char *buf, size_t size)
{
    char how[64];
    describe_status(status, how, sizeof how);
    std::string said = last_log_line(p->log_fd);
    snprintf(buf, size, "(%s)%s%s", how, said.empty() ? "" : ": ", said.c_str());
}

void ffmpeg_stop(FFMPEG_PROCESS *p)
{
    if (p->frames_fd >= 0)
        close(p->frames_fd);
    p->frames_fd = -1;
    // The test matters because kill with -1 would signal every process the caller may signal.
    if (p->pid > 0)
        kill_child(p->pid);
    p->pid = -1;
    if (p->log_fd >= 0)
        close(p->log_fd);
    p->log_fd = -1;
}
