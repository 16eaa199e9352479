#include "render/folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "video/output_file.h"

std::string folder_output_name(const std::string &module_name, const char *extension)
{
    std::string stem = module_name;
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".mod") == 0)
        stem.resize(stem.size() - 4);
    return stem + extension;
}

static bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_jobs(const char *dir, const char *outdir, const char *extension, std::vector<FOLDER_JOB> *jobs,
                 char *reason, size_t size)
{
    DIR *d = opendir(dir);
    if (!d) {
        snprintf(reason, size, "cannot read folder %s: %s", dir, strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.' && is_regular_file(std::string(dir) + "/" + e->d_name))
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    jobs->clear();
    for (const std::string &name : names)
        jobs->push_back({name, std::string(dir) + "/" + name,
                         std::string(outdir) + "/" + folder_output_name(name, extension)});
    return true;
}

static double monotonic_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// Runs `render` on `job` in a child process. True when it rendered; else
// `reason` says why, in the child's words or how the child ended.
static bool render_in_child(const FOLDER_JOB &job, int number, int total, FOLDER_RENDER render, char *reason,
                            size_t size)
{
    int channel[2];
    if (pipe(channel) != 0) {
        snprintf(reason, size, "cannot make a pipe: %s", strerror(errno));
        return false;
    }
    fflush(NULL);  // nothing buffered is printed twice
    pid_t pid = fork();
    if (pid < 0) {
        snprintf(reason, size, "cannot start a process: %s", strerror(errno));
        close(channel[0]);
        close(channel[1]);
        return false;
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
    std::string said;
    char buf[512];
    ssize_t n;
    while ((n = read(channel[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            said.append(buf, (size_t)n);
    close(channel[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (!said.empty())
        snprintf(reason, size, "%s", said.c_str());
    else if (WIFSIGNALED(status))
        snprintf(reason, size, "the renderer ended on signal %d", WTERMSIG(status));
    else
        snprintf(reason, size, "the renderer failed with status %d", WEXITSTATUS(status));
    return false;
}

FOLDER_SUMMARY folder_render(const std::vector<FOLDER_JOB> &jobs, bool force, FOLDER_RENDER render, FILE *report,
                             const volatile sig_atomic_t *stop)
{
    FOLDER_SUMMARY summary;
    int total = (int)jobs.size();
    for (int i = 0; i < total && !(stop && *stop); i++) {
        const FOLDER_JOB &job = jobs[i];
        if (!force && access(job.output_path.c_str(), F_OK) == 0) {
            fprintf(report, "%s: skipped, %s exists\n", job.name.c_str(), job.output_path.c_str());
            summary.skipped++;
            continue;
        }
        char reason[1400];
        double started = monotonic_seconds();
        if (render_in_child(job, i + 1, total, render, reason, sizeof reason)) {
            fprintf(report, "%s: rendered in %.1f s to %s\n", job.name.c_str(), monotonic_seconds() - started,
                    job.output_path.c_str());
            summary.rendered++;
        } else {
            output_file_remove_leftovers(job.output_path.c_str());  // a child that crashed cleaned nothing up
            fprintf(report, "%s: refused: %s\n", job.name.c_str(), reason);
            summary.failed++;
        }
        fflush(report);
    }
    fprintf(report, "%d module%s: %d rendered, %d skipped, %d refused or failed\n", total, total == 1 ? "" : "s",
            summary.rendered, summary.skipped, summary.failed);
    return summary;
}
