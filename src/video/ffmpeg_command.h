// The command line of the ffmpeg that encodes: raw RGB24 frames on its
// standard input and a WAV file in, an MP4 (H.264 yuv420p, BT.709 labelled,
// and stereo AAC-LC) out, index first.
#pragma once
#include <string>
#include <vector>

#include "video/video_options.h"

// ffmpeg's arguments, program name first, for frames of VIDEO_SOURCE_W x
// VIDEO_SOURCE_H at VIDEO_FPS enlarged `options.scale` times, the sound in
// `wav_path` and the MP4 written to `mp4_path`. Both paths are taken as plain
// file names, whatever they look like.
std::vector<std::string> ffmpeg_command(const VIDEO_OPTIONS &options, const std::string &wav_path,
                                        const std::string &mp4_path);
