// Real encodes checked with ffprobe and by decoding, and failures that must
// leave no output, no temporary files and no ffmpeg behind.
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
#include "video_test_support.h"

using namespace video_test;

namespace {

// The palette of the synthetic frames: a blue-grey ramp at 0-15, a red bar
// colour at 200, a yellow one at 201, arbitrary colours elsewhere.
struct Palette {
    uint8_t rgb[256][3];
};

Palette test_palette()
{
    Palette p;
    for (int i = 0; i < 256; i++) {
        p.rgb[i][0] = (uint8_t)(i * 37);
        p.rgb[i][1] = (uint8_t)(i * 91);
        p.rgb[i][2] = (uint8_t)(i * 13);
    }
    for (int i = 0; i < 16; i++) {
        p.rgb[i][0] = (uint8_t)(40 + i * 8);
        p.rgb[i][1] = (uint8_t)(60 + i * 8);
        p.rgb[i][2] = (uint8_t)(100 + i * 9);
    }
    const uint8_t red[3] = {220, 30, 30}, yellow[3] = {240, 220, 40};
    memcpy(p.rgb[200], red, 3);
    memcpy(p.rgb[201], yellow, 3);
    return p;
}

// Frame n: sixteen horizontal bands, a red bar 96 pixels wide moving right
// 16 pixels a frame, a yellow bar 64 pixels high moving down 8 a frame, and
// below row CHECKER_ROW a still checkerboard of single pixels, the detail a
// smoothing scaler would blur.
const int CHECKER_ROW = 420;

std::vector<uint8_t> test_frame(long n)
{
    std::vector<uint8_t> f((size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H);
    for (int y = 0; y < VIDEO_SOURCE_H; y++)
        for (int x = 0; x < VIDEO_SOURCE_W; x++) {
            uint8_t c = (uint8_t)(y / 30);
            if (((x - n * 16) % VIDEO_SOURCE_W + VIDEO_SOURCE_W) % VIDEO_SOURCE_W < 96)
                c = 200;
            if (((y - n * 8) % VIDEO_SOURCE_H + VIDEO_SOURCE_H) % VIDEO_SOURCE_H < 64)
                c = 201;
            if (y >= CHECKER_ROW)
                c = (x + y) % 2 ? 2 : 13;
            f[(size_t)y * VIDEO_SOURCE_W + x] = c;
        }
    return f;
}

// Peaks of the two tones of `sine`: left and right differ, so a swap, a
// mix or a misread interleaving shows in each channel's level.
const double LEFT_PEAK = 8000, RIGHT_PEAK = 3000;

// `seconds` of interleaved stereo: 440 Hz on the left, 660 Hz on the right.
std::vector<int16_t> sine(double seconds)
{
    static_assert(VIDEO_SOUND_CHANNELS == 2, "left and right");
    const size_t frames = (size_t)std::lround(seconds * VIDEO_SAMPLE_RATE);
    std::vector<int16_t> s(2 * frames);
    for (size_t i = 0; i < frames; i++) {
        const double t = (double)i / VIDEO_SAMPLE_RATE;
        s[2 * i] = (int16_t)std::lround(LEFT_PEAK * std::sin(2 * M_PI * 440 * t));
        s[2 * i + 1] = (int16_t)std::lround(RIGHT_PEAK * std::sin(2 * M_PI * 660 * t));
    }
    return s;
}

// The default options at the scene's own size, which the frames are compared at.
VIDEO_OPTIONS scene_size()
{
    VIDEO_OPTIONS options;
    options.scale = 1;
    return options;
}

// Encodes `frames` synthetic frames with `sound` (interleaved stereo).
// Returns "" or the reason.
std::string encode(const std::string &output, long frames, const std::vector<int16_t> &sound,
                   const VIDEO_OPTIONS &options = scene_size())
{
    static const Palette palette = test_palette();
    char reason[512] = "";
    VIDEO_ENCODER *enc = video_create(output.c_str(), options, reason, sizeof reason);
    bool ok = enc && video_start(enc, sound.data(), (long)sound.size() / VIDEO_SOUND_CHANNELS, frames, reason,
                                 sizeof reason);
    for (long n = 0; ok && n < frames; n++)
        ok = video_write_frame(enc, test_frame(n).data(), VIDEO_SOURCE_W, palette.rgb, reason, sizeof reason);
    ok = ok && video_finish(enc, reason, sizeof reason);
    video_close(enc);
    return ok ? "" : reason;
}

// Synthetic frame n as an encode at `scale` should show it: RGB24 at 640x480,
// enlarged by ffmpeg.
std::string expected_rgb(long n, int scale)
{
    const Palette p = test_palette();
    uint32_t lookup[256];
    palette_lookup(p.rgb, lookup);
    std::vector<uint8_t> rgb(RGB24_FRAME_BYTES + 1);
    frame_to_rgb24(test_frame(n).data(), VIDEO_SOURCE_W, lookup, rgb.data());
    return enlarged(std::string((const char *)rgb.data(), RGB24_FRAME_BYTES), scale);
}

const double ONE_FRAME = 1.0 / VIDEO_FPS;

}  // namespace

// ---------------------------------------------------------------- encodes

TEST(VideoEncode, OneSecondHasBothStreamsOfTheSameLengthAndTheInputPictures)
{
    TempDir dir;
    const std::string out = dir / "out.mp4";
    ASSERT_EQ(encode(out, 60, sine(1.0)), "");
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"out.mp4"});
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "permissions of a new file, not of a temporary one";

    Probe p = probe(out);
    EXPECT_EQ(field(p.video, "codec_name"), "h264");
    EXPECT_EQ(field(p.video, "pix_fmt"), "yuv420p");
    EXPECT_EQ(field(p.video, "width"), "640");
    EXPECT_EQ(field(p.video, "height"), "480");
    EXPECT_EQ(field(p.video, "r_frame_rate"), "60/1");
    EXPECT_EQ(field(p.video, "nb_frames"), "60");
    EXPECT_EQ(field(p.audio, "codec_name"), "aac");
    EXPECT_EQ(field(p.audio, "profile"), "LC");
    EXPECT_EQ(field(p.audio, "sample_rate"), "48000");
    EXPECT_EQ(field(p.audio, "channels"), "2");
    // Labelled with the colours it was converted with, or players guess.
    EXPECT_EQ(field(p.video, "color_space"), "bt709");
    EXPECT_EQ(field(p.video, "color_range"), "tv");
    EXPECT_NEAR(number(p.video, "duration"), 1.0, ONE_FRAME);
    EXPECT_NEAR(number(p.audio, "duration"), 1.0, ONE_FRAME);
    EXPECT_NEAR(number(p.format, "duration"), 1.0, ONE_FRAME);

    // Index before data, so a player can start before the whole file is there.
    const std::string bytes = read_text(out);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));

    // The decoded frame is the one handed in at that position, up to H.264's
    // loss; three frames off, the moving bars make it clearly different.
    std::string frame30 = decoded_frame(out, 30);
    EXPECT_LT(mean_abs_difference(frame30, expected_rgb(30, 1)), 3.0);
    EXPECT_GT(mean_abs_difference(frame30, expected_rgb(27, 1)), 6.0);
    // Each channel's tone is there, on its own side, at about the level it
    // went in with.
    STEREO_SOUND sound = decoded_sound(out);
    const size_t from = VIDEO_SAMPLE_RATE / 10, to = VIDEO_SAMPLE_RATE * 9 / 10;
    EXPECT_NEAR(rms(sound.left, from, to), LEFT_PEAK / std::sqrt(2.0), 400);
    EXPECT_NEAR(rms(sound.right, from, to), RIGHT_PEAK / std::sqrt(2.0), 200);
}

TEST(VideoEncode, ScaledOutputIsNearestNeighbourAtTheScaledSize)
{
    struct {
        int scale;
        std::string width, height;
    } cases[] = {{2, "1280", "960"}, {3, "1920", "1440"}};
    for (const auto &c : cases) {
        TempDir dir;
        VIDEO_OPTIONS options;
        options.scale = c.scale;
        const std::string out = dir / "out.mp4";
        ASSERT_EQ(encode(out, 12, sine(0.2), options), "") << "scale " << c.scale;
        Probe p = probe(out);
        EXPECT_EQ(field(p.video, "width"), c.width);
        EXPECT_EQ(field(p.video, "height"), c.height);
        EXPECT_NEAR(number(p.format, "duration"), 0.2, ONE_FRAME);
        std::string decoded = decoded_frame(out, 6), expected = expected_rgb(6, c.scale);
        EXPECT_LT(mean_abs_difference(decoded, expected), 3.0) << "scale " << c.scale;
        // Single-pixel detail stays sharp: smoothing would double the error.
        const size_t checker = (size_t)CHECKER_ROW * c.scale * VIDEO_SOURCE_W * c.scale * 3;
        EXPECT_LT(mean_abs_difference(decoded.substr(checker), expected.substr(checker)), 8.0) << "scale " << c.scale;
    }
}

TEST(VideoEncode, SoundIsCutOrPaddedToThePicturesLength)
{
    struct {
        double sound_seconds;
        double loud_until;  // the tone is heard up to here, silence after
    } cases[] = {{0.5, 0.5}, {2.0, 1.0}, {0.0, 0.0}};
    for (const auto &c : cases) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        ASSERT_EQ(encode(out, 60, sine(c.sound_seconds)), "");
        Probe p = probe(out);
        EXPECT_NEAR(number(p.audio, "duration"), 1.0, ONE_FRAME) << c.sound_seconds << " s of sound";
        EXPECT_NEAR(number(p.format, "duration"), 1.0, ONE_FRAME) << c.sound_seconds << " s of sound";
        STEREO_SOUND sound = decoded_sound(out);
        // Decoding yields whole AAC frames of 1024 sample frames; the
        // container's duration above is what players go by.
        EXPECT_GE(sound.left.size(), (size_t)VIDEO_SAMPLE_RATE - SOUND_SAMPLES_PER_FRAME);
        EXPECT_LT(sound.left.size(), (size_t)VIDEO_SAMPLE_RATE + 1024);
        EXPECT_EQ(sound.right.size(), sound.left.size());
        const size_t edge = (size_t)(c.loud_until * VIDEO_SAMPLE_RATE);
        for (const std::vector<int16_t> *channel : {&sound.left, &sound.right}) {
            if (c.loud_until > 0) {
                EXPECT_GT(rms(*channel, 2000, edge - 2000), 1500) << c.sound_seconds << " s of sound";
            }
            if (c.loud_until < 1.0) {
                EXPECT_LT(rms(*channel, edge + 2000, VIDEO_SAMPLE_RATE - 1000), 100)
                    << c.sound_seconds << " s of sound";
            }
        }
    }
}

// Names a shell or ffmpeg would read as something else reach the file system
// as they are.
TEST(VideoEncode, OutputNamesAreTakenLiterally)
{
    // The last is as long as a file name can be: the temporary files beside
    // it must not be named after it.
    const std::string longest = std::string(251, 'n') + ".mp4";
    const std::string names[] = {"-y.mp4", "-dir/-i.mp4", "http:x.mp4", "a b;$(touch pwned)'\".mp4", "pipe:1",
                                 longest};
    TempDir dir;
    fs::create_directory(dir / "-dir");
    const fs::path saved = fs::current_path();
    fs::current_path(dir.path);
    for (const std::string &name : names) {
        EXPECT_EQ(encode(name, 3, sine(0.05)), "") << name;
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(field(probe(dir / name).video, "nb_frames"), "3") << name;
    }
    fs::current_path(saved);
    std::set<std::string> want = {"-y.mp4",  "-dir", "http:x.mp4", "a b;$(touch pwned)'\".mp4",
                                  "pipe:1", longest};
    EXPECT_EQ(names_in(dir.path), want);
    EXPECT_EQ(names_in(dir / "-dir"), std::set<std::string>{"-i.mp4"});
}

// ---------------------------------------------------------------- failures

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
