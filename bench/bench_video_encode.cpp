// Encoding throughput of the video edge, in frames per second of wall time:
// ten seconds (600 frames) of a scene-like picture encoded through ffmpeg,
// per x264 preset and scale, and for the chosen preset per thread count,
// constant quality and with and without -tune animation; whether the frames
// are enlarged before ffmpeg or by its scale filter; the lossless master.
// The context line "ffmpeg" shows the encoder's command line at the default
// options.
//
// BM_Table and BM_Options are the grid the defaults were chosen from (scale
// x preset and x264 settings x crf):
//   build/bench/bench_video_encode --benchmark_filter="BM_Table|BM_Options"
// prints it again after the run as a Markdown table, speed as a multiple of
// real time, with PSNR over RGB against the exact drawn frames.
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
#include <ctime>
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
#include "playback/song_session.h"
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
    OFFLINE_PLAYER player = {};
    SONG_SESSION *song =
        song_session_open(SIVREL_DEMO_MODULE, PARTS_TABLE, problem, sizeof problem);
    if (!song ||
        !offline_player_open_bytes(&player, song->module, song->bytes, SIVREL_DEMO_MODULE, problem, sizeof problem)) {
        fprintf(stderr, "cannot use %s\n", SIVREL_DEMO_MODULE);
        return false;
    }
    render_screen_palette(palette_rgb);
    std::vector<int16_t> sound;
    std::vector<FRAME_CUE> cues;
    render_sound_pass(&player, FIRST_FRAME + FRAMES, &sound, &cues);
    BITMAP *page = create_bitmap(VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    SCENE_STATE scene = {};
    for (long n = 0; n < FIRST_FRAME + FRAMES; n++) {
        render_draw_frame(page, &scene, &song->clocked, cues[n]);
        if (n < FIRST_FRAME)
            continue;
        std::vector<uint8_t> f((size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H);
        for (int y = 0; y < VIDEO_SOURCE_H; y++)
            memcpy(&f[(size_t)y * VIDEO_SOURCE_W], page->line[y], VIDEO_SOURCE_W);
        frames.push_back(std::move(f));
    }
    destroy_bitmap(page);
    offline_player_close(&player);
    song_session_close(song);
    sound_track.assign(sound.begin() + FIRST_FRAME * SOUND_SAMPLES_PER_FRAME * VIDEO_SOUND_CHANNELS, sound.end());
    return true;
}

std::string output_path(const char *ending)
{
    const char *dir = getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/sivrel-bench-" + std::to_string(getpid()) + ending;
}

// One line of the table printed after the run.
struct TABLE_ROW {
    std::string what;
    double x_realtime, mbit_s, psnr_db;
};
std::vector<TABLE_ROW> table;
double last_encode_seconds;  // wall time of the last encode() run's frames, to build the row from

double monotonic_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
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
// video cannot be decoded, EXACT_DB when every byte is equal.
const double EXACT_DB = 999;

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
    if (count > 0 && squared == 0)
        return EXACT_DB;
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

double encode(benchmark::State &state, const VIDEO_OPTIONS &options)
{
    const std::string path = output_path(options.lossless ? ".mkv" : ".mp4");
    const double cpu_before = children_cpu_seconds();
    const double started = monotonic_seconds();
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
            return 0;
        }
    }
    last_encode_seconds = (monotonic_seconds() - started) / (double)state.iterations();
    const double ffmpeg_cpu = children_cpu_seconds() - cpu_before;
    report(state, path, ffmpeg_cpu, options.scale);
    return state.counters["psnr_db"];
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

const char *const TABLE_PRESETS[] = {"ultrafast", "superfast", "veryfast", "faster", "medium"};

// Args: scale, preset (index into TABLE_PRESETS), crf. Tune animation, one
// thread. Each run adds a row to the table printed at the end.
void BM_Table(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.preset = TABLE_PRESETS[state.range(1)];
    options.crf = (int)state.range(2);
    options.tune = "animation";
    options.threads = 1;
    state.SetLabel(options.preset);
    const double db = encode(state, options);
    char what[80];
    snprintf(what, sizeof what, "%4d x %-4d | %-9s | %2d", VIDEO_SOURCE_W * options.scale,
             VIDEO_SOURCE_H * options.scale, options.preset.c_str(), options.crf);
    table.push_back({what, FRAMES / (double)VIDEO_FPS / last_encode_seconds, state.counters["kbit_s"] / 1000, db});
}

// x264 settings tried beside the presets' own: lookahead and macroblock-tree
// rate control (what sets veryfast apart from superfast), longer keyframe
// intervals, fewer B-frames and references than tune animation asks for.
struct VARIANT {
    const char *preset, *tune, *x264_params;
};
const VARIANT VARIANTS[] = {
    {"veryfast", "animation", ""},
    {"veryfast", "", ""},
    {"veryfast", "animation", "keyint=600"},
    {"veryfast", "animation", "bframes=3:ref=1"},
    {"superfast", "animation", "mbtree=1:rc-lookahead=10"},
    {"superfast", "", "mbtree=1:rc-lookahead=10"},
    {"faster", "animation", ""},
};

// Args: scale, variant (index into VARIANTS), crf. Adds rows to the table.
void BM_Options(benchmark::State &state)
{
    const VARIANT &v = VARIANTS[state.range(1)];
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.preset = v.preset;
    options.tune = v.tune;
    options.x264_params = v.x264_params;
    options.crf = (int)state.range(2);
    std::string label = std::string(v.preset) + (*v.tune ? " tune " : " no tune") + v.tune +
                        (*v.x264_params ? " " : "") + v.x264_params;
    state.SetLabel(label);
    const double db = encode(state, options);
    char what[160];
    snprintf(what, sizeof what, "%4d x %-4d | %s | %2d", VIDEO_SOURCE_W * options.scale,
             VIDEO_SOURCE_H * options.scale, label.c_str(), options.crf);
    table.push_back({what, FRAMES / (double)VIDEO_FPS / last_encode_seconds, state.counters["kbit_s"] / 1000, db});
}

// Args: scale, enlarged by ffmpeg's scale filter (1) or before ffmpeg (0).
// Default preset and crf.
void BM_WhereToScale(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.ffmpeg_scales = state.range(1) != 0;
    state.SetLabel(options.ffmpeg_scales ? "ffmpeg scales" : "enlarged before ffmpeg");
    encode(state, options);
}

// Args: scale. The lossless master (psnr_db 999: every byte equal).
void BM_Lossless(benchmark::State &state)
{
    VIDEO_OPTIONS options;
    options.scale = (int)state.range(0);
    options.lossless = true;
    encode(state, options);
}

// The table BM_Table filled, as Markdown.
void print_table()
{
    if (table.empty())
        return;
    printf("\n| output      | preset    | crf | x real time | Mbit/s | PSNR dB |\n"
           "|-------------|-----------|-----|-------------|--------|---------|\n");
    for (const TABLE_ROW &row : table)
        printf("| %s | %11.1f | %6.2f | %7.2f |\n", row.what.c_str(), row.x_realtime, row.mbit_s, row.psnr_db);
}

#define ENCODE_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

ENCODE_BENCH(BM_Encode)->ArgsProduct({{1, 2, 3}, {0, 1, 2}});
ENCODE_BENCH(BM_Threads)->ArgsProduct({{1, 2}, {1, 2, 3, 0}});
ENCODE_BENCH(BM_Crf)->ArgsProduct({{1, 2}, {16, 18, 20, 23}});
ENCODE_BENCH(BM_Tune)->ArgsProduct({{1, 2}, {0, 1}});
ENCODE_BENCH(BM_WhereToScale)->ArgsProduct({{2, 3}, {0, 1}});
ENCODE_BENCH(BM_Lossless)->Arg(1)->Arg(2);
ENCODE_BENCH(BM_Table)->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4}, {14, 18, 22, 26}});
ENCODE_BENCH(BM_Table)->ArgsProduct({{3}, {0, 1, 2}, {18, 22, 26}});
ENCODE_BENCH(BM_Options)->ArgsProduct({{2}, {0, 1, 2, 3, 4, 5, 6}, {15, 16, 17}});

}  // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (!prepare_frames())
        return 1;
    std::string command;
    for (const std::string &arg : ffmpeg_command(VIDEO_OPTIONS(), "SOUND.wav", "OUTPUT.mp4", "OUTPUT.mp4"))
        command += (command.empty() ? "" : " ") + arg;
    benchmark::AddCustomContext("ffmpeg", command);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print_table();
    return 0;
}
