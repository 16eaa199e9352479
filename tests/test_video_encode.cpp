// Real encodes checked with ffprobe and by decoding: both streams, the
// scaled picture, the sound cut or padded, and output names taken literally.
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

namespace {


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
