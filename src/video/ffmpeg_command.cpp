#include "video/ffmpeg_command.h"

#include <cstdio>

#include "video/video_format.h"

// ffmpeg reads "file:" names as plain paths: no protocol prefix ("a:b.mp4")
// or leading '-' in a user's path can be taken for anything else.
static std::string file_url(const std::string &path) { return "file:" + path; }

// The frames go to ffmpeg at 640x480 and its scale filter enlarges them
// (nearest neighbour) while it converts to YUV: that costs ffmpeg less CPU
// per frame than reading frames enlarged beforehand, and the pipe carries
// K*K times less.
static std::string video_filter(int scale)
{
    char size[48] = "";
    if (scale > 1)
        snprintf(size, sizeof size, "%d:%d:flags=neighbor:", VIDEO_SOURCE_W * scale, VIDEO_SOURCE_H * scale);
    // BT.709 colours, converted and labelled alike, so players of every size
    // show the palette's colours.
    return std::string("scale=") + size + "out_color_matrix=bt709:out_range=tv";
}

// The sound track: AAC-LC, the profile every player decodes, at the video's
// rate and channels. 384 kbit/s is what video platforms recommend for stereo
// AAC-LC uploads: a platform encodes every upload again, so what it is given
// should lose as little as possible, and at this rate the sound is still a
// small part of the file beside the pictures.
static std::vector<std::string> audio_arguments()
{
    return {"-c:a", "aac", "-profile:a", "aac_low", "-b:a", "384k", "-ar", std::to_string(VIDEO_SAMPLE_RATE),
            "-ac", std::to_string(VIDEO_SOUND_CHANNELS)};
}

std::vector<std::string> ffmpeg_command(const VIDEO_OPTIONS &o, const std::string &wav_path,
                                        const std::string &mp4_path)
{
    char size[32];
    snprintf(size, sizeof size, "%dx%d", VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    std::vector<std::string> args = {
        o.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", std::to_string(VIDEO_FPS), "-i", "-",
        "-f", "wav", "-i", file_url(wav_path),
        "-map", "0:v:0", "-map", "1:a:0",
        "-c:v", "libx264", "-preset", o.preset, "-crf", std::to_string(o.crf),
        "-vf", video_filter(o.scale), "-pix_fmt", "yuv420p",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    if (!o.tune.empty())
        args.insert(args.end(), {"-tune", o.tune});
    if (o.threads > 0)
        args.insert(args.end(), {"-threads", std::to_string(o.threads)});
    const std::vector<std::string> audio = audio_arguments();
    args.insert(args.end(), audio.begin(), audio.end());
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", file_url(mp4_path)});
    return args;
}
