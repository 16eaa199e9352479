// The sound track ffmpeg reads: a WAV file of exactly the sample frames
// wanted, in the video's sound format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "playback/sound_format.h"
#include "video/wav_file.h"
#include "video_test_support.h"

using video_test::read_text;
using video_test::TempDir;

// Counts are in sample frames: a left and a right sample each.
TEST(WavExact, HoldsExactlyTheWantedSampleFramesCutOrPaddedWithSilence)
{
    static_assert(VIDEO_SOUND_CHANNELS == 2, "the fixture is stereo");
    struct {
        long count, wanted;
    } cases[] = {{100, 100}, {100, 40}, {40, 100}, {0, 800}, {0, 0}};
    TempDir dir;
    std::vector<int16_t> samples(2 * 100);  // left and right differ: negative and positive values
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)(i % 2 ? 17000 - i * 97 : i * 151 - 15000);

    for (const auto &c : cases) {
        std::string path = dir / "s.wav";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        char reason[256] = "";
        EXPECT_TRUE(write_wav_exact(fd, path.c_str(), samples.data(), c.count, c.wanted, reason, sizeof reason))
            << reason;
        close(fd);
        std::string bytes = read_text(path);
        ASSERT_EQ(bytes.size(), 44 + 4 * (size_t)c.wanted) << c.count << " -> " << c.wanted;
        auto le32 = [&](size_t at) { uint32_t v; memcpy(&v, &bytes[at], 4); return v; };
        auto le16 = [&](size_t at) { int16_t v; memcpy(&v, &bytes[at], 2); return v; };
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(4), 36 + 4 * (uint32_t)c.wanted);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(22), 2);            // channels
        EXPECT_EQ(le32(24), 48000u);       // sample frames a second
        EXPECT_EQ(le32(28), 48000u * 4);   // bytes a second
        EXPECT_EQ(le16(32), 4);            // bytes a sample frame
        EXPECT_EQ(le16(34), 16);
        EXPECT_EQ(le32(40), 4 * (uint32_t)c.wanted);
        for (long i = 0; i < 2 * c.wanted; i++)
            ASSERT_EQ(le16(44 + 2 * i), i < 2 * c.count ? samples[i] : 0) << "sample " << i;
    }
}

TEST(WavExact, AWriteErrorNamesTheFile)
{
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    char reason[256] = "";
    std::vector<int16_t> samples(1000);
    EXPECT_FALSE(write_wav_exact(fd, "/x/sound.wav", samples.data(), 1000, 1000, reason, sizeof reason));
    close(fd);
    EXPECT_NE(std::string(reason).find("/x/sound.wav"), std::string::npos) << reason;
    EXPECT_NE(std::string(reason).find("No space left"), std::string::npos) << reason;
}
