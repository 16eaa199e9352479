// The video edge of the offline renderer: frame conversion, the WAV track,
// the ffmpeg check, real encodes checked with ffprobe and by decoding, and
// failures that must leave no output and no temporary files behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/video_encoder.h"

// Frames and sounds are synthesised, driven through create, start, write frame and finish, then
// judged from outside the encoder by what ffprobe and ffmpeg report about the file. The helpers
// rest on run_capture, which collects a tool's output; probe and field turn it into values, and
// decoded_frame and decoded_sound turn it into samples. Because test_frame depends only on the
// frame number, expected_rgb can rebuild the picture that belongs at any position. Tests write
// into a TempDir, so a listing of it shows leftovers. The working directory, PATH, the abort
// request and the SIGINT action belong to the whole process, so a test that changes one puts it
// back.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// A fresh directory, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer with its own
        // terminating zero, not the string itself.
        std::string pattern = (fs::temp_directory_path() / "sivrel-video-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        path = buf.data();
    }
    ~TempDir()
    {
        // Passing an error_code keeps both calls from throwing, which inside a destructor would
        // end the program. The owner's permissions are added first because entries can't be
        // removed from a directory without write permission.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// Lists one level only: a file in a subdirectory shows up just as that subdirectory's name.
// Comparing the whole set catches an unexpected file as well as a missing one.
std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// A file that can't be opened gives "", the same as an empty one.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    // The unnamed stream is closed at the end of this statement, so the text is on file before
    // chmod runs. That matters for the scripts written here, since Linux refuses to execute a file
    // still open for writing.
    std::ofstream(path, std::ios::binary) << text;
    // Set explicitly because the stream creates files without execute permission, and subject to
    // the umask.
    chmod(path.c_str(), mode);
}

// Runs a program (no shell) and collects its standard output. Returns its
// exit status, or -1 when it could not run or did not exit normally.
int run_capture(const std::vector<std::string> &args, std::string *out)
{
    // argv points into the strings of `args`, which must stay unchanged until the spawn. The
    // closing null pointer marks the end of the list.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file
    // and would hang.
    close(fds[1]);
    if (err == 0) {
        char buf[65536];
        ssize_t n;
        // The pipe is drained before waitpid: a child with more output than the pipe holds would
        // block on writing while the parent waited for it to exit. A read broken off by a signal
        // is tried again. Output is appended, so `out` keeps whatever it held before.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out->append(buf, (size_t)n);
    }
    close(fds[0]);
    int status;
    // The order of the tests matters: after a failed spawn `pid` has no value, and without a
    // successful waitpid neither has `status`.
    if (err != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The palette of the synthetic frames: a blue-grey ramp at 0-15, a red bar
// colour at 200, a yellow one at 201, arbitrary colours elsewhere.
struct Palette {
    uint8_t rgb[256][3];
};

Palette test_palette()
{
    Palette p;
    for (int i = 0; i < 256; i++) {
        // The casts wrap modulo 256, which spreads the colours out: entry 7 gets red 259 - 256 =
        // 3.
        p.rgb[i][0] = (uint8_t)(i * 37);
        p.rgb[i][1] = (uint8_t)(i * 91);
        p.rgb[i][2] = (uint8_t)(i * 13);
    }
    // Overwrites the first sixteen entries, one for each band. The ramp stays within a byte: entry
    // 15 is (160, 180, 235).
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
            // The remainder of a negative number is negative in C++, so the width is added and the
            // remainder taken again. In frame 1, x = 0 gives -16, then 624, which is outside the
            // bar, while x = 16 gives 0, its left edge. The bar therefore covers 16 to 111 and
            // wraps round at the right edge.
            if (((x - n * 16) % VIDEO_SOURCE_W + VIDEO_SOURCE_W) % VIDEO_SOURCE_W < 96)
                c = 200;
            // Later tests win: yellow covers red where the bars cross, and the checkerboard below
            // covers both, so that strip is the same in every frame.
            if (((y - n * 8) % VIDEO_SOURCE_H + VIDEO_SOURCE_H) % VIDEO_SOURCE_H < 64)
                c = 201;
            if (y >= CHECKER_ROW)
                c = (x + y) % 2 ? 2 : 13;
            f[(size_t)y * VIDEO_SOURCE_W + x] = c;
        }
    return f;
}

// Mono samples with a peak of 8000, the level the loudness checks count on. Rounding, not
// truncating, keeps the length exact when the product falls just under a whole number; 0 seconds
// gives an empty vector.
std::vector<int16_t> sine(double seconds, double hz = 440)
{
    std::vector<int16_t> s((size_t)std::lround(seconds * SAMPLE_RATE));
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (int16_t)std::lround(8000 * std::sin(2 * M_PI * hz * (double)i / SAMPLE_RATE));
    return s;
}

// Encodes `frames` synthetic frames with `sound`. Returns "" or the problem.
std::string encode(const std::string &output, long frames, const std::vector<int16_t> &sound,
                   const VideoOptions &options = VideoOptions())
{
    // Built on the first call and shared by later ones. The first step that fails ends the encode,
    // and its message is copied into the returned string before `enc` goes out of scope.
    static const Palette palette = test_palette();
    VideoEncoder enc;
    if (!video_create(&enc, output.c_str(), options) ||
        !video_start(&enc, sound.data(), (long)sound.size(), frames))
        return enc.problem;
    for (long n = 0; n < frames; n++)
        if (!video_write_frame(&enc, test_frame(n).data(), VIDEO_SOURCE_W, palette.rgb))
            return enc.problem;
    return video_finish(&enc) ? "" : enc.problem;
}

// ffprobe's JSON, cut into the parts for stream 0, stream 1 and the format.
struct Probe {
    std::string video, audio, format;
};

// Cuts by position, relying on ffprobe printing stream 0, stream 1 and then the format. If a
// marker is absent all three parts stay empty, so field gives "" and number gives -1, and the
// checks on them fail. The "file:" prefix keeps a name like "http:x.mp4" from being taken for a
// protocol.
Probe probe(const std::string &path)
{
    std::string json;
    run_capture({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", "file:" + path}, &json);
    Probe p;
    size_t s0 = json.find("\"index\": 0"), s1 = json.find("\"index\": 1"), f = json.find("\"format\":");
    if (s0 != std::string::npos && s1 != std::string::npos && f != std::string::npos) {
        p.video = json.substr(s0, s1 - s0);
        p.audio = json.substr(s1, f - s1);
        p.format = json.substr(f);
    }
    return p;
}

// The value of "key" in one part of ffprobe's JSON, without quotes; "" when absent.
std::string field(const std::string &part, const std::string &key)
{
    // The quotes are part of the search, so "width" doesn't match inside "coded_width". The first
    // match in the part is the one used.
    size_t at = part.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "";
    // Skips the key and the four characters around it: two quotes, a colon and a space. For
    // "width" that is 9. The value then runs to the next comma, newline or brace, which suits the
    // comma-free values asked for here.
    at += key.size() + 4;
    size_t end = part.find_first_of(",\n}", at);
    std::string value = part.substr(at, end - at);
    if (value.size() >= 2 && value.front() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

double number(const std::string &part, const std::string &key)
{
    std::string v = field(part, key);
    return v.empty() ? -1 : std::stod(v);
}

// Frame `index` of a video decoded to RGB24.
std::string decoded_frame(const std::string &path, int index)
{
    std::string rgb;
    // The backslash reaches ffmpeg, whose filter syntax would otherwise read the comma as the
    // start of another filter. Frames are counted from 0. If decoding fails the result is empty,
    // which mean_abs_difference reports as a huge difference.
    run_capture({"ffmpeg", "-v", "error", "-i", "file:" + path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                &rgb);
    return rgb;
}

// The sound of a video decoded to mono signed 16-bit samples.
std::vector<int16_t> decoded_sound(const std::string &path)
{
    std::string raw;
    run_capture({"ffmpeg", "-v", "error", "-i", "file:" + path, "-f", "s16le", "-ac", "1", "-ar", "44100", "-"}, &raw);
    // Two bytes make a sample, and an odd last byte is dropped. The samples are copied in the
    // machine's own byte order, so this expects a little-endian host, matching s16le.
    std::vector<int16_t> s(raw.size() / 2);
    memcpy(s.data(), raw.data(), s.size() * 2);
    return s;
}

// Root mean square over samples `from` up to but not including `to`. The divisor is the full
// window, so samples past the end of the sound count as silence and lower the result. An empty
// window gives 0.
double rms(const std::vector<int16_t> &s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); i++)
        sum += (double)s[i] * s[i];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0;
}

// Synthetic frame n as the encoder should hand it over: RGB24 at `scale`.
std::string expected_rgb(long n, int scale)
{
    const Palette p = test_palette();
    uint32_t lookup[256];
    palette_lookup(p.rgb, lookup);
    // The buffer has one byte more than the picture, and the returned string leaves that byte out,
    // so its size matches a decoded frame's.
    std::vector<uint8_t> rgb(rgb_frame_bytes(scale) + 1);
    frame_to_rgb24(test_frame(n).data(), VIDEO_SOURCE_W, lookup, scale, rgb.data());
    return std::string((const char *)rgb.data(), rgb_frame_bytes(scale));
}

double mean_abs_difference(const std::string &a, const std::string &b)
{
    // Pictures of different sizes, or empty ones, give a value that fails any "less than" check.
    // It would pass a "greater than" check, so such a check needs a "less than" one on the same
    // frame beside it.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += std::abs((int)(uint8_t)a[i] - (int)(uint8_t)b[i]);
    return sum / (double)a.size();
}

// The tolerance for durations, about 16.7 ms at 60 frames a second. One second of sound rounded up
// to whole AAC frames would be 44 * 1024 = 45056 samples, 21.7 ms too long, and would fail.
const double ONE_FRAME = 1.0 / VIDEO_FPS;

}  // namespace

// ---------------------------------------------------------------- conversion

TEST(FrameToRgb24, EachPixelBecomesAScaleByScaleBlockOfItsPaletteColour)
{
    // The fixed seed makes every run use the same palette and pixels, so a failure can be
    // repeated.
    std::mt19937 random(7);
    uint8_t palette[256][3];
    for (auto &entry : palette)
        for (uint8_t &c : entry)
            c = (uint8_t)random();
    uint32_t lookup[256];
    palette_lookup(palette, lookup);
    const int pitch = VIDEO_SOURCE_W + 24;  // rows with padding the conversion must skip
    std::vector<uint8_t> pixels((size_t)pitch * VIDEO_SOURCE_H);
    // The padding is filled with random values too, so a conversion that read it would produce
    // wrong colours.
    for (uint8_t &p : pixels)
        p = (uint8_t)random();

    for (int scale = 1; scale <= VIDEO_MAX_SCALE; scale++) {
        const int w = VIDEO_SOURCE_W * scale, h = VIDEO_SOURCE_H * scale;
        ASSERT_EQ(rgb_frame_bytes(scale), (size_t)w * h * 3);
        std::vector<uint8_t> rgb(rgb_frame_bytes(scale) + 1, 0xEE);
        frame_to_rgb24(pixels.data(), pitch, lookup, scale, rgb.data());
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Integer division maps an output pixel back to its source: at scale 3, output x =
                // 7 comes from source x = 2. Mismatches are counted, so a broken conversion gives
                // one message per scale and not one per pixel.
                const uint8_t *want = palette[pixels[(size_t)(y / scale) * pitch + x / scale]];
                const uint8_t *got = &rgb[((size_t)y * w + x) * 3];
                wrong += memcmp(want, got, 3) != 0;
            }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
}

// ---------------------------------------------------------------- WAV

TEST(WavExact, HoldsExactlyTheWantedSamplesCutOrPaddedWithSilence)
{
    struct {
        long count, wanted;
    } cases[] = {{100, 100}, {100, 40}, {40, 100}, {0, 735}, {0, 0}};
    TempDir dir;
    std::vector<int16_t> samples(100);
    // Runs from -15000 at i = 0 to 15789 at i = 99, changing sign between 48 and 49.
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)(i * 311 - 15000);  // negative and positive values

    for (const auto &c : cases) {
        std::string path = dir / "s.wav";
        // Each case reuses the same path, so O_TRUNC is needed: without it the shorter file of the
        // second case would keep the tail of the first.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        char problem[256] = "";
        EXPECT_TRUE(write_wav_exact(fd, path.c_str(), samples.data(), c.count, c.wanted, problem, sizeof problem))
            << problem;
        close(fd);
        std::string bytes = read_text(path);
        ASSERT_EQ(bytes.size(), 44 + 2 * (size_t)c.wanted) << c.count << " -> " << c.wanted;
        auto le32 = [&](size_t at) { uint32_t v; memcpy(&v, &bytes[at], 4); return v; };
        auto le16 = [&](size_t at) { int16_t v; memcpy(&v, &bytes[at], 2); return v; };
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // A RIFF size leaves out the first 8 bytes of the file, so it is 44 - 8 = 36 plus the
        // samples. For 40 samples that is 116, in a file of 124 bytes.
        EXPECT_EQ(le32(4), 36 + 2 * (uint32_t)c.wanted);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(22), 1);  // mono
        EXPECT_EQ(le32(24), 44100u);
        EXPECT_EQ(le16(34), 16);
        EXPECT_EQ(le32(40), 2 * (uint32_t)c.wanted);
        for (long i = 0; i < c.wanted; i++)
            ASSERT_EQ(le16(44 + 2 * i), i < c.count ? samples[i] : 0) << "sample " << i;
    }
}

TEST(WavExact, AWriteErrorNamesTheFile)
{
    // On Linux, writes to /dev/full fail with "no space left". The path handed over below is never
    // opened here; it only has to turn up in the message.
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    char problem[256] = "";
    std::vector<int16_t> samples(1000);
    EXPECT_FALSE(write_wav_exact(fd, "/x/sound.wav", samples.data(), 1000, 1000, problem, sizeof problem));
    close(fd);
    EXPECT_NE(std::string(problem).find("/x/sound.wav"), std::string::npos) << problem;
    EXPECT_NE(std::string(problem).find("No space left"), std::string::npos) << problem;
}

// ---------------------------------------------------------------- ffmpeg check

TEST(FfmpegCheck, AcceptsOnlyAnFfmpegWithLibx264AndAac)
{
    TempDir dir;
    const std::string listing_ok = " V....D libx264   libx264 H.264\n A..... aac   AAC (Advanced Audio Coding)\n";
    const std::string listing_no_x264 = " V..... libx265   libx265 H.265\n A..... aac   AAC\n";
    write_text(dir / "ok", "#!/bin/sh\nprintf '" + listing_ok + "'\n", 0755);
    write_text(dir / "no-x264", "#!/bin/sh\nprintf '" + listing_no_x264 + "'\n", 0755);
    write_text(dir / "no-aac", "#!/bin/sh\nprintf ' V....D libx264  libx264 H.264\\n'\n", 0755);
    // Prints a perfect listing and then fails, so the check has to look at the exit status as well
    // as the text.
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
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    for (const auto &c : cases) {
        // PATH is replaced only around the check and put back before the expectations, since later
        // cases and tests look up the real ffmpeg through it.
        if (!c.path_env.empty())
            setenv("PATH", c.path_env.c_str(), 1);
        char problem[512] = "";
        bool ok = ffmpeg_check(c.ffmpeg.c_str(), problem, sizeof problem);
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(ok, c.ok) << c.ffmpeg << ": " << problem;
        // An empty `says` is found in any string, so for the accepted cases this line asks
        // nothing.
        EXPECT_NE(std::string(problem).find(c.says), std::string::npos) << c.ffmpeg << ": " << problem;
        EXPECT_EQ(std::string(problem).find('\n'), std::string::npos) << "one line: " << problem;
    }
}

// ---------------------------------------------------------------- encodes

TEST(VideoEncode, OneSecondHasBothStreamsOfTheSameLengthAndTheInputPictures)
{
    TempDir dir;
    const std::string out = dir / "out.mp4";
    ASSERT_EQ(encode(out, 60, sine(1.0)), "");
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"out.mp4"});
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // umask can be read only by setting it, so it is set to 0 and restored at once. With a mask of
    // 022 the expected permissions are 0644.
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
    EXPECT_EQ(field(p.audio, "sample_rate"), "44100");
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
    // In frame 30 the red bar covers columns 480 to 575, in frame 27 columns 432 to 527. This
    // check also guards the next one, which a failed decode would pass.
    EXPECT_LT(mean_abs_difference(frame30, expected_rgb(30, 1)), 3.0);
    EXPECT_GT(mean_abs_difference(frame30, expected_rgb(27, 1)), 6.0);
    // The tone is there, at about the level it went in with (8000 peak).
    std::vector<int16_t> sound = decoded_sound(out);
    // The window runs from 0.1 s to 0.9 s, away from the codec's edges. A sine's RMS is its peak
    // over the square root of 2, here about 5657.
    EXPECT_NEAR(rms(sound, 4410, 39690), 8000 / std::sqrt(2.0), 400);
}

TEST(VideoEncode, ScaledOutputIsNearestNeighbourAtTheScaledSize)
{
    struct {
        int scale;
        std::string width, height;
    } cases[] = {{2, "1280", "960"}, {3, "1920", "1440"}};
    for (const auto &c : cases) {
        TempDir dir;
        VideoOptions options;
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
        std::vector<int16_t> sound = decoded_sound(out);
        // Decoding yields whole AAC frames of 1024 samples; the container's
        // duration above is what players go by.
        EXPECT_GE(sound.size(), (size_t)SAMPLE_RATE - SOUND_SAMPLES_PER_FRAME);
        EXPECT_LT(sound.size(), (size_t)SAMPLE_RATE + 1024);
        const size_t edge = (size_t)(c.loud_until * SAMPLE_RATE);
        // The guard also protects the arithmetic: with `edge` at 0, edge - 2000 would wrap round
        // to a huge unsigned number. For 0.5 s the loud window is 2000 to 20050 and the quiet one
        // 24050 to 43100, leaving out the codec's smear around the cut.
        if (c.loud_until > 0) {
            EXPECT_GT(rms(sound, 2000, edge - 2000), 4000) << c.sound_seconds << " s of sound";
        }
        if (c.loud_until < 1.0) {
            EXPECT_LT(rms(sound, edge + 2000, SAMPLE_RATE - 1000), 100) << c.sound_seconds << " s of sound";
        }
    }
}

// Names a shell or ffmpeg would read as something else reach the file system
// as they are.
TEST(VideoEncode, OutputNamesAreTakenLiterally)
{
    const std::string names[] = {"-y.mp4", "-dir/-i.mp4", "http:x.mp4", "a b;$(touch pwned)'\".mp4", "pipe:1"};
    TempDir dir;
    fs::create_directory(dir / "-dir");
    const fs::path saved = fs::current_path();
    // Relative names are needed here, since a directory in front would hide the leading dash or
    // the protocol-like prefix. probe gets the full path, so it doesn't depend on this.
    fs::current_path(dir.path);
    for (const std::string &name : names) {
        EXPECT_EQ(encode(name, 3, sine(0.05)), "") << name;
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_EQ(field(probe(dir / name).video, "nb_frames"), "3") << name;
    }
    fs::current_path(saved);
    std::set<std::string> want = {"-y.mp4", "-dir", "http:x.mp4", "a b;$(touch pwned)'\".mp4", "pipe:1"};
    // Had a shell run the fourth name, a file "pwned" would show up in this set.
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
        VideoEncoder enc;
        EXPECT_FALSE(video_create(&enc, c.output.c_str(), VideoOptions())) << c.output;
        EXPECT_NE(std::string(enc.problem).find(c.says), std::string::npos) << c.output << ": " << enc.problem;
        // The message must also repeat the output name as given. For the empty name this holds
        // trivially.
        EXPECT_NE(std::string(enc.problem).find(c.output), std::string::npos) << c.output << ": " << enc.problem;
    }
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"sub", "locked", "file"}));
    EXPECT_TRUE(names_in(dir / "sub").empty());
    EXPECT_TRUE(names_in(dir / "locked").empty());

    for (int scale : {0, 4}) {
        VideoEncoder enc;
        VideoOptions options;
        options.scale = scale;
        EXPECT_FALSE(video_create(&enc, (dir / "out.mp4").c_str(), options));
        EXPECT_NE(std::string(enc.problem).find("scale"), std::string::npos) << enc.problem;
    }
}

// Every way an encode can go wrong once begun. Each case starts over an output
// left by an earlier run, which must survive, with nothing else left beside it.
TEST(VideoEncode, AFailedEncodeLeavesTheOldOutputAndNoTemporaryFiles)
{
    TempDir tools;
    // Quits after 100000 bytes, less than one 640x480 RGB frame of 921600, so it goes away while
    // frames are still being fed. The reported problem must be its own last words, not just a
    // broken pipe.
    write_text(tools / "reads-then-fails", "#!/bin/sh\nhead -c 100000 >/dev/null\necho 'boom: bad input' >&2\nexit 1\n", 0755);
    write_text(tools / "reads-all-then-fails", "#!/bin/sh\ncat >/dev/null\necho 'late boom' >&2\nexit 1\n", 0755);
    // Exit status 0 without an output file: success can't be judged from the status alone.
    write_text(tools / "writes-nothing", "#!/bin/sh\ncat >/dev/null\nexit 0\n", 0755);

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
        {"ffmpeg killed", "ffmpeg", KILL_FFMPEG, "killed by signal 9"},
        {"abort requested", "ffmpeg", ABORT, "interrupted"},
        {"SIGINT", "ffmpeg", SIGNAL, "interrupted"},
        {"too few frames", "ffmpeg", FEWER_FRAMES, "only 5 of the 20 frames"},
        {"too many frames", "ffmpeg", MORE_FRAMES, "more than the 5 frames"},
    };
    const Palette palette = test_palette();
    const std::vector<int16_t> sound = sine(0.5);
    struct sigaction saved_int;
    // The present SIGINT action is read before the handlers are installed and restored at the end,
    // so later tests don't inherit them.
    sigaction(SIGINT, nullptr, &saved_int);
    video_install_signal_handlers();

    for (const auto &c : cases) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        write_text(out, "an earlier render");
        VideoOptions options;
        options.ffmpeg = c.ffmpeg;
        VideoEncoder enc;
        ASSERT_TRUE(video_create(&enc, out.c_str(), options)) << enc.problem;
        // With 5 frames announced, the sixth write (n = 5) must be refused. With 20 announced,
        // stopping after 5 leaves video_finish to notice the shortfall.
        const long announced = c.step == MORE_FRAMES ? 5 : 20;
        bool ok = video_start(&enc, sound.data(), (long)sound.size(), announced);
        for (long n = 0; ok && n < 20; n++) {
            if (n == 5 && c.step == KILL_FFMPEG)
                kill(enc.ffmpeg_pid, SIGKILL);
            if (n == 5 && c.step == ABORT)
                video_request_abort();
            if (n == 5 && c.step == SIGNAL)
                kill(getpid(), SIGINT);
            if (n == 5 && c.step == FEWER_FRAMES)
                break;
            ok = video_write_frame(&enc, test_frame(n).data(), VIDEO_SOURCE_W, palette.rgb);
        }
        if (ok)
            ok = video_finish(&enc);
        // The abort request isn't tied to an encoder, so left standing it would interrupt the next
        // case too.
        video_clear_abort();

        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(std::string(enc.problem).find(c.says), std::string::npos) << c.what << ": " << enc.problem;
        EXPECT_EQ(std::string(enc.problem).find('\n'), std::string::npos) << c.what << ": " << enc.problem;
        // Checked before video_discard is called, so the step that failed must have removed its
        // temporary files by itself.
        EXPECT_EQ(names_in(dir.path), std::set<std::string>{"out.mp4"}) << c.what;
        EXPECT_EQ(read_text(out), "an earlier render") << c.what;
        EXPECT_EQ(enc.ffmpeg_pid, -1) << c.what;
        video_discard(&enc);  // a second clean-up is harmless
    }
    sigaction(SIGINT, &saved_int, nullptr);
}
