// A folder's run: which files are taken, in what order, the video names, the
// shards, and how the run treats its children: what they inherit, and how a
// stop signal reaches them.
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

namespace {

// The directories fresh_dir made, removed with all they hold when the test
// program ends, so that runs leave nothing in the temporary folder.
struct MADE_DIRS {
    std::vector<std::string> paths;
    ~MADE_DIRS()
    {
        for (const std::string &path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};
MADE_DIRS made_dirs;

// A fresh directory under the test's temporary one.
std::string fresh_dir(const char *what)
{
    static int made = 0;
    std::string dir = testing::TempDir() + what + "_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    EXPECT_EQ(mkdir(dir.c_str(), 0777), 0) << dir;
    made_dirs.paths.push_back(dir);
    return dir;
}

void touch(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fclose(f);
}

std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, ".."))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<std::string> job_names(const std::vector<FOLDER_JOB> &jobs)
{
    std::vector<std::string> names;
    for (const FOLDER_JOB &j : jobs)
        names.push_back(j.name);
    return names;
}

// What folder_render wrote to its report.
struct Report {
    char *text = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&text, &size);
    Report() = default;
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    ~Report()
    {
        fclose(file);
        free(text);
    }
    std::string read()
    {
        fflush(file);
        return std::string(text, size);
    }
};

}  // namespace

// ---------------------------------------------------------------- names

TEST(FolderOutputName, DropsAModuleEndingAndKeepsAnyOtherName)
{
    struct {
        const char *module, *video;
    } cases[] = {
        {"song.mod", "song.mp4"},   {"SONG.MOD", "SONG.mp4"},       {"mod.intro", "mod.intro.mp4"},
        {"a.mod.mod", "a.mod.mp4"}, {"notes.txt", "notes.txt.mp4"}, {"x.mod ", "x.mod .mp4"},
        {"song.xm", "song.mp4"},    {"Song.It", "Song.mp4"},        {"song.S3M", "song.mp4"},
        {"a.xm.it", "a.xm.mp4"},    {"s3m", "s3m.mp4"},             {"song.s3", "song.s3.mp4"},
        {"songxm", "songxm.mp4"},   {"song.mod.mkv", "song.mod.mkv.mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_output_name(c.module, ".mp4"), c.video) << c.module;
}

TEST(FolderOutputNames, EveryModuleGetsAVideoOfItsOwn)
{
    struct {
        const char *what;
        std::vector<std::string> modules, videos;
    } cases[] = {
        {"no clash", {"a.mod", "b.xm", "c"}, {"a.mp4", "b.mp4", "c.mp4"}},
        {"a name with and without its ending", {"tune", "tune.mod"}, {"tune.mp4", "tune.mod.mp4"}},
        {"endings differing in case", {"A.MOD", "A.mod", "B.mod"}, {"A.MOD.mp4", "A.mod.mp4", "B.mp4"}},
        {"one song in three formats", {"x.it", "x.s3m", "x.xm"}, {"x.it.mp4", "x.s3m.mp4", "x.xm.mp4"}},
        // "a.mod" whole is the short name of "a.mod.mod", which must give way too.
        {"a whole name that is another's short name",
         {"a.MOD", "a.mod", "a.mod.mod"},
         {"a.MOD.mp4", "a.mod.mp4", "a.mod.mod.mp4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folder_output_names(c.modules, ".mp4"), c.videos) << c.what;
}

TEST(FolderJobs, RegularVisibleFilesThatAreNoVideosInByteOrder)
{
    std::string dir = fresh_dir("folder_jobs");
    for (const char *name : {"b.mod", "B.mod", "a.mod", ".hidden.mod", "10.mod", "9.mod", "a.mp4", "OLD.MKV"})
        touch(dir + "/" + name);
    ASSERT_EQ(mkdir((dir + "/sub.mod").c_str(), 0777), 0);  // a folder is no module

    std::vector<FOLDER_JOB> jobs;
    char reason[256] = "";
    ASSERT_TRUE(folder_jobs(dir.c_str(), "/videos", ".mp4", FOLDER_SHARD(), &jobs, reason, sizeof reason))
        << reason;
    EXPECT_EQ(job_names(jobs), (std::vector<std::string>{"10.mod", "9.mod", "B.mod", "a.mod", "b.mod"}));
    EXPECT_EQ(jobs[0].module_path, dir + "/10.mod");
    EXPECT_EQ(jobs[0].output_path, "/videos/10.mp4");

    EXPECT_FALSE(folder_jobs((dir + "/missing").c_str(), "/videos", ".mp4", FOLDER_SHARD(), &jobs, reason,
                             sizeof reason));
    EXPECT_NE(std::string(reason).find("cannot read folder " + dir + "/missing"), std::string::npos) << reason;
}

// ---------------------------------------------------------------- shards

TEST(FolderShard, TakesKOfNAndNothingElse)
{
    struct {
        const char *text;
        bool taken;
        int index, count;
    } cases[] = {
        {"1/1", true, 1, 1},    {"2/3", true, 2, 3},     {"3/3", true, 3, 3},   {"07/10", true, 7, 10},
        {"1000000/1000000", true, 1000000, 1000000},     {"0/3", false, 0, 0},  {"4/3", false, 0, 0},
        {"1/0", false, 0, 0},   {"3", false, 0, 0},      {"/3", false, 0, 0},   {"1/", false, 0, 0},
        {"a/b", false, 0, 0},   {"1/3x", false, 0, 0},   {"-1/3", false, 0, 0}, {"+1/3", false, 0, 0},
        {" 1/3", false, 0, 0},  {"1/3/5", false, 0, 0},  {"1.5/3", false, 0, 0}, {"", false, 0, 0},
        {"1/1000001", false, 0, 0},                      {"99999999999999999999/1", false, 0, 0},
    };
    for (const auto &c : cases) {
        FOLDER_SHARD shard;
        shard.index = shard.count = 9;
        EXPECT_EQ(folder_parse_shard(c.text, &shard), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(shard.index, c.index) << c.text;
            EXPECT_EQ(shard.count, c.count) << c.text;
        } else {
            EXPECT_EQ(shard.index, 9) << c.text << ": a refused shard changed the one given";
        }
    }
}

// Runs on other machines, or of other builds, must agree on every module's
// shard: the hash is FNV-1a, whose published values it must give.
TEST(FolderShard, TheNameHashIsFnv1a64)
{
    EXPECT_EQ(folder_name_hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(folder_name_hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(folder_name_hash("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(folder_name_hash("\xff\x80"), folder_name_hash(std::string("\xff\x80")));  // bytes, not chars
}

// Every shard names each of its modules' videos as the whole folder's run
// does: a module whose short name clashes with one in another shard still
// gets its whole name.
TEST(FolderShard, ShardsSplitTheFolderAndKeepItsVideoNames)
{
    std::string dir = fresh_dir("folder_shards");
    for (const char *name : {"tune", "tune.mod", "A.mod", "A.MOD", "b.xm", "c.it", "d.s3m", "e.mod", "f"})
        touch(dir + "/" + name);
    char reason[256] = "";
    std::vector<FOLDER_JOB> all;
    ASSERT_TRUE(folder_jobs(dir.c_str(), "/v", ".mp4", FOLDER_SHARD(), &all, reason, sizeof reason)) << reason;
    std::set<std::string> outputs;
    for (const FOLDER_JOB &j : all)
        outputs.insert(j.output_path);

    std::multiset<std::string> taken;
    for (int k = 1; k <= 3; k++) {
        std::vector<FOLDER_JOB> shard;
        ASSERT_TRUE(folder_jobs(dir.c_str(), "/v", ".mp4", FOLDER_SHARD{k, 3}, &shard, reason, sizeof reason));
        for (const FOLDER_JOB &j : shard) {
            taken.insert(j.name);
            EXPECT_EQ(outputs.count(j.output_path), 1u) << j.name << " -> " << j.output_path;
            EXPECT_TRUE(folder_in_shard(j.name, FOLDER_SHARD{k, 3}));
        }
    }
    std::multiset<std::string> every;
    for (const FOLDER_JOB &j : all)
        every.insert(j.name);
    EXPECT_EQ(taken, every);
}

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
bool render_checking_descriptors(const FOLDER_JOB &, int, int, char *reason, size_t size)
{
    std::string leaked;
    for (int fd : inheritable_descriptors())
        if (!inheritable_before.count(fd))
            leaked += " " + std::to_string(fd);
    snprintf(reason, size, "descriptors without close-on-exec:%s", leaked.c_str());
    return leaked.empty();
}

bool render_nothing(const FOLDER_JOB &, int, int, char *, size_t) { return true; }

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

bool render_obeying(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    return render_until_stopped(job, true, reason, size);
}

bool render_ignoring(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    return render_until_stopped(job, false, reason, size);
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
        EXPECT_EQ(s.rendered + s.failed, 0) << c.what << ": " << said;
        EXPECT_EQ(s.left, 2) << c.what << ": " << said;
        EXPECT_EQ(said, "a.mod: interrupted\n2 modules: 0 rendered, 0 skipped, 0 refused or failed, "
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

bool render_leaving_files(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    OUTPUT_FILE file;
    if (!output_file_open(&file, job.output_path.c_str(), reason, size))
        return false;
    if (leaving == KILLED)
        raise(SIGKILL);
    if (leaving == NAME_TAKEN_BY_ANOTHER) {  // committed, then the name made again elsewhere
        rename(file.part_path.c_str(), job.output_path.c_str());
        touch(file.part_path);
    }
    snprintf(reason, size, "refused after making %s", file.part_path.c_str());
    return false;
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
        EXPECT_EQ(s.failed, 1) << c.what << ": " << report.read();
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

bool refuse_naming_the_module(const FOLDER_JOB &job, int, int, char *reason, size_t size)
{
    snprintf(reason, size, "Module file %s is no module", job.module_path.c_str());
    return false;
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
