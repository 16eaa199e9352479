#include "video/wav_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "playback/sound_format.h"
#include "video/fd_io.h"
#include "video/reason.h"

static void put_le16(uint8_t *p, unsigned v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void put_le32(uint8_t *p, uint32_t v)
{
    put_le16(p, v & 0xffff);
    put_le16(p + 2, v >> 16);
}

// Bytes of one sample frame: a 16-bit sample for each channel.
static const long FRAME_BYTES = 2 * VIDEO_SOUND_CHANNELS;

// The 44-byte header of a PCM WAV of `frames` sample frames.
static void wav_header(uint8_t header[44], long frames)
{
    memcpy(header, "RIFF", 4);
    put_le32(header + 4, (uint32_t)(36 + frames * FRAME_BYTES));
    memcpy(header + 8, "WAVEfmt ", 8);
    put_le32(header + 16, 16);  // size of the format chunk
    put_le16(header + 20, 1);   // PCM
    put_le16(header + 22, VIDEO_SOUND_CHANNELS);
    put_le32(header + 24, VIDEO_SAMPLE_RATE);
    put_le32(header + 28, VIDEO_SAMPLE_RATE * FRAME_BYTES);  // bytes per second
    put_le16(header + 32, FRAME_BYTES);
    put_le16(header + 34, 16);  // bits per sample
    memcpy(header + 36, "data", 4);
    put_le32(header + 40, (uint32_t)(frames * FRAME_BYTES));
}

// Writes `wanted` sample frames as little-endian samples: those of `samples`
// (`count` sample frames) while they last, then zeros. Returns 0 or an errno
// value.
static int write_samples(int fd, const int16_t *samples, long count, long wanted)
{
    std::vector<uint8_t> chunk(65536);
    const long chunk_samples = (long)chunk.size() / 2;
    count *= VIDEO_SOUND_CHANNELS;
    wanted *= VIDEO_SOUND_CHANNELS;
    for (long done = 0; done < wanted;) {
        long n = wanted - done < chunk_samples ? wanted - done : chunk_samples;
        for (long i = 0; i < n; i++) {
            long at = done + i;
            put_le16(chunk.data() + 2 * i, at < count ? (uint16_t)samples[at] : 0);
        }
        if (int err = write_all(fd, chunk.data(), (size_t)n * 2, nullptr))
            return err;
        done += n;
    }
    return 0;
}

bool write_wav_exact(int fd, const char *path, const int16_t *samples, long count, long wanted, char *reason,
                     size_t size)
{
    const long max_frames = (0xffffffffL - 36) / FRAME_BYTES;
    if (wanted < 0 || wanted > max_frames)
        return set_reason(reason, size, "%s: %ld sound sample frames do not fit in a WAV file", path, wanted);
    uint8_t header[44];
    wav_header(header, wanted);
    int err = write_all(fd, header, sizeof header, nullptr);
    if (err == 0)
        err = write_samples(fd, samples, count, wanted);
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (err != 0)
        return set_reason(reason, size, "%s: cannot write the sound: %s", path, strerror(err));
    return true;
}
