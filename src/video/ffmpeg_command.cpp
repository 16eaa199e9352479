#include "video/ffmpeg_command.h"

#include <cstdio>
#include <cstring>

#include "video/video_format.h"

// ffmpeg reads "file:" names as plain paths: no protocol prefix ("a:b.mp4")
// or leading '-' in a user's path can be taken for anything else.
static std::string file_url(const std::string &path) { return "file:" + path; }

static std::string frame_size(int scale)
{
    char size[32];
    snprintf(size, sizeof size, "%dx%d", VIDEO_SOURCE_W * scale, VIDEO_SOURCE_H * scale);
    return size;
}

const char *container_format(const std::string &path)
{
    const char *ending = ".mkv";
    const size_t n = strlen(ending);
    const bool mkv = path.size() > n && strcasecmp(path.c_str() + path.size() - n, ending) == 0;
    return mkv ? "matroska" : "mp4";
}

// BT.709 limited range, the colours of the yuv420p frames and the label that
// makes players of every size show the palette's colours.
static const std::vector<std::string> BT709_TV = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                                  "-color_trc", "bt709", "-color_range", "tv"};

// The frames on standard input, labelled with the colours they are in.
static void add_frames_input(const VIDEO_OPTIONS &o, std::vector<std::string> *args)
{
    const bool rgb = frames_are_rgb(o);
    args->insert(args->end(), {"-f", "rawvideo", "-pix_fmt", rgb ? "rgb24" : "yuv420p", "-s",
                               frame_size(frames_scale(o)), "-r", std::to_string(VIDEO_FPS)});
    if (!rgb)
        args->insert(args->end(), BT709_TV.begin(), BT709_TV.end());
    args->insert(args->end(), {"-i", "-"});
}

// The H.264 encode: exact RGB for the master, else yuv420p at constant quality.
static void add_video_codec(const VIDEO_OPTIONS &o, std::vector<std::string> *args)
{
    if (frames_scale(o) != o.scale)  // nearest neighbour keeps every scene pixel a sharp block
        args->insert(args->end(), {"-vf", "scale=" + frame_size(o.scale) + ":flags=neighbor"});
    if (o.lossless) {
        args->insert(args->end(), {"-c:v", "libx264rgb", "-preset", o.preset, "-qp", "0", "-pix_fmt", "rgb24",
                                   "-colorspace", "rgb", "-color_primaries", "bt709", "-color_trc",
                                   "iec61966-2-1", "-color_range", "pc"});
    } else {
        args->insert(args->end(), {"-c:v", "libx264", "-preset", o.preset, "-crf", std::to_string(o.crf),
                                   "-pix_fmt", "yuv420p"});
        args->insert(args->end(), BT709_TV.begin(), BT709_TV.end());
        if (!o.tune.empty())
            args->insert(args->end(), {"-tune", o.tune});
        if (!o.x264_params.empty())
            args->insert(args->end(), {"-x264-params", o.x264_params});
    }
    if (o.threads > 0)
        args->insert(args->end(), {"-threads", std::to_string(o.threads)});
}

// The sound track at the video's rate and channels. The master's is FLAC, as
// exact as its pictures. Otherwise AAC-LC, the profile every player decodes;
// 384 kbit/s is what video platforms recommend for stereo AAC-LC uploads: a
// platform encodes every upload again, so what it is given should lose as
// little as possible, and at this rate the sound is still a small part of the
// file beside the pictures.
static std::vector<std::string> audio_arguments(const VIDEO_OPTIONS &o)
{
    std::vector<std::string> codec = {"-c:a", "flac"};
    if (!o.lossless)
        codec = {"-c:a", "aac", "-profile:a", "aac_low", "-b:a", "384k"};
    codec.insert(codec.end(), {"-ar", std::to_string(VIDEO_SAMPLE_RATE), "-ac", std::to_string(VIDEO_SOUND_CHANNELS)});
    return codec;
}

std::vector<std::string> ffmpeg_command(const VIDEO_OPTIONS &o, const std::string &wav_path,
                                        const std::string &out_path, const std::string &container_path)
{
    std::vector<std::string> args = {o.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    add_frames_input(o, &args);
    args.insert(args.end(), {"-f", "wav", "-i", file_url(wav_path), "-map", "0:v:0", "-map", "1:a:0"});
    add_video_codec(o, &args);
    const std::vector<std::string> audio = audio_arguments(o);
    args.insert(args.end(), audio.begin(), audio.end());
    const std::string container = container_format(container_path);
    if (container == "mp4")
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", container, file_url(out_path)});
    return args;
}
