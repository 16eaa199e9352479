#include "video/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "video/reason.h"

extern char **environ;

// The child starts with default handling of the signals the renderer ignores
// or catches (it ignores SIGPIPE; ffmpeg wants its own handling) and with
// nothing blocked, in a process group of its own.
static void child_attributes(posix_spawnattr_t *attr)
{
    posix_spawnattr_init(attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setsigmask(attr, &empty);
    posix_spawnattr_setpgroup(attr, 0);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

int spawn_child(const std::vector<std::string> &args, int in_fd, int out_fd, int err_fd, pid_t *pid)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[3] = {in_fd, out_fd, err_fd};
    for (int target = 0; target < 3; target++) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attr;
    child_attributes(&attr);
    int err = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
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
