// The video edge of the offline renderer: 8-bit indexed frames and a mono sound
// track go in, an MP4 file (H.264 yuv420p at 60 frames per second, AAC at
// 44,100 Hz) comes out, encoded by an ffmpeg child process that reads the frames
// through a pipe and the sound from a WAV file written beside the output first.
//
// The MP4 is written under a hidden temporary name in the output's directory
// and renamed to the output only when ffmpeg succeeds, so a failed or
// interrupted run leaves neither a partial output nor temporary files, and an
// output file that was there before stays as it was.
//
// Order of calls:
//   ffmpeg_check            -> is ffmpeg there, with libx264 and aac?
//   video_create            -> can the output be written? (temporary files made)
//   video_start             -> writes the sound, starts ffmpeg
//   video_write_frame  x N  -> one call per frame
//   video_finish            -> waits for ffmpeg, renames to the output
// Any call that returns false has already cleaned up (ffmpeg stopped, temporary
// files removed) and left one line in `problem`; video_discard is only needed
// to give up on an encoder that is still open.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/sound_format.h"

enum {
    VIDEO_SOURCE_W = 640,
    VIDEO_SOURCE_H = 480,
    VIDEO_FPS = 60,
    SOUND_SAMPLES_PER_FRAME = SAMPLE_RATE / VIDEO_FPS,  // 735, no remainder
    VIDEO_MAX_SCALE = 3
};

// What the encoder is told; the defaults are the renderer's.
struct VideoOptions {
    std::string ffmpeg = "ffmpeg";   // program name (looked up on PATH) or a path
    int scale = 1;                   // 1, 2 or 3: output is (640 K) x (480 K)
    // x264 preset. At crf 18 the presets differ in size, not in PSNR, and
    // only ultrafast leaves ffmpeg fast enough for 5x real time at scale 1
    // (superfast costs 1.4x its CPU per frame and veryfast 2x, for files 12%
    // and 45% smaller).
    std::string preset = "ultrafast";
    int crf = 18;                    // x264 constant quality (lower: better, bigger)
    // x264 tune; empty for none. Animation: 13% smaller files for flat
    // colours, at no measurable cost in speed.
    std::string tune = "animation";
    // x264 threads; 0 lets x264 choose. One thread costs ffmpeg the least
    // CPU per frame (2.9 ms at scale 1, 5.7 at scale 2, against 4.1 and 7.9
    // with x264's choice) and so holds up best when the 2 cores are shared:
    // with other builds running it gave 350 and 155 frames/s where x264's
    // choice gave 210 and 105; on a quiet machine 400 and 190 against 410
    // and 230 with two threads.
    int threads = 1;
};

// One encode in progress. Fields are read by the renderer (counts, paths) but
// only changed by the functions below.
struct VideoEncoder {
    VideoOptions options;
    std::string output;       // where the MP4 ends up
    std::string part_path;    // the MP4 while ffmpeg writes it, beside `output`
    std::string wav_path;     // the sound for ffmpeg, beside `output`
    unsigned output_mode = 0644;  // permissions the output gets (0666 less umask)
    pid_t ffmpeg_pid = -1;
    int frames_fd = -1;       // ffmpeg's standard input
    int log_fd = -1;          // ffmpeg's standard error (in memory)
    long frames_total = 0;    // announced in video_start
    long frames_written = 0;
    uint8_t palette[256][3] = {};  // the palette `lookup` was built from
    uint32_t lookup[256] = {};     // palette index -> R, G, B bytes (4th byte 0)
    bool lookup_ready = false;
    std::vector<uint8_t> rgb;      // one converted 640x480 frame (+1 byte of slack)
    char problem[512] = "";        // why the last call failed
};

// Runs `ffmpeg -hide_banner -encoders` (no shell) and checks that it runs and
// offers the libx264 and aac encoders. `ffmpeg` is a program name looked up on
// PATH or a path. True when it does; otherwise false with one line in `problem`
// (ffmpeg missing, not runnable, failing, or without an encoder).
bool ffmpeg_check(const char *ffmpeg, char *problem, size_t size);

// Checks that `output` can be written (its directory exists and takes new
// files; the output itself is not a directory) by creating the two temporary
// files beside it, and that the options are sane (scale 1 to 3). Fills `enc`,
// which must be new or discarded.
// False with enc->problem set, and no file made, when any of that fails.
bool video_create(VideoEncoder *enc, const char *output, const VideoOptions &options);

// Writes the sound (mono, signed 16-bit, 44,100 Hz, `count` samples) as a WAV
// of exactly frames_total * 735 samples, cut or padded with silence, so the
// sound lasts exactly as long as the pictures; then starts ffmpeg on it and on
// the frames to come. False with enc->problem set (everything cleaned up) when
// frames_total < 1, the sound cannot be written, or ffmpeg cannot be started.
// Ignores SIGPIPE for the whole process unless it already has a handler.
bool video_start(VideoEncoder *enc, const int16_t *samples, long count, long frames_total);

// Converts one 640 x 480 frame of palette indices (`pitch` bytes from one row
// to the next) to RGB with `palette` (256 entries of R, G, B, 0-255 each)
// and hands it to ffmpeg, which scales it. False with enc->problem set (everything
// cleaned up) on an abort request, a write error (ffmpeg gone, disk full), or
// more frames than announced.
bool video_write_frame(VideoEncoder *enc, const uint8_t *pixels, int pitch, const uint8_t palette[256][3]);

// Closes the frame pipe, waits for ffmpeg and renames the finished MP4 to the
// output. True when the output is there; false with enc->problem set (nothing
// left behind) when fewer frames came than announced, ffmpeg failed, an abort
// was requested, or the rename failed.
bool video_finish(VideoEncoder *enc);

// Stops ffmpeg (if running) and removes the temporary files. Safe to call
// more than once and after any other call; not from a signal handler.
void video_discard(VideoEncoder *enc);

// Asks every open encode to stop: the next video_write_frame or video_finish
// cleans up and fails with "interrupted". Async-signal-safe, for the
// renderer's SIGINT and SIGTERM handlers.
void video_request_abort();
// True once video_request_abort has been called (and not cleared).
bool video_abort_requested();
// Forgets an abort request, for a program that goes on encoding afterwards.
void video_clear_abort();

// Installs SIGINT and SIGTERM handlers that call video_request_abort, and
// ignores SIGPIPE so a write to a dead ffmpeg fails with EPIPE instead of
// killing the renderer. The handlers do not restart interrupted calls.
void video_install_signal_handlers();

// Builds the lookup table for frame_to_rgb24: entry i holds the bytes R, G, B,
// 0 of palette entry i in memory order.
void palette_lookup(const uint8_t palette[256][3], uint32_t lookup[256]);

// Converts a 640 x 480 frame of palette indices to packed RGB24 of
// (640 scale) x (480 scale) pixels, each source pixel a scale x scale block
// (the encoder leaves the scaling to ffmpeg: scale 1; larger scales give the
// pictures an encode at that scale should show).
// `rgb` must hold 640*480*3*scale*scale + 1 bytes (the last byte is scratch).
// Does nothing for a scale outside 1 to 3.
void frame_to_rgb24(const uint8_t *pixels, int pitch, const uint32_t lookup[256], int scale, uint8_t *rgb);

// Bytes of one converted frame at `scale` (without the scratch byte).
size_t rgb_frame_bytes(int scale);

// Writes a mono 16-bit 44,100 Hz WAV file to `fd` holding exactly `wanted`
// samples: the first of `samples` (`count` of them), then silence if they run
// out. False with one line in `problem` naming `path` on a write error or a
// length a WAV cannot hold.
bool write_wav_exact(int fd, const char *path, const int16_t *samples, long count, long wanted,
                     char *problem, size_t size);
