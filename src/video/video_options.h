// What the encoder is told; the defaults are the renderer's.
#pragma once
#include <csignal>
#include <string>

struct VIDEO_OPTIONS {
    std::string ffmpeg = "ffmpeg";  // program name (looked up on PATH) or a path
    // The defaults below are the setting a person sharing the video would
    // pick: crisp (PSNR at least 38 dB over RGB against the exact frames) at
    // no more than the bit rate the largest video platform asks for at that
    // height (for 960 lines, the next standard height: 1080p60), and of those
    // the fastest to encode. Chosen from bench_video_encode's table.
    //
    // 1 to VIDEO_MAX_SCALE: output is (640 K) x (480 K). Scale 2, because
    // yuv420p keeps one colour per 2 x 2 block of pixels: at scale 2 that is
    // one scene pixel, so every colour is exact, while at scale 1 the scene's
    // one-pixel colour detail bleeds below crisp at any crf (and at scale 3
    // the block edges do).
    int scale = 2;
    // x264 preset: veryfast is the fastest that brings crisp scale-2 frames
    // under the bit rate; the faster presets need a third to twice as many
    // bits at the same quality, even given veryfast's lookahead.
    std::string preset = "veryfast";
    int crf = 15;  // x264 constant quality (lower: better, bigger); the highest still crisp
    // x264 tune; empty for none. Animation makes smaller files of the
    // scene's flat colours: without it the same size is not crisp.
    std::string tune = "animation";
    // x264 threads; 0 lets x264 choose. At veryfast and scale 2 the encode is
    // most of a render's work and drawing a frame little of it, so x264 gets
    // every core; its choice gives the same file as one thread, sooner.
    int threads = 0;
    // Extra x264 settings ("key=value:key=value"); empty for none. A keyframe
    // every 10 seconds at most instead of x264's 250 frames: the scene holds
    // still for long, and the bits saved keep crisp frames under the bit rate;
    // players still seek to within 10 s and then decode forward.
    std::string x264_params = "keyint=600";
    // A master for video editors: every pixel exactly as drawn (H.264 RGB at
    // quantiser 0) and the sound in FLAC, in Matroska; preset applies, crf,
    // tune and x264_params do not.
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
