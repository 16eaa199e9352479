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
    // Set (by the caller's signal handler, say) to ask the encode to stop: the
    // next call cleans up and fails with "interrupted". May be NULL.
    const volatile sig_atomic_t *stop = nullptr;
};
