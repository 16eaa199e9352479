// The command line of the ffmpeg that encodes: raw frames on its standard
// input and a WAV file in; out, either H.264 yuv420p (BT.709 limited range,
// labelled so) with stereo AAC-LC, or for the lossless master H.264 RGB at
// quantiser 0 with FLAC; in MP4 (index first) or Matroska.
#pragma once
#include <string>
#include <vector>

#include "video/video_options.h"

// The container a name asks for: "matroska" for a name ending in .mkv,
// otherwise "mp4".
const char *container_format(const std::string &path);

// ffmpeg's arguments, program name first, for frames of VIDEO_SOURCE_W x
// VIDEO_SOURCE_H at VIDEO_FPS enlarged `options.scale` times (by
// frames_scale(options) before they reach ffmpeg), the sound in `wav_path`
// and the video written to `out_path` in the container `container_path` asks
// for. Both paths are taken as plain file names, whatever they look like.
std::vector<std::string> ffmpeg_command(const VIDEO_OPTIONS &options, const std::string &wav_path,
                                        const std::string &out_path, const std::string &container_path);
