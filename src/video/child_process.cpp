#include "video/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "video/reason.h"

extern char **environ;

// The signals the renderer ignores or catches that its children get back at
// their defaults (it ignores SIGPIPE; ffmpeg wants its own handling).
static const int DEFAULTED_SIGNALS[] = {SIGPIPE, SIGINT, SIGTERM};

// The file `program` names: itself when it holds a '/', else the first
// executable file of that name in a folder of PATH. Found before the fork,
// so that the child does nothing but what is safe between fork and exec.
// Returns 0 or an errno value.
static int find_program(const std::string &program, std::string *path)
{
    if (program.empty())
        return ENOENT;
    if (program.find('/') != std::string::npos) {
        *path = program;
        return 0;
    }
    const char *search = getenv("PATH");
    std::string folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    int err = ENOENT;
    for (size_t at = 0; at <= folders.size();) {
        size_t colon = folders.find(':', at);
        if (colon == std::string::npos)
            colon = folders.size();
        std::string folder = folders.substr(at, colon - at);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) {
                *path = candidate;
                return 0;
            }
            err = EACCES;
        }
        at = colon + 1;
    }
    return err;
}

// In the child, between fork and exec: only calls that are safe there.
// Never returns: execs `path`, or reports errno on `report` and ends.
[[noreturn]] static void become_child(const char *path, char *const *argv, const int fds[3], pid_t parent,
                                      int report, const sigset_t *mask)
{
    // Ends with the renderer however the renderer ends, SIGKILL included;
    // a parent that died before this line is caught by the check after it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : DEFAULTED_SIGNALS)
        sigaction(sig, &dfl, nullptr);
    setpgid(0, 0);
    int err = 0;
    for (int target = 0; target < 3 && !err; target++) {
        int fd = fds[target] >= 0 ? fds[target] : open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
        // dup2 onto itself keeps close-on-exec: the flag is cleared instead.
        if (fd < 0 || (fd == target ? fcntl(fd, F_SETFD, 0) : dup2(fd, target)) < 0)
            err = errno;
        else if (fds[target] < 0 && fd != target)
            close(fd);
    }
    if (!err) {
        sigprocmask(SIG_SETMASK, mask, nullptr);
        execve(path, argv, environ);
        err = errno;
    }
    ssize_t written = write(report, &err, sizeof err);
    (void)written;
    _exit(127);
}

int spawn_child(const std::vector<std::string> &args, int in_fd, int out_fd, int err_fd, pid_t *pid)
{
    std::string path;
    int err = find_program(args.empty() ? std::string() : args[0], &path);
    if (err)
        return err;
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];  // the child's errno when it cannot exec; closed by a good exec
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const int fds[3] = {in_fd, out_fd, err_fd};
    // No handler of the renderer's runs in the child before the exec: every
    // signal waits, blocked, until the dispositions are the child's own.
    sigset_t all, old, none;
    sigfillset(&all);
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0)
        become_child(path.c_str(), argv.data(), fds, parent, report[1], &none);
    err = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(report[1]);
    if (child > 0) {
        int child_err = 0;
        ssize_t n;
        while ((n = read(report[0], &child_err, sizeof child_err)) < 0 && errno == EINTR) {
        }
        if (n == (ssize_t)sizeof child_err) {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            err = child_err ? child_err : ECHILD;
        } else {
            *pid = child;
        }
    }
    close(report[0]);
    return err;
}

int wait_child(pid_t pid, const volatile sig_atomic_t *stop)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
        if (stop && *stop)
            kill(pid, SIGKILL);
    }
}

void kill_child(pid_t pid)
{
    kill(pid, SIGKILL);
    wait_child(pid, nullptr);
}

bool child_succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void describe_status(int status, char *buf, size_t size)
{
    if (status == -1)
        set_reason(buf, size, "lost track of it");
    else if (WIFEXITED(status))
        set_reason(buf, size, "exit status %d", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        set_reason(buf, size, "killed by signal %d", WTERMSIG(status));
    else
        set_reason(buf, size, "wait status %d", status);
}

bool describe_spawn_error(const char *program, int err, char *reason, size_t size)
{
    if (err == ENOENT)
        return set_reason(reason, size, "ffmpeg not found (tried \"%s\"%s): install ffmpeg", program,
                          strchr(program, '/') ? "" : " on PATH");
    return set_reason(reason, size, "cannot run ffmpeg \"%s\": %s", program, strerror(err));
}
