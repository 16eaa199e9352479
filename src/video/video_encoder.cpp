#include "video/video_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "video/child_process.h"
#include "video/ffmpeg_command.h"
#include "video/ffmpeg_process.h"
#include "video/frame_convert.h"
#include "video/output_file.h"
#include "video/reason.h"
#include "video/wav_file.h"

struct VIDEO_ENCODER {
    VIDEO_OPTIONS options;
    OUTPUT_FILE file;
    FFMPEG_PROCESS ffmpeg;
    long frames_total = 0;  // announced in video_start
    long frames_written = 0;
    uint8_t palette[256][3] = {};  // the palette `lookup` was built from
    uint32_t lookup[256] = {};     // palette index -> R, G, B bytes
    YUV_LOOKUP yuv_lookup = {};    // palette index -> Y, Cb, Cr
    bool lookup_ready = false;
    std::vector<uint8_t> frame;  // one converted frame (RGB24 with 1 byte of slack, or yuv420p)
    size_t frame_bytes = 0;      // of it, what ffmpeg reads
};

// Stops ffmpeg and removes the temporary files; the encoder stays for
// video_close.
static void discard(VIDEO_ENCODER *enc)
{
    ffmpeg_stop(&enc->ffmpeg);
    output_file_discard(&enc->file);
}

// Cleans up after a failure whose reason is already written. Returns false.
static bool fail_and_discard(VIDEO_ENCODER *enc)
{
    discard(enc);
    return false;
}

static bool stop_requested(const VIDEO_ENCODER *enc) { return enc->options.stop && *enc->options.stop; }

// Fails with "interrupted" when the caller asked to stop.
static bool check_not_stopped(VIDEO_ENCODER *enc, char *reason, size_t size)
{
    if (!stop_requested(enc))
        return true;
    set_reason(reason, size, "%s: interrupted", enc->file.output.c_str());
    return fail_and_discard(enc);
}

// Options the encoder can carry out, for an output of that name.
static bool options_fit(const char *output, const VIDEO_OPTIONS &options, char *reason, size_t size)
{
    if (options.scale < 1 || options.scale > VIDEO_MAX_SCALE)
        return set_reason(reason, size, "scale %d is not supported: use 1, 2 or 3", options.scale);
    if (options.crf < 0 || options.crf > 51)
        return set_reason(reason, size, "crf %d is not supported: use 0 to 51", options.crf);
    // RGB H.264 in MP4 plays in few players and FLAC in MP4 is experimental
    // in ffmpeg: the master goes in Matroska, which editors read.
    if (options.lossless && strcmp(container_format(output), "matroska") != 0)
        return set_reason(reason, size, "%s: a lossless master is written as Matroska: name it .mkv", output);
    return true;
}

VIDEO_ENCODER *video_create(const char *output, const VIDEO_OPTIONS &options, char *reason, size_t size)
{
    if (!options_fit(output, options, reason, size))
        return nullptr;
    VIDEO_ENCODER *enc = new VIDEO_ENCODER;
    enc->options = options;
    if (!output_file_open(&enc->file, output, reason, size)) {
        delete enc;
        return nullptr;
    }
    enc->frame_bytes = frames_are_rgb(options) ? RGB24_FRAME_BYTES : yuv420p_frame_bytes(frames_scale(options));
    enc->frame.assign(enc->frame_bytes + 1, 0);
    return enc;
}

// Writes the sound file ffmpeg reads: frames_total * SOUND_SAMPLES_PER_FRAME
// sample frames.
static bool write_sound_file(VIDEO_ENCODER *enc, const int16_t *samples, long count, char *reason, size_t size)
{
    const char *path = enc->file.wav_path.c_str();
    int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return set_reason(reason, size, "%s: cannot open: %s", path, strerror(errno));
    bool ok = write_wav_exact(fd, path, samples, samples ? count : 0, enc->frames_total * SOUND_SAMPLES_PER_FRAME,
                              reason, size);
    if (close(fd) != 0 && ok)
        ok = set_reason(reason, size, "%s: cannot write the sound: %s", path, strerror(errno));
    return ok;
}

bool video_start(VIDEO_ENCODER *enc, const int16_t *samples, long count, long frames_total, char *reason,
                 size_t size)
{
    const char *output = enc->file.output.c_str();
    if (enc->file.wav_path.empty() || enc->ffmpeg.pid > 0) {
        set_reason(reason, size, "%s: the encoder is not ready to start", output);
        return fail_and_discard(enc);
    }
    if (frames_total < 1 || frames_total > 0x7fffffffL / SOUND_SAMPLES_PER_FRAME) {
        set_reason(reason, size, "%s: cannot encode %ld frames", output, frames_total);
        return fail_and_discard(enc);
    }
    if (!check_not_stopped(enc, reason, size))
        return false;
    enc->frames_total = frames_total;
    if (!write_sound_file(enc, samples, count, reason, size) ||
        !ffmpeg_launch(&enc->ffmpeg, ffmpeg_command(enc->options, enc->file.wav_path, enc->file.part_path, enc->file.output), reason,
                       size))
        return fail_and_discard(enc);
    return true;
}

// Reaps an ffmpeg that stopped reading and explains why with its last message.
static bool fail_with_ffmpeg(VIDEO_ENCODER *enc, const char *what, char *reason, size_t size)
{
    int status = ffmpeg_wait(&enc->ffmpeg, false, enc->options.stop);
    char how[600];
    ffmpeg_describe_end(&enc->ffmpeg, status, how, sizeof how);
    set_reason(reason, size, "%s: %s: ffmpeg ended %s", enc->file.output.c_str(), what, how);
    return fail_and_discard(enc);
}

// Whether a frame can be taken now; otherwise the reason, cleaned up.
static bool ready_for_frame(VIDEO_ENCODER *enc, const uint8_t *pixels, int pitch, const uint8_t palette[256][3],
                            char *reason, size_t size)
{
    if (!check_not_stopped(enc, reason, size))
        return false;
    const char *output = enc->file.output.c_str();
    if (enc->ffmpeg.frames_fd < 0 || !pixels || !palette || pitch < VIDEO_SOURCE_W) {
        set_reason(reason, size, "%s: no frame to write or the encoder is not running", output);
        return fail_and_discard(enc);
    }
    if (enc->frames_written >= enc->frames_total) {
        set_reason(reason, size, "%s: more than the %ld frames announced", output, enc->frames_total);
        return fail_and_discard(enc);
    }
    return true;
}

// The palette rarely changes: its lookup table is built again only when it does.
static void use_palette(VIDEO_ENCODER *enc, const uint8_t palette[256][3])
{
    if (enc->lookup_ready && memcmp(enc->palette, palette, sizeof enc->palette) == 0)
        return;
    memcpy(enc->palette, palette, sizeof enc->palette);
    if (frames_are_rgb(enc->options))
        palette_lookup(enc->palette, enc->lookup);
    else
        palette_yuv_lookup(enc->palette, &enc->yuv_lookup);
    enc->lookup_ready = true;
}

// Converts a frame into enc->frame, in the form ffmpeg reads.
static void convert(VIDEO_ENCODER *enc, const uint8_t *pixels, int pitch)
{
    if (frames_are_rgb(enc->options))
        frame_to_rgb24(pixels, pitch, enc->lookup, enc->frame.data());
    else
        frame_to_yuv420p(pixels, pitch, enc->yuv_lookup, frames_scale(enc->options), enc->frame.data());
}

bool video_write_frame(VIDEO_ENCODER *enc, const uint8_t *pixels, int pitch, const uint8_t palette[256][3],
                       char *reason, size_t size)
{
    if (!ready_for_frame(enc, pixels, pitch, palette, reason, size))
        return false;
    use_palette(enc, palette);
    convert(enc, pixels, pitch);
    int err = ffmpeg_send(&enc->ffmpeg, enc->frame.data(), enc->frame_bytes, enc->options.stop);
    const char *output = enc->file.output.c_str();
    if (err == EINTR) {
        set_reason(reason, size, "%s: interrupted", output);
        return fail_and_discard(enc);
    }
    if (err == EPIPE)
        return fail_with_ffmpeg(enc, "ffmpeg stopped reading frames", reason, size);
    if (err != 0) {
        set_reason(reason, size, "%s: cannot hand a frame to ffmpeg: %s", output, strerror(err));
        return fail_and_discard(enc);
    }
    enc->frames_written++;
    return true;
}

bool video_finish(VIDEO_ENCODER *enc, char *reason, size_t size)
{
    const char *output = enc->file.output.c_str();
    if (enc->ffmpeg.pid <= 0) {
        set_reason(reason, size, "%s: the encoder is not running", output);
        return fail_and_discard(enc);
    }
    if (enc->frames_written != enc->frames_total) {
        set_reason(reason, size, "%s: only %ld of the %ld frames announced were written", output,
                   enc->frames_written, enc->frames_total);
        return fail_and_discard(enc);
    }
    int status = ffmpeg_wait(&enc->ffmpeg, true, enc->options.stop);
    if (!check_not_stopped(enc, reason, size))
        return false;
    if (!child_succeeded(status)) {
        char how[600];
        ffmpeg_describe_end(&enc->ffmpeg, status, how, sizeof how);
        set_reason(reason, size, "%s: ffmpeg failed %s", output, how);
        return fail_and_discard(enc);
    }
    if (!output_file_commit(&enc->file, reason, size))
        return fail_and_discard(enc);
    discard(enc);  // the sound file and the log
    return true;
}

void video_close(VIDEO_ENCODER *enc)
{
    if (!enc)
        return;
    discard(enc);
    delete enc;
}
