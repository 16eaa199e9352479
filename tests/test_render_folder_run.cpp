// A folder's run: how it treats its children (what they inherit, how a stop
// signal reaches them, what they leave), and its report lines.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/folder.h"
#include "video/output_file.h"
#include "folder_fixture.h"

using namespace folder_test;

// ---------------------------------------------------------------- the run

namespace {

// Descriptors open in the test before the run that its children may inherit.
std::set<int> inheritable_before;

std::set<int> inheritable_descriptors()
{
    std::set<int> fds;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return fds;
    while (struct dirent *e = readdir(d)) {
        int fd = atoi(e->d_name);
        if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d) && !(fcntl(fd, F_GETFD) & FD_CLOEXEC))
            fds.insert(fd);
    }
    closedir(d);
    return fds;
}

// A render that fails when it holds a descriptor, new since the run began,
// that a program it starts (ffmpeg) would inherit.
FOLDER_OUTCOME render_checking_descriptors(const FOLDER_JOB &, int, int, char *reason, size_t size)
{
    std::string leaked;
    for (int fd : inheritable_descriptors())
        if (!inheritable_before.count(fd))
            leaked += " " + std::to_string(fd);
    snprintf(reason, size, "descriptors without close-on-exec:%s", leaked.c_str());
    return leaked.empty() ? FOLDER_RENDERED : FOLDER_FAILED;
}

FOLDER_OUTCOME render_nothing(const FOLDER_JOB &, int, int, char *, size_t) { return FOLDER_RENDERED; }

}  // namespace

TEST(FolderRender, AProgramTheChildStartsInheritsNoDescriptorOfTheRun)
{
    inheritable_before = inheritable_descriptors();
    Report report;
    FOLDER_SUMMARY s = folder_render({{"a.mod", "/nowhere/a.mod", "/nowhere/a.mp4"}}, false,
                                     render_checking_descriptors, report.file, nullptr);
    EXPECT_EQ(s.rendered, 1) << report.read();
}

TEST(FolderRender, AnOutputThatIsADirectoryIsNotSkipped)
{
    std::string out = fresh_dir("folder_outputs");
    touch(out + "/file.mp4");
    ASSERT_EQ(mkdir((out + "/dir.mp4").c_str(), 0777), 0);
    Report report;
    FOLDER_SUMMARY s = folder_render({{"dir.mod", "dir.mod", out + "/dir.mp4"},
                                      {"file.mod", "file.mod", out + "/file.mp4"},
                                      {"new.mod", "new.mod", out + "/new.mp4"}},
                                     false, render_nothing, report.file, nullptr);
    std::string said = report.read();
    EXPECT_EQ(s.rendered, 2) << said;
    EXPECT_EQ(s.skipped, 1) << said;
    EXPECT_NE(said.find("dir.mod: rendered"), std::string::npos) << said;
    EXPECT_NE(said.find("file.mod: skipped"), std::string::npos) << said;
}

namespace {

// The run's stop flag: 0, or the stop signal. The test's SIGTERM handler sets
// it in the run and in its child; the timer's, in the run alone.
volatile sig_atomic_t run_stop = 0;

// Where a render tells the test that the stop reached it.
int told[2] = {-1, -1};

void on_sigterm(int) { run_stop = SIGTERM; }
void on_timer(int) { run_stop = SIGTERM; }

// Makes the temporary files an encode of the job's output makes, then waits
// for the stop: cleans up and fails as the renderer does, or, when `obey`
// is false, carries on. A render that is not stopped within 5 s finishes as
// a long module's would: it writes its output and succeeds.
bool render_until_stopped(const FOLDER_JOB &job, bool obey, char *reason, size_t size)
{
    OUTPUT_FILE file;
    if (!output_file_open(&file, job.output_path.c_str(), reason, size))
        return false;
    for (int ms = 0; ms < 5000; ms++) {
        usleep(1000);
        if (run_stop && obey) {
            if (write(told[1], "stopped", 7) != 7)
                return false;
            output_file_discard(&file);
            snprintf(reason, size, "%s: interrupted", job.output_path.c_str());
            return false;
        }
    }
    output_file_discard(&file);
    touch(job.output_path);
    return true;
}

FOLDER_OUTCOME render_obeying(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    return render_until_stopped(job, true, reason, size) ? FOLDER_RENDERED : FOLDER_FAILED;
}

FOLDER_OUTCOME render_ignoring(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    return render_until_stopped(job, false, reason, size) ? FOLDER_RENDERED : FOLDER_FAILED;
}

}  // namespace

// A stop signal that reaches the run alone (as kill PID sends it) reaches the
// module at work too, which stops at once or is killed; either way nothing is
// left behind and no other module starts.
TEST(FolderRender, AStopReachesTheChildAndLeavesNothingBehind)
{
    struct sigaction on_term, saved_term, on_alarm, saved_alarm;
    memset(&on_term, 0, sizeof on_term);
    on_term.sa_handler = on_sigterm;
    sigemptyset(&on_term.sa_mask);
    on_alarm = on_term;
    on_alarm.sa_handler = on_timer;
    sigaction(SIGTERM, &on_term, &saved_term);
    sigaction(SIGALRM, &on_alarm, &saved_alarm);

    struct {
        const char *what;
        FOLDER_RENDER render;
        const char *tells;  // what the child tells the test
    } cases[] = {
        {"a child that stops when told", render_obeying, "stopped"},
        {"a child that does not stop", render_ignoring, ""},
    };
    for (const auto &c : cases) {
        std::string out = fresh_dir("folder_stop");
        ASSERT_EQ(pipe2(told, O_CLOEXEC | O_NONBLOCK), 0);
        run_stop = 0;
        struct itimerval soon = {{0, 0}, {0, 100 * 1000}};
        setitimer(ITIMER_REAL, &soon, nullptr);
        Report report;
        FOLDER_SUMMARY s = folder_render({{"a.mod", "a.mod", out + "/a.mp4"}, {"b.mod", "b.mod", out + "/b.mp4"}},
                                         false, c.render, report.file, &run_stop);
        std::string said = report.read();
        EXPECT_EQ(s.interrupted, SIGTERM) << c.what;
        EXPECT_EQ(s.rendered + s.refused + s.failed, 0) << c.what << ": " << said;
        EXPECT_EQ(s.left, 2) << c.what << ": " << said;
        EXPECT_EQ(said, "a.mod: interrupted\n2 modules: 0 rendered, 0 skipped, 0 refused, 0 failed, "
                        "2 left: interrupted by SIGTERM\n")
            << c.what;
        EXPECT_EQ(names_in(out), std::set<std::string>()) << c.what;
        char heard[16] = "";
        EXPECT_EQ(read(told[0], heard, sizeof heard - 1) < 0 ? "" : std::string(heard), c.tells) << c.what;
        close(told[0]);
        close(told[1]);
    }
    run_stop = 0;
    sigaction(SIGTERM, &saved_term, nullptr);
    sigaction(SIGALRM, &saved_alarm, nullptr);
}

// ---------------------------------------------------------------- temporary files

namespace {

// Another run's temporary files in the shared folder, made before ours.
const char *const OTHERS_FILES[] = {".sivrel-otherrunsvideo0.mp4", ".sivrel-otherrunsvideo0.wav"};

// Makes the temporary files of an encode of the job's output, then ends as
// `how` says without cleaning up: killed, refusing, or after its part file's
// name went to a file of another run.
enum LEAVING { KILLED, REFUSING, NAME_TAKEN_BY_ANOTHER };
LEAVING leaving;

FOLDER_OUTCOME render_leaving_files(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    OUTPUT_FILE file;
    if (!output_file_open(&file, job.output_path.c_str(), reason, size))
        return FOLDER_FAILED;
    if (leaving == KILLED)
        raise(SIGKILL);
    if (leaving == NAME_TAKEN_BY_ANOTHER) {  // committed, then the name made again elsewhere
        rename(file.part_path.c_str(), job.output_path.c_str());
        touch(file.part_path);
    }
    snprintf(reason, size, "refused after making %s", file.part_path.c_str());
    return leaving == REFUSING ? FOLDER_REFUSED : FOLDER_FAILED;
}

}  // namespace

// A child that leaves its temporary files (killed before its clean-up, or
// failing without one) has them removed by the run, by their exact names:
// another run's files in the same folder stay, and so does a file that took
// one of the child's names after the child let it go (here: the output it
// renamed its video to, and the new file under the old name).
TEST(FolderRender, RemovesTheTemporaryFilesItsChildMadeAndNoOthers)
{
    struct {
        const char *what;
        LEAVING how;
        size_t left_of_ours;  // our files the run must leave: another run's by then
        bool spaced;          // the output folder's relative name begins with a space
    } cases[] = {
        {"a child killed with its files", KILLED, 0, false},
        {"a child that refuses and leaves them", REFUSING, 0, false},
        {"a name another run took after the child", NAME_TAKEN_BY_ANOTHER, 2, false},
        {"a killed child's files in \" folder\"", KILLED, 0, true},
    };
    for (const auto &c : cases) {
        std::string out = fresh_dir("folder_temporaries");
        if (c.spaced) {
            out = " folder_temporaries_" + std::to_string(getpid());
            ASSERT_EQ(mkdir(out.c_str(), 0777), 0) << out;
        }
        for (const char *name : OTHERS_FILES)
            touch(out + "/" + name);
        leaving = c.how;
        Report report;
        FOLDER_SUMMARY s =
            folder_render({{"a.mod", "a.mod", out + "/a.mp4"}}, false, render_leaving_files, report.file, nullptr);
        EXPECT_EQ(s.refused + s.failed, 1) << c.what << ": " << report.read();
        std::set<std::string> left = names_in(out);
        for (const char *name : OTHERS_FILES)
            EXPECT_EQ(left.count(name), 1u) << c.what << ": another run's " << name << " was removed";
        EXPECT_EQ(left.size(), 2 + c.left_of_ours) << c.what << ": " << report.read();
        if (c.spaced) {
            for (const std::string &name : left)
                unlink((out + "/" + name).c_str());
            rmdir(out.c_str());
        }
    }
}

// ---------------------------------------------------------------- report lines

TEST(FolderShownName, EscapesControlCharactersAsLsDashB)
{
    struct {
        const char *name, *shown;
    } cases[] = {
        {"plain name.mod", "plain name.mod"},
        {"two\nlines.mod", "two\\nlines.mod"},
        {"tab\there", "tab\\there"},
        {"\a\b\f\r\v", "\\a\\b\\f\\r\\v"},
        {"back\\slash", "back\\\\slash"},
        {"\x01\x1b[31m\x7f", "\\001\\033[31m\\177"},
        {"caf\xc3\xa9.xm", "caf\xc3\xa9.xm"},  // bytes of a UTF-8 name stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_shown_name(c.name), c.shown) << c.shown;
}

namespace {

FOLDER_OUTCOME refuse_naming_the_module(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    snprintf(reason, size, "Module file %s is no module", job.module_path.c_str());
    return FOLDER_REFUSED;
}

FOLDER_OUTCOME fail_naming_the_output(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    snprintf(reason, size, "%s: No space left on device", job.output_path.c_str());
    return FOLDER_FAILED;
}

FOLDER_OUTCOME crash(const FOLDER_JOB &, int, int, char *, size_t)
{
    raise(SIGKILL);  // as the kernel's OOM killer ends a process
    return FOLDER_RENDERED;
}

}  // namespace

// A name with a line end in it still gives one line per module, in every
// kind of line: rendered, skipped, refused (whose reason names it too).
TEST(FolderRender, ANameWithALineEndGivesOneLine)
{
    std::string out = fresh_dir("folder_line_ends");
    touch(out + "/old\nsong.mp4");
    struct {
        FOLDER_RENDER render;
        const char *name, *says;
    } cases[] = {
        {render_nothing, "new\nsong.mod", "new\\nsong.mod: rendered in "},
        {render_nothing, "old\nsong.mod", "old\\nsong.mod: skipped, "},
        {refuse_naming_the_module, "bad\nsong.mod", "bad\\nsong.mod: refused: Module file m/bad\\nsong.mod is no"},
        {fail_naming_the_output, "full\nsong.mod", "full\\nsong.mod: failed: "},
    };
    for (const auto &c : cases) {
        std::string video = folder_output_name(c.name, ".mp4");
        Report report;
        folder_render({{c.name, std::string("m/") + c.name, out + "/" + video}}, false, c.render, report.file,
                      nullptr);
        std::string said = report.read();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // the module's line and the summary
    }
}

// A file that is no module it can show is refused; a render that fails for
// any other reason, or whose process is killed, has failed: the summary
// counts them apart, so that a batch can tell work lost from files to leave.
TEST(FolderRender, RefusalsAndFailuresAreToldApart)
{
    std::string out = fresh_dir("folder_outcomes");
    Report report;
    FOLDER_SUMMARY s = folder_render({{"a.mod", "m/a.mod", out + "/a.mp4"},
                                      {"b.txt", "m/b.txt", out + "/b.mp4"},
                                      {"c.mod", "m/c.mod", out + "/c.mp4"},
                                      {"d.mod", "m/d.mod", out + "/d.mp4"}},
                                     false, [](const FOLDER_JOB &job, int n, int t, char *reason, size_t size) {
                                         FOLDER_RENDER each[] = {render_nothing, refuse_naming_the_module,
                                                                 fail_naming_the_output, crash};
                                         return each[n - 1](job, n, t, reason, size);
                                     },
                                     report.file, nullptr);
    std::string said = report.read();
    EXPECT_EQ((std::vector<int>{s.rendered, s.skipped, s.refused, s.failed}), (std::vector<int>{1, 0, 1, 2})) << said;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(said.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u) << said;
    EXPECT_EQ(lines[1], "b.txt: refused: Module file m/b.txt is no module");
    EXPECT_EQ(lines[2], "c.mod: failed: " + out + "/c.mp4: No space left on device");
    EXPECT_EQ(lines[3], "d.mod: failed: the renderer ended on signal 9");
    EXPECT_EQ(lines[4], "4 modules: 1 rendered, 0 skipped, 1 refused, 2 failed");
}
