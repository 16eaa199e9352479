// A folder's run: each job in a child process of its own, what the child
// tells the run, and the report lines.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render/folder.h"
#include "render/stop_signals.h"
#include "video/output_file.h"

static double monotonic_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// How long a child has, after the stop signal is passed on, to clean up and
// end before it is killed; and how often the parent looks meanwhile.
static const double STOP_GRACE_SECONDS = 0.5;
static const int LOOK_EVERY_MS = 50;

enum JOB_END { JOB_RENDERED, JOB_REFUSED, JOB_FAILED, JOB_INTERRUPTED };

// The exit status of a child whose file is not a module it can show (0:
// rendered; anything else: failed).
static const int CHILD_REFUSED = 3;

// Reads what the child says on `fd` until it closes it (by ending). Once
// `stop` is set, passes that signal on to the child, and kills it should it
// not end within the grace time.
static std::string hear_child(int fd, pid_t pid, const volatile sig_atomic_t *stop)
{
    std::string said;
    double stop_passed_at = -1;
    bool killed = false;
    for (;;) {
        int sig = stop ? *stop : 0;
        if (sig && stop_passed_at < 0) {
            kill(pid, sig);
            stop_passed_at = monotonic_seconds();
        } else if (stop_passed_at >= 0 && !killed && monotonic_seconds() - stop_passed_at > STOP_GRACE_SECONDS) {
            kill(pid, SIGKILL);
            killed = true;
        }
        struct pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, LOOK_EVERY_MS);
        if (ready < 0 && errno != EINTR)
            return said;
        if (ready <= 0)
            continue;  // nothing yet, or a signal: look at `stop` again
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return said;
        if (n > 0)
            said.append(buf, (size_t)n);
    }
}

// What a child tells its parent on their channel, as records each ended by a
// zero byte: "M<device> <inode> <path>" for each temporary file it made, as
// soon as it made it, and "R<reason>" when it fails.
static int parent_channel = -1;

// Writes all of `bytes` to `fd`; false when it cannot.
static bool write_all(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Tells the parent of a temporary file the child has made (output_file_on_made).
static void tell_parent_made(const char *path, dev_t device, ino_t inode)
{
    std::string record = "M" + std::to_string((unsigned long long)device) + " " +
                         std::to_string((unsigned long long)inode) + " " + path;
    write_all(parent_channel, record.append(1, '\0'));
}

// The records a child sent: the reason it gave (or "") and, in `made`, the
// temporary files it made.
struct CHILD_SAID {
    std::string reason;
    struct MADE {
        std::string path;
        dev_t device;
        ino_t inode;
    };
    std::vector<MADE> made;
};

static CHILD_SAID parse_child_said(const std::string &said)
{
    CHILD_SAID heard;
    for (size_t at = 0; at < said.size();) {
        size_t end = said.find('\0', at);
        if (end == std::string::npos)
            break;  // a record cut short by the child's end
        std::string record = said.substr(at, end - at);
        at = end + 1;
        unsigned long long device = 0, inode = 0;
        int used = 0;
        // The path is all that follows the one space after the inode: it may
        // itself begin with spaces.
        if (record[0] == 'R')
            heard.reason = record.substr(1);
        else if (record[0] == 'M' && sscanf(record.c_str() + 1, "%llu %llu%n", &device, &inode, &used) == 2 &&
                 record[1 + (size_t)used] == ' ')
            heard.made.push_back({record.substr(2 + (size_t)used), (dev_t)device, (ino_t)inode});
    }
    return heard;
}

// Starts `render` on `job` in a child process, or says why it cannot.
static pid_t start_child(const FOLDER_JOB &job, int number, int total, FOLDER_RENDER render, int *said_fd,
                         char *reason, size_t size)
{
    int channel[2];
    // Close-on-exec: ffmpeg, started by the child, must not hold the write
    // end, or the parent would wait for ffmpeg as well as for the child.
    if (pipe2(channel, O_CLOEXEC) != 0) {
        snprintf(reason, size, "cannot make a pipe: %s", strerror(errno));
        return -1;
    }
    fflush(NULL);  // nothing buffered is printed twice
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        snprintf(reason, size, "cannot start a process: %s", strerror(errno));
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (pid == 0) {
        // The module's process ends with the run however the run ends, and
        // its ffmpeg with it; a run that ended before this line is caught
        // by the check after it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(1);
        close(channel[0]);
        parent_channel = channel[1];
        output_file_on_made(tell_parent_made);
        char why[1200] = "";
        FOLDER_OUTCOME outcome = render(job, number, total, why, sizeof why);
        bool told = outcome == FOLDER_RENDERED || write_all(channel[1], std::string("R") + why + std::string(1, '\0'));
        fflush(NULL);
        _exit(outcome == FOLDER_RENDERED ? 0 : outcome == FOLDER_REFUSED && told ? CHILD_REFUSED : 1);
    }
    close(channel[1]);
    *said_fd = channel[0];
    return pid;
}

// Runs `render` on `job` in a child process. JOB_RENDERED when it rendered;
// otherwise `reason` says why, in the child's words or how the child ended.
// Either way, every temporary file the child made and left (a child that was
// killed cleans nothing up) is removed, by its exact name, and no other file.
static JOB_END render_in_child(const FOLDER_JOB &job, int number, int total, FOLDER_RENDER render,
                               const volatile sig_atomic_t *stop, char *reason, size_t size)
{
    int said_fd = -1;
    pid_t pid = start_child(job, number, total, render, &said_fd, reason, size);
    if (pid < 0)
        return JOB_FAILED;
    CHILD_SAID said = parse_child_said(hear_child(said_fd, pid, stop));
    close(said_fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (const CHILD_SAID::MADE &m : said.made)
        output_file_remove_made(m.path.c_str(), m.device, m.inode);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return JOB_RENDERED;
    if (stop && *stop)
        return JOB_INTERRUPTED;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_REFUSED && !said.reason.empty()) {
        snprintf(reason, size, "%s", said.reason.c_str());
        return JOB_REFUSED;
    }
    if (!said.reason.empty())
        snprintf(reason, size, "%s", said.reason.c_str());
    else if (WIFSIGNALED(status))
        snprintf(reason, size, "the renderer ended on signal %d", WTERMSIG(status));
    else
        snprintf(reason, size, "the renderer failed with status %d", WEXITSTATUS(status));
    return JOB_FAILED;
}

// Whether the job's output is there as something other than a directory: a
// directory in its place is no video, and the render says so.
static bool output_exists(const FOLDER_JOB &job)
{
    struct stat st;
    return stat(job.output_path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// One job: skipped, or rendered in a child. Writes its line to `report`, its
// names and reason shown on that one line (folder_shown_name).
static void run_job(const FOLDER_JOB &job, int number, int total, bool force, FOLDER_RENDER render, FILE *report,
                    const volatile sig_atomic_t *stop, FOLDER_SUMMARY *summary)
{
    std::string name = folder_shown_name(job.name), output = folder_shown_name(job.output_path);
    if (!force && output_exists(job)) {
        fprintf(report, "%s: skipped, %s exists\n", name.c_str(), output.c_str());
        summary->skipped++;
        return;
    }
    char reason[1400];
    double started = monotonic_seconds();
    switch (render_in_child(job, number, total, render, stop, reason, sizeof reason)) {
    case JOB_RENDERED:
        fprintf(report, "%s: rendered in %.1f s to %s\n", name.c_str(), monotonic_seconds() - started,
                output.c_str());
        summary->rendered++;
        break;
    case JOB_INTERRUPTED:
        fprintf(report, "%s: interrupted\n", name.c_str());
        summary->left++;
        break;
    case JOB_REFUSED:
        fprintf(report, "%s: refused: %s\n", name.c_str(), folder_shown_name(reason).c_str());
        summary->refused++;
        break;
    case JOB_FAILED:
        fprintf(report, "%s: failed: %s\n", name.c_str(), folder_shown_name(reason).c_str());
        summary->failed++;
        break;
    }
}

FOLDER_SUMMARY folder_render(const std::vector<FOLDER_JOB> &jobs, bool force, FOLDER_RENDER render, FILE *report,
                             const volatile sig_atomic_t *stop)
{
    FOLDER_SUMMARY summary;
    int total = (int)jobs.size();
    int i = 0;
    for (; i < total && !(stop && *stop); i++) {
        run_job(jobs[i], i + 1, total, force, render, report, stop, &summary);
        fflush(report);
    }
    summary.left += total - i;
    summary.interrupted = stop ? *stop : 0;
    fprintf(report, "%d module%s: %d rendered, %d skipped, %d refused, %d failed", total, total == 1 ? "" : "s",
            summary.rendered, summary.skipped, summary.refused, summary.failed);
    if (summary.interrupted)
        fprintf(report, ", %d left: interrupted by %s", summary.left,
                render_signal_name(summary.interrupted).c_str());
    fputc('\n', report);
    fflush(report);
    return summary;
}
