// What the encoder is told; the defaults are the renderer's.
#pragma once
#include <csignal>
#include <string>

struct VIDEO_OPTIONS {
    std::string ffmpeg = "ffmpeg";  // program name (looked up on PATH) or a path
    int scale = 1;                  // 1 to VIDEO_MAX_SCALE: output is (640 K) x (480 K)
    // x264 preset. At a given crf the presets differ in file size, not in
    // quality, and only the fastest leaves ffmpeg quick enough for the
    // renderer to run several times faster than the song lasts.
    std::string preset = "ultrafast";
    int crf = 18;  // x264 constant quality (lower: better, bigger)
    // x264 tune; empty for none. Animation makes smaller files of the
    // scene's flat colours without slowing the encode.
    std::string tune = "animation";
    // x264 threads; 0 lets x264 choose. One thread costs ffmpeg the least CPU
    // per frame, which is what counts when the cores are shared with other
    // work, as they are while the renderer draws.
    int threads = 1;
    // Extra x264 settings ("key=value:key=value"); empty for none.
    std::string x264_params;
    // A master for video editors: every pixel exactly as drawn (H.264 RGB at
    // quantiser 0) and the sound in FLAC, in Matroska; preset applies, crf
    // and tune do not.
    bool lossless = false;
    // Hands ffmpeg the frames at the scene's size for its scale filter to
    // enlarge, instead of enlarged by the conversion; kept to compare the two.
    bool ffmpeg_scales = false;
    // Set (by the caller's signal handler, say) to ask the encode to stop: the
    // next call cleans up and fails with "interrupted". May be NULL.
    const volatile sig_atomic_t *stop = nullptr;
};

// The frames ffmpeg reads: RGB24 for the lossless master, else yuv420p.
inline bool frames_are_rgb(const VIDEO_OPTIONS &o) { return o.lossless; }

// How many times the frames ffmpeg reads are already enlarged: RGB frames
// go at the scene's size (ffmpeg's nearest-neighbour scaling of RGB is exact
// and the pipe carries K*K times less), yuv420p frames enlarged, so that at
// even scales every 2 x 2 chroma block is one scene pixel's own colour.
inline int frames_scale(const VIDEO_OPTIONS &o) { return frames_are_rgb(o) || o.ffmpeg_scales ? 1 : o.scale; }
