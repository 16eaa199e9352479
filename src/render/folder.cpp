#include "render/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "render/stop_signals.h"
#include "video/output_file.h"

// The endings of the module formats a short video name leaves out. The
// program plays MOD; the others are the formats DUMB reads besides, so that
// their names come out right as they are taken on.
static const char *const MODULE_ENDINGS[] = {".mod", ".xm", ".it", ".s3m"};

// The endings of the videos the renderer writes.
static const char *const VIDEO_ENDINGS[] = {".mp4", ".mkv"};

// Whether `name` ends in `ending` (in any case) with something before it.
static bool has_ending(const std::string &name, const char *ending)
{
    size_t n = strlen(ending);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, ending) == 0;
}

std::string folder_output_name(const std::string &module_name, const char *extension)
{
    for (const char *ending : MODULE_ENDINGS)
        if (has_ending(module_name, ending))
            return module_name.substr(0, module_name.size() - strlen(ending)) + extension;
    return module_name + extension;
}

std::vector<std::string> folder_output_names(const std::vector<std::string> &names, const char *extension)
{
    std::vector<bool> whole(names.size(), false);
    std::vector<std::string> videos(names.size());
    // A whole name can be another module's short name ("a.mod" whole, and
    // "a.mod.mod" short): that one then takes its whole name too, until no
    // two are the same. Whole names never clash, the file names being
    // different, so each round that finds a clash turns a short name whole.
    for (bool changed = true; changed;) {
        std::map<std::string, int> taken;
        for (size_t i = 0; i < names.size(); i++) {
            videos[i] = whole[i] ? names[i] + extension : folder_output_name(names[i], extension);
            taken[videos[i]]++;
        }
        changed = false;
        for (size_t i = 0; i < names.size(); i++)
            if (!whole[i] && taken[videos[i]] > 1)
                whole[i] = changed = true;
    }
    return videos;
}

bool folder_is_video_name(const std::string &name)
{
    for (const char *ending : VIDEO_ENDINGS)
        if (has_ending(name, ending))
            return true;
    return false;
}

// A whole number in [1, high] made of digits alone, from `text` up to `end`.
static bool parse_count(const char *text, const char *end, long high, int *value)
{
    if (text == end || end - text > 7)
        return false;
    long v = 0;
    for (const char *c = text; c < end; c++) {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + (*c - '0');
    }
    if (v < 1 || v > high)
        return false;
    *value = (int)v;
    return true;
}

bool folder_parse_shard(const char *text, FOLDER_SHARD *shard)
{
    const long most = 1000000;
    const char *slash = text ? strchr(text, '/') : NULL;
    FOLDER_SHARD s;
    if (!slash || !parse_count(slash + 1, slash + strlen(slash), most, &s.count) ||
        !parse_count(text, slash, s.count, &s.index))
        return false;
    *shard = s;
    return true;
}

uint64_t folder_name_hash(const std::string &name)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool folder_in_shard(const std::string &name, const FOLDER_SHARD &shard)
{
    return folder_name_hash(name) % (uint64_t)shard.count == (uint64_t)(shard.index - 1);
}

static bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The modules of `dir` (folder_jobs says which files), in byte order.
static bool module_names(const char *dir, std::vector<std::string> *names, char *reason, size_t size)
{
    DIR *d = opendir(dir);
    if (!d) {
        snprintf(reason, size, "cannot read folder %s: %s", dir, strerror(errno));
        return false;
    }
    names->clear();
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.' && !folder_is_video_name(e->d_name) &&
            is_regular_file(std::string(dir) + "/" + e->d_name))
            names->push_back(e->d_name);
    closedir(d);
    std::sort(names->begin(), names->end());
    return true;
}

bool folder_jobs(const char *dir, const char *outdir, const char *extension, const FOLDER_SHARD &shard,
                 std::vector<FOLDER_JOB> *jobs, char *reason, size_t size)
{
    std::vector<std::string> names;
    if (!module_names(dir, &names, reason, size))
        return false;
    std::vector<std::string> videos = folder_output_names(names, extension);
    jobs->clear();
    for (size_t i = 0; i < names.size(); i++)
        if (folder_in_shard(names[i], shard))
            jobs->push_back({names[i], std::string(dir) + "/" + names[i], std::string(outdir) + "/" + videos[i]});
    return true;
}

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

enum JOB_END { JOB_RENDERED, JOB_FAILED, JOB_INTERRUPTED };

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
    pid_t pid = fork();
    if (pid < 0) {
        snprintf(reason, size, "cannot start a process: %s", strerror(errno));
        close(channel[0]);
        close(channel[1]);
        return -1;
    }
    if (pid == 0) {
        close(channel[0]);
        char why[1200] = "";
        bool ok = render(job, number, total, why, sizeof why);
        if (!ok && write(channel[1], why, strlen(why)) < 0)
            ok = false;
        fflush(NULL);
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    *said_fd = channel[0];
    return pid;
}

// Runs `render` on `job` in a child process. JOB_RENDERED when it rendered;
// otherwise `reason` says why, in the child's words or how the child ended,
// and the child's temporary files are gone.
static JOB_END render_in_child(const FOLDER_JOB &job, int number, int total, FOLDER_RENDER render,
                               const volatile sig_atomic_t *stop, char *reason, size_t size)
{
    int said_fd = -1;
    pid_t pid = start_child(job, number, total, render, &said_fd, reason, size);
    if (pid < 0)
        return JOB_FAILED;
    std::string said = hear_child(said_fd, pid, stop);
    close(said_fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return JOB_RENDERED;
    output_file_remove_leftovers(job.output_path.c_str(), pid);  // a child that was killed cleaned nothing up
    if (stop && *stop)
        return JOB_INTERRUPTED;
    if (!said.empty())
        snprintf(reason, size, "%s", said.c_str());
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

// One job: skipped, or rendered in a child. Writes its line to `report`.
static void run_job(const FOLDER_JOB &job, int number, int total, bool force, FOLDER_RENDER render, FILE *report,
                    const volatile sig_atomic_t *stop, FOLDER_SUMMARY *summary)
{
    const char *name = job.name.c_str();
    if (!force && output_exists(job)) {
        fprintf(report, "%s: skipped, %s exists\n", name, job.output_path.c_str());
        summary->skipped++;
        return;
    }
    char reason[1400];
    double started = monotonic_seconds();
    switch (render_in_child(job, number, total, render, stop, reason, sizeof reason)) {
    case JOB_RENDERED:
        fprintf(report, "%s: rendered in %.1f s to %s\n", name, monotonic_seconds() - started,
                job.output_path.c_str());
        summary->rendered++;
        break;
    case JOB_INTERRUPTED:
        fprintf(report, "%s: interrupted\n", name);
        summary->left++;
        break;
    case JOB_FAILED:
        fprintf(report, "%s: refused: %s\n", name, reason);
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
    fprintf(report, "%d module%s: %d rendered, %d skipped, %d refused or failed", total, total == 1 ? "" : "s",
            summary.rendered, summary.skipped, summary.failed);
    if (summary.interrupted)
        fprintf(report, ", %d left: interrupted by %s", summary.left,
                render_signal_name(summary.interrupted).c_str());
    fputc('\n', report);
    fflush(report);
    return summary;
}
