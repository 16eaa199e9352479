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

// The 44-byte header of a PCM WAV of `samples` mono 16-bit samples.
static void wav_header(uint8_t header[44], long samples)
{
    memcpy(header, "RIFF", 4);
    put_le32(header + 4, (uint32_t)(36 + samples * 2));
    memcpy(header + 8, "WAVEfmt ", 8);
    put_le32(header + 16, 16);               // size of the format chunk
    put_le16(header + 20, 1);                // PCM
    put_le16(header + 22, 1);                // mono
    put_le32(header + 24, SAMPLE_RATE);
    put_le32(header + 28, SAMPLE_RATE * 2);  // bytes per second
    put_le16(header + 32, 2);                // bytes per sample frame
    put_le16(header + 34, 16);               // bits per sample
    memcpy(header + 36, "data", 4);
    put_le32(header + 40, (uint32_t)(samples * 2));
}

// Writes `wanted` little-endian samples: `samples` while they last, then
// zeros. Returns 0 or an errno value.
static int write_samples(int fd, const int16_t *samples, long count, long wanted)
{
    std::vector<uint8_t> chunk(65536);
    const long chunk_samples = (long)chunk.size() / 2;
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
    const long max_samples = (0xffffffffL - 36) / 2;
    if (wanted < 0 || wanted > max_samples)
        return set_reason(reason, size, "%s: %ld sound samples do not fit in a WAV file", path, wanted);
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
