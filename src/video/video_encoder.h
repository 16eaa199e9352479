// The video edge of the offline renderer: 8-bit indexed frames and a stereo
// sound track go in, a video comes out (H.264 yuv420p at VIDEO_FPS frames per
// second and stereo AAC-LC at VIDEO_SAMPLE_RATE, or the lossless master: H.264
// RGB and FLAC; in MP4, or Matroska for a name ending in .mkv), encoded by an
// ffmpeg child process that reads the frames through a pipe and the sound
// from a WAV file written beside the output first. The output appears only
// when it is complete (output_file.h).
//
// Order of calls:
//   ffmpeg_check            -> is ffmpeg there, with libx264 and aac? (ffmpeg_check.h)
//   video_create            -> can the output be written? (temporary files made)
//   video_start             -> writes the sound, starts ffmpeg
//   video_write_frame  x N  -> one call per frame
//   video_finish            -> waits for ffmpeg, renames to the output
//   video_close             -> always, once video_create gave an encoder
// Every fallible call returns false (video_create NULL) with one line, without
// a newline, in the caller's `reason` buffer; a call that fails has already
// cleaned up (ffmpeg stopped, temporary files removed).
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/video_format.h"
#include "video/video_options.h"

// One encode; its state is the encoder's own.
typedef struct VIDEO_ENCODER VIDEO_ENCODER;

// Checks the options (scale 1 to VIDEO_MAX_SCALE, crf 0 to 51, a lossless
// master only to a .mkv name) and that `output` can be
// written, creating the temporary files beside it. Returns the encoder, or
// NULL with `reason` set and no file made.
VIDEO_ENCODER *video_create(const char *output, const VIDEO_OPTIONS &options, char *reason, size_t size);

// Writes the sound (`count` sample frames, VIDEO_SOUND_CHANNELS interleaved
// samples each) as a WAV of exactly frames_total * SOUND_SAMPLES_PER_FRAME
// sample frames, cut or padded with silence, so the sound lasts exactly as
// long as the pictures; then starts ffmpeg on it and on the
// frames to come. False when frames_total < 1, the sound cannot be written,
// ffmpeg cannot be started, or a stop was asked for.
bool video_start(VIDEO_ENCODER *enc, const int16_t *samples, long count, long frames_total, char *reason,
                 size_t size);

// Converts one VIDEO_SOURCE_W x VIDEO_SOURCE_H frame of palette indices
// (`pitch` bytes from one row to the next) with `palette` (256 entries of R,
// G, B, 0-255 each) to the form ffmpeg reads (frame_convert.h) and hands it
// to ffmpeg. False on a
// stop request, a write error (ffmpeg gone, disk full), or more frames than
// announced.
bool video_write_frame(VIDEO_ENCODER *enc, const uint8_t *pixels, int pitch, const uint8_t palette[256][3],
                       char *reason, size_t size);

// Ends the frames, waits for ffmpeg and renames the finished video to the
// output. True when the output is there; false (nothing left behind) when
// fewer frames came than announced, ffmpeg failed, a stop was asked for, or
// the rename failed.
bool video_finish(VIDEO_ENCODER *enc, char *reason, size_t size);

// Stops ffmpeg if it still runs, removes the temporary files and frees the
// encoder. Safe on NULL and after any call; not from a signal handler.
void video_close(VIDEO_ENCODER *enc);
