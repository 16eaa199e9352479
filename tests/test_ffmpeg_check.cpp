// The check that the ffmpeg on hand runs and has the encoders the video needs,
// against stand-in programs that list, fail or are missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "video/ffmpeg_check.h"
#include "video_test_support.h"

using video_test::TempDir;
using video_test::write_text;
namespace fs = std::filesystem;

// Writes small shell scripts into a temporary directory, each behaving like one kind of ffmpeg,
// and runs ffmpeg_check on them one table row at a time. A row fixes the program to ask for, the
// PATH to look it up on, the verdict and a piece of the reason text. The first row runs whatever
// ffmpeg the machine's own PATH offers, so the test needs a real one with both encoders.
TEST(FfmpegCheck, AcceptsOnlyAnFfmpegWithLibx264AndAac)
{
    TempDir dir;
    const std::string listing_ok = " V....D libx264   libx264 H.264\n A..... aac   AAC (Advanced Audio Coding)\n";
    const std::string listing_no_x264 = " V..... libx265   libx265 H.265\n A..... aac   AAC\n";
    write_text(dir / "ok", "#!/bin/sh\nprintf '" + listing_ok + "'\n", 0755);
    write_text(dir / "no-x264", "#!/bin/sh\nprintf '" + listing_no_x264 + "'\n", 0755);
    write_text(dir / "no-aac", "#!/bin/sh\nprintf ' V....D libx264  libx264 H.264\\n'\n", 0755);
    // Prints the complete listing before it exits with 3, so nothing but the exit status can turn
    // it down.
    write_text(dir / "fails", "#!/bin/sh\nprintf '" + listing_ok + "'\nexit 3\n", 0755);
    write_text(dir / "not-executable", "#!/bin/sh\n", 0644);
    fs::create_directory(dir / "empty");

    struct {
        std::string ffmpeg, path_env;  // path_env "" keeps PATH
        bool ok;
        std::string says;
    } cases[] = {
        {"ffmpeg", "", true, ""},
        {dir / "ok", "", true, ""},
        {"ffmpeg", dir / "empty", false, "ffmpeg not found"},
        {dir / "missing", "", false, "ffmpeg not found"},
        {dir / "not-executable", "", false, "Permission denied"},
        {dir / "no-x264", "", false, "no H.264 encoder (libx264)"},
        {dir / "no-aac", "", false, "no AAC encoder"},
        {dir / "fails", "", false, "exit status 3"},
    };
    // Copied into a string because a later setenv may invalidate the pointer getenv returned.
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    for (const auto &c : cases) {
        if (!c.path_env.empty())
            setenv("PATH", c.path_env.c_str(), 1);
        char reason[512] = "";
        bool ok = ffmpeg_check(c.ffmpeg.c_str(), reason, sizeof reason);
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(ok, c.ok) << c.ffmpeg << ": " << reason;
        // An empty says is found in any text, so for accepted rows this line checks nothing.
        EXPECT_NE(std::string(reason).find(c.says), std::string::npos) << c.ffmpeg << ": " << reason;
        EXPECT_EQ(std::string(reason).find('\n'), std::string::npos) << "one line: " << reason;
    }
}
