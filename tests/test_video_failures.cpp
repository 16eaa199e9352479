// Encodes that cannot be made or fail once begun: they must leave no output,
// no temporary files and no ffmpeg behind, and an older output untouched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "video/frame_convert.h"
#include "video/output_file.h"
#include "video/video_encoder.h"
#include "video_test_frames.h"
#include "video_test_support.h"

using namespace video_test;

TEST(VideoCreate, RefusesOutputsThatCannotBeWrittenAndLeavesNothing)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "locked");
    chmod((dir / "locked").c_str(), 0555);
    write_text(dir / "file", "x");
    // Permission bits do not stop root; /proc refuses new files to everyone.
    const std::string unwritable = geteuid() == 0 ? "/proc/out.mp4" : dir / "locked/out.mp4";

    struct {
        std::string output, says;
    } cases[] = {
        {dir / "nowhere/out.mp4", "No such file or directory"},
        {dir / "file/out.mp4", "is not a directory"},
        {dir / "sub", "is a directory"},
        {dir / "sub/", "names a directory"},
        {unwritable, "cannot create a file in"},
        {"", "no output"},
    };
    for (const auto &c : cases) {
        char reason[512] = "";
        EXPECT_EQ(video_create(c.output.c_str(), VIDEO_OPTIONS(), reason, sizeof reason), nullptr) << c.output;
        EXPECT_NE(std::string(reason).find(c.says), std::string::npos) << c.output << ": " << reason;
        EXPECT_NE(std::string(reason).find(c.output), std::string::npos) << c.output << ": " << reason;
    }
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"sub", "locked", "file"}));
    EXPECT_TRUE(names_in(dir / "sub").empty());
    EXPECT_TRUE(names_in(dir / "locked").empty());

    for (int scale : {0, 4}) {
        VIDEO_OPTIONS options;
        options.scale = scale;
        char reason[512] = "";
        EXPECT_EQ(video_create((dir / "out.mp4").c_str(), options, reason, sizeof reason), nullptr);
        EXPECT_NE(std::string(reason).find("scale"), std::string::npos) << reason;
    }
}

// Writing the output must never destroy the input: the same file under any
// name is refused; another file, or none yet, is not.
TEST(OutputFile, TheOutputMayNotBeTheInput)
{
    TempDir dir;
    const std::string input = dir / "song.mod";
    write_text(input, "a module");
    write_text(dir / "other.mp4", "another file");
    ASSERT_EQ(link(input.c_str(), (dir / "hard.mp4").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), (dir / "soft.mp4").c_str()), 0);
    struct {
        std::string output;
        bool refused;
    } cases[] = {
        {input, true},
        {dir.path + "/./song.mod", true},
        {dir / "hard.mp4", true},
        {dir / "soft.mp4", true},
        {dir / "other.mp4", false},
        {dir / "new.mp4", false},
    };
    for (const auto &c : cases) {
        char reason[512] = "";
        EXPECT_EQ(output_file_is_not(c.output.c_str(), input.c_str(), reason, sizeof reason), !c.refused)
            << c.output;
        if (c.refused) {
            EXPECT_NE(std::string(reason).find(c.output + ": the output is the input file " + input),
                      std::string::npos)
                << reason;
        }
    }
}

// A video name longer than the folder takes is refused up front, naming the
// module; one of exactly the most it takes is not.
TEST(OutputFile, ANameLongerThanTheFolderTakesIsRefused)
{
    TempDir dir;
    long most = pathconf(dir.path.c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 4);
    struct {
        std::string output;
        bool refused;
    } cases[] = {
        {dir / (std::string((size_t)most - 4, 'a') + ".mp4"), false},
        {dir / (std::string((size_t)most - 3, 'a') + ".mp4"), true},
        {dir / (std::string((size_t)most + 1, 'a') + ".mp4"), true},
        {dir.path + "/missing/" + std::string((size_t)most + 1, 'a'), false},  // output_file_open says why
    };
    for (const auto &c : cases) {
        char reason[1024] = "";
        EXPECT_EQ(output_file_name_fits(c.output.c_str(), "songs/long.mod", reason, sizeof reason), !c.refused)
            << c.output.size();
        if (c.refused) {
            EXPECT_EQ(std::string(reason).rfind("Module file songs/long.mod: the name of its video in " + dir.path, 0),
                      0u)
                << reason;
        }
    }
}

// Set by the test's SIGINT handler and by the test itself: the encoder's
// stop flag.
static volatile sig_atomic_t stop_encode = 0;

static void on_sigint(int) { stop_encode = 1; }

// True when this process has no child left, running or unreaped.
static bool no_children_left()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Every way an encode can go wrong once begun. Each case starts over an output
// left by an earlier run, which must survive, with nothing else left beside it.
TEST(VideoEncode, AFailedEncodeLeavesTheOldOutputAndNoTemporaryFiles)
{
    TempDir tools;
    write_text(tools / "reads-then-fails", "#!/bin/sh\nhead -c 100000 >/dev/null\necho 'boom: bad input' >&2\nexit 1\n", 0755);
    write_text(tools / "reads-all-then-fails", "#!/bin/sh\ncat >/dev/null\necho 'late boom' >&2\nexit 1\n", 0755);
    write_text(tools / "writes-nothing", "#!/bin/sh\ncat >/dev/null\nexit 0\n", 0755);
    // The real ffmpeg, under the same process id, which it leaves for the test to kill.
    const std::string pid_file = tools / "ffmpeg.pid";
    write_text(tools / "tells-its-pid", "#!/bin/sh\necho $$ >'" + pid_file + "'\nexec ffmpeg \"$@\"\n", 0755);

    enum Step { NONE, KILL_FFMPEG, ABORT, SIGNAL, FEWER_FRAMES, MORE_FRAMES };
    struct {
        const char *what;
        std::string ffmpeg;
        Step step;  // done after 5 frames
        std::string says;
    } cases[] = {
        {"missing ffmpeg", tools / "missing-ffmpeg", NONE, "ffmpeg not found"},
        {"ffmpeg fails early", tools / "reads-then-fails", NONE, "boom: bad input"},
        {"ffmpeg fails at the end", tools / "reads-all-then-fails", NONE, "late boom"},
        {"ffmpeg writes no file", tools / "writes-nothing", NONE, "wrote no video"},
        {"ffmpeg killed", tools / "tells-its-pid", KILL_FFMPEG, "killed by signal 9"},
        {"stop asked for", "ffmpeg", ABORT, "interrupted"},
        {"SIGINT", "ffmpeg", SIGNAL, "interrupted"},
        {"too few frames", "ffmpeg", FEWER_FRAMES, "only 5 of the 20 frames"},
        {"too many frames", "ffmpeg", MORE_FRAMES, "more than the 5 frames"},
    };
    const Palette palette = test_palette();
    const std::vector<int16_t> sound = sine(0.5);
    struct sigaction on_int, saved_int;
    memset(&on_int, 0, sizeof on_int);
    on_int.sa_handler = on_sigint;  // no SA_RESTART, as the renderer's
    sigemptyset(&on_int.sa_mask);
    sigaction(SIGINT, &on_int, &saved_int);

    for (const auto &c : cases) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        write_text(out, "an earlier render");
        VIDEO_OPTIONS options;
        options.ffmpeg = c.ffmpeg;
        options.stop = &stop_encode;
        char reason[512] = "";
        VIDEO_ENCODER *enc = video_create(out.c_str(), options, reason, sizeof reason);
        ASSERT_NE(enc, nullptr) << reason;
        const long announced = c.step == MORE_FRAMES ? 5 : 20;
        bool ok = video_start(enc, sound.data(), (long)sound.size() / VIDEO_SOUND_CHANNELS, announced, reason,
                              sizeof reason);
        for (long n = 0; ok && n < 20; n++) {
            if (n == 5 && c.step == KILL_FFMPEG)
                kill((pid_t)std::atol(read_text(pid_file).c_str()), SIGKILL);
            if (n == 5 && c.step == ABORT)
                stop_encode = 1;
            if (n == 5 && c.step == SIGNAL)
                kill(getpid(), SIGINT);
            if (n == 5 && c.step == FEWER_FRAMES)
                break;
            ok = video_write_frame(enc, test_frame(n).data(), VIDEO_SOURCE_W, palette.rgb, reason, sizeof reason);
        }
        if (ok)
            ok = video_finish(enc, reason, sizeof reason);
        stop_encode = 0;

        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(std::string(reason).find(c.says), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(std::string(reason).find('\n'), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(names_in(dir.path), std::set<std::string>{"out.mp4"}) << c.what;
        EXPECT_EQ(read_text(out), "an earlier render") << c.what;
        EXPECT_TRUE(no_children_left()) << c.what << ": ffmpeg not reaped";
        video_close(enc);  // a second clean-up is harmless
    }
    sigaction(SIGINT, &saved_int, nullptr);
}
