// Encoding throughput of the video edge, in frames per second of wall time:
// ten seconds (600 frames) of a scene-like picture encoded through ffmpeg,
// per x264 preset and scale, and for the chosen preset per thread count,
// constant quality and with and without -tune animation. The context line
// "ffmpeg" shows the encoder's command line at the default options.
//
// The frames are the demo song's scene as the renderer draws it, so x264 sees
// the pictures it will get, and the sound is the song's own under them, so
// ffmpeg's CPU time counts the sound track's encoding as a render's does.
// Both are made before timing starts.
//
// Run: build/bench/bench_video_encode   (counters: fps, x_realtime, ffmpeg_cpu_ms,
//                                        kbit_s, psnr_db)
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analysis/analysis.h"
#include "render/render.h"
#include "module/module.h"
#include "playback/clock.h"
#include "playback/offline_player.h"
#include "video/ffmpeg_command.h"
#include "video/video_encoder.h"

namespace {

const int FRAMES = 600;
std::vector<std::vector<uint8_t>> frames;
uint8_t palette_rgb[256][3];
std::vector<int16_t> sound_track;  // the song's sound under those frames

const long FIRST_FRAME = 20 * VIDEO_FPS;  // 20 s into the song: every part of the scene is busy

// The frames sivrel-render would draw of the demo song from FIRST_FRAME on,
// and their sound, made with the renderer's own steps before timing starts.
bool prepare_frames()
{
    char problem[1200];
    if (!render_load_pictures(SIVREL_DATAFILE, problem, sizeof problem)) {
        fprintf(stderr, "%s", problem);
        return false;
    }
    current_module = module_read(SIVREL_DEMO_MODULE, NULL, 0);
    if (!current_module || !offline_player_open(SIVREL_DEMO_MODULE)) {
        fprintf(stderr, "cannot use %s\n", SIVREL_DEMO_MODULE);
        return false;
    }
    analysis_run(current_module, SIVREL_DEMO_MODULE, NULL);
    render_screen_palette(palette_rgb);
    std::vector<int16_t> sound;
    std::vector<FRAME_CUE> cues;
    render_sound_pass(FIRST_FRAME + FRAMES, &sound, &cues);
    BITMAP *page = create_bitmap(VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    clock_start();
    for (long n = 0; n < FIRST_FRAME + FRAMES; n++) {
        render_draw_frame(page, cues[n]);
        if (n < FIRST_FRAME)
            continue;
        std::vector<uint8_t> f((size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H);
        for (int y = 0; y < VIDEO_SOURCE_H; y++)
            memcpy(&f[(size_t)y * VIDEO_SOURCE_W], page->line[y], VIDEO_SOURCE_W);
        frames.push_back(std::move(f));
    }
    destroy_bitmap(page);
    sound_track.assign(sound.begin() + FIRST_FRAME * SOUND_SAMPLES_PER_FRAME * VIDEO_SOUND_CHANNELS, sound.end());
    return true;
}

std::string output_path()
{
    const char *dir = getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/sivrel-bench-" + std::to_string(getpid()) + ".mp4";
}

// CPU seconds used so far by the children this process has waited for.
double children_cpu_seconds()
{
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
}

// Frame `n` as an encode at `scale` should show it: each pixel a scale x
// scale block of its palette colour.
void expected_frame(int n, int scale, std::vector<uint8_t> *rgb)
{
    const int w = VIDEO_SOURCE_W * scale, h = VIDEO_SOURCE_H * scale;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t index = frames[n][(size_t)(y / scale) * VIDEO_SOURCE_W + x / scale];
            memcpy(&(*rgb)[((size_t)y * w + x) * 3], palette_rgb[index], 3);
        }
}

// PSNR in dB of the encoded video against the frames that went in (at
// `scale`, nearest neighbour), over all frames and colour bytes; 0 when the
// video cannot be decoded.
double psnr(const std::string &path, int scale)
{
    const std::string command = "ffmpeg -v error -i " + path + " -f rawvideo -pix_fmt rgb24 -";
    FILE *decoded = popen(command.c_str(), "r");
    if (!decoded)
        return 0;
    const size_t frame_bytes = (size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H * 3 * scale * scale;
    std::vector<uint8_t> want(frame_bytes), got(frame_bytes);
    double squared = 0, count = 0;
    for (int n = 0; n < FRAMES && fread(got.data(), got.size(), 1, decoded) == 1; n++) {
        expected_frame(n, scale, &want);
        for (size_t i = 0; i < got.size(); i++) {
            const double d = (double)got[i] - want[i];
            squared += d * d;
        }
        count += (double)got.size();
    }
    pclose(decoded);
    return count > 0 ? 10 * log10(255.0 * 255.0 / (squared / count)) : 0;
}

// Counters: frames per second of wall time, the same as a multiple of real
// time, ffmpeg's CPU milliseconds per frame (steadier than wall time on a
// shared machine), the bit rate of the file and its PSNR (not timed).
void report(benchmark::State &state, const std::string &path, double ffmpeg_cpu_seconds, int scale)
{
    struct stat st;
    double bytes = stat(path.c_str(), &st) == 0 ? (double)st.st_size : 0;
    state.counters["psnr_db"] = psnr(path, scale);
    unlink(path.c_str());
    const double frames_done = FRAMES * (double)state.iterations();
    state.counters["fps"] = benchmark::Counter(frames_done, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames_done / VIDEO_FPS, benchmark::Counter::kIsRate);
    state.counters["ffmpeg_cpu_ms"] = ffmpeg_cpu_seconds * 1000 / frames_done;
    state.counters["kbit_s"] = bytes * 8 / 1000 / (FRAMES / (double)VIDEO_FPS);
}

void encode(benchmark::State &state, const VIDEO_OPTIONS &options)
{
    const std::string path = output_path();
    const double cpu_before = children_cpu_seconds();
    char reason[1200] = "";
    for (auto _ : state) {
        VIDEO_ENCODER *enc = video_create(path.c_str(), options, reason, sizeof reason);
        bool ok = enc && video_start(enc, sound_track.data(), (long)sound_track.size() / VIDEO_SOUND_CHANNELS, FRAMES,
                                     reason, sizeof reason);
        for (int n = 0; ok && n < FRAMES; n++)
            ok = video_write_frame(enc, frames[n].data(), VIDEO_SOURCE_W, palette_rgb, reason, sizeof reason);
        ok = ok && video_finish(enc, reason, sizeof reason);
        video_close(enc);
        if (!ok) {
            state.SkipWithError(reason);
            return;
        }
    }
    const double ffmpeg_cpu = children_cpu_seconds() - cpu_before;
    report(state, path, ffmpeg_cpu, options.scale);
}

const char *const PRESETS[] = {"ultrafast", "superfast", "veryfast"};

// Args: scale, preset (index into PRESETS).
void BM_Encode(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.preset = PRESETS[state.range(1)];
    state.SetLabel(options.preset);
    encode(state, options);
}

// Args: scale, x264 threads (0: x264's choice). Default preset.
void BM_Threads(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.threads = (int)state.range(1);
    encode(state, options);
}

// Args: scale, x264 constant quality. Default preset.
void BM_Crf(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.crf = (int)state.range(1);
    encode(state, options);
}

// Args: scale, tune animation (1) or none (0). Default preset.
void BM_Tune(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.tune = state.range(1) ? "animation" : "";
    state.SetLabel(options.tune.empty() ? "no tune" : "tune animation");
    encode(state, options);
}

#define ENCODE_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

ENCODE_BENCH(BM_Encode)->ArgsProduct({{1, 2, 3}, {0, 1, 2}});
ENCODE_BENCH(BM_Threads)->ArgsProduct({{1, 2}, {1, 2, 3, 0}});
ENCODE_BENCH(BM_Crf)->ArgsProduct({{1, 2}, {16, 18, 20, 23}});
ENCODE_BENCH(BM_Tune)->ArgsProduct({{1, 2}, {0, 1}});

}  // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (!prepare_frames())
        return 1;
    std::string command;
    for (const std::string &arg : ffmpeg_command(VIDEO_OPTIONS(), "SOUND.wav", "OUTPUT.mp4"))
        command += (command.empty() ? "" : " ") + arg;
    benchmark::AddCustomContext("ffmpeg", command);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
