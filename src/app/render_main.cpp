// sivrel-render: draws the scene of a module frame by frame, without a window,
// and encodes it with the module's sound into an MP4 through ffmpeg; or does
// so for every module of a folder. Every frame is exact and in step with the
// sound: the row clock is set from where each row starts in the sound.
#include <allegro.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "playback/offline_player.h"
#include "playback/song_session.h"
#include "render/folder.h"
#include "render/progress.h"
#include "render/render.h"
#include "render/stop_signals.h"
#include "scene/datafile.h"
#include "video/ffmpeg_check.h"
#include "video/output_file.h"
#include "video/video_encoder.h"

static const double LONGEST_SECONDS = 20 * 60;  // default length cap, and the most --seconds takes

struct RENDER_REQUEST {
    const char *input_path;   // a module, or a folder of them
    const char *output_path;  // the video, or the folder for the videos
    double seconds;           // 0: the song once through
    VIDEO_OPTIONS video;
    bool crf_given;  // --crf was there: --lossless cannot be
    bool force;      // a folder's run renders modules whose video exists too
    bool sharded;    // --shard was given: only for a folder
    FOLDER_SHARD shard;
    PARTS_CHOICE parts;  // --parts: what a four-channel MOD shows
};

// What this run was asked for, and how it was started; read by each module's render.
static RENDER_REQUEST request;
static const char *program_path;

static void print_usage(FILE *to)
{
    fprintf(to,
            "Usage: sivrel-render [options] MODULE OUTPUT\n"
            "  or:  sivrel-render [options] DIR OUTDIR\n"
            "Renders the scene of a tracker module with its sound to an MP4\n"
            "(H.264 and stereo AAC, 60 frames per second, 640 x 480 times K; Matroska\n"
            "when OUTPUT ends in .mkv). Given a folder, renders every module file in it,\n"
            "in name order, to OUTDIR/NAME.mp4 (.mkv with --lossless): NAME is the file\n"
            "name less a .mod, .xm, .it or .s3m ending, or all of it where two modules\n"
            "would share one. Files ending in .mp4 or .mkv are videos, not modules.\n"
            "\n"
            "Options:\n"
            "  --seconds N  length of the video (default: the song once through, at\n"
            "               most 20 minutes; N at most 1200)\n"
            "  --scale K    1, 2 or 3: each pixel of the scene becomes K x K (default %d)\n"
            "  --crf N      x264 quality, 0 to 51: lower is better and bigger (default %d)\n"
            "  --lossless   a master for video editors: every pixel as drawn (H.264 RGB)\n"
            "               and FLAC sound; OUTPUT must end in .mkv\n"
            "  --force      in a folder, render modules whose video exists too\n"
            "  --shard K/N  in a folder, render only shard K of N (1 <= K <= N): the\n"
            "               modules whose name's hash modulo N is K - 1, so that N runs,\n"
            "               on as many machines, share the folder\n"
            "  --parts P    what a four-channel MOD shows: table (the default), its fixed\n"
            "               table, or sound, its parts chosen note by note as for every\n"
            "               other module\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n"
            "\n"
            "Files:\n"
            "  sivrel2.dat  the pictures and the palette: beside the program, or else in\n"
            "               ../share/sivrel/ from the program's folder (where the\n"
            "               package installs it)\n"
            "  ffmpeg       the encoder, found on PATH\n"
            "\n"
            "Exit status:\n"
            "  0        rendered (in a folder: every module rendered or skipped)\n"
            "  1        refused or failed (in a folder: any module)\n"
            "  2        wrong arguments\n"
            "  128+N    stopped by signal N (130 for Ctrl-C, 143 for SIGTERM); no partial\n"
            "           video is left, and a folder's run goes on when started again\n"
            "\n"
            "Examples:\n"
            "  sivrel-render song.xm song.mp4              the song once through\n"
            "  sivrel-render --seconds 30 song.mod a.mp4   its first 30 seconds\n"
            "  sivrel-render modules/ videos/              every module of a folder; run\n"
            "                                              again, it skips what is done\n"
            "  sivrel-render --shard 2/4 mods/ videos/     the second of four shards, one\n"
            "                                              per machine, over a shared folder\n"
            "  sivrel-render --lossless song.it a.mkv      a master for video editors\n",
            VIDEO_OPTIONS().scale, VIDEO_OPTIONS().crf);
}

// A number in [low, high] with nothing after it; false otherwise.
static bool parse_number(const char *text, double low, double high, double *value)
{
    char *end = NULL;
    errno = 0;
    double v = strtod(text, &end);
    if (errno || end == text || *end || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

// A whole number in [low, high] from argv[*i + 1], taken (and *i moved on)
// when the option at argv[*i] is `name`; false otherwise.
static bool take_whole_number(int argc, char **argv, int *i, const char *name, double low, double high,
                              int *value)
{
    double v = 0;
    if (strcmp(argv[*i], name) != 0 || *i + 1 >= argc || !parse_number(argv[*i + 1], low, high, &v) ||
        v != (int)v)
        return false;
    *value = (int)v;
    ++*i;
    return true;
}

// Takes the option at argv[*i] (and its value, moving *i on) into `request`.
// False for an option that is wrong there: unknown, a bad value, or --crf
// and --lossless together.
static bool take_option(int argc, char **argv, int *i, RENDER_REQUEST *request)
{
    const char *arg = argv[*i];
    VIDEO_OPTIONS *video = &request->video;
    if (!strcmp(arg, "--seconds") && *i + 1 < argc &&
        parse_number(argv[*i + 1], 0.001, LONGEST_SECONDS, &request->seconds)) {
        ++*i;
        return true;
    }
    if (take_whole_number(argc, argv, i, "--scale", 1, VIDEO_MAX_SCALE, &video->scale))
        return true;
    if (!video->lossless && take_whole_number(argc, argv, i, "--crf", 0, 51, &video->crf)) {
        request->crf_given = true;
        return true;
    }
    if (!strcmp(arg, "--lossless") && !request->crf_given) {
        video->lossless = true;
        return true;
    }
    if (!strcmp(arg, "--force")) {
        request->force = true;
        return true;
    }
    if (!strcmp(arg, "--parts") && *i + 1 < argc && parse_parts_choice(argv[*i + 1], &request->parts)) {
        ++*i;
        return true;
    }
    return false;
}

// Takes "--shard K/N" at argv[*i] into `request`. Returns -1 when the option
// is another, 1 when taken (*i moved on), 2 after saying what is wrong.
static int take_shard(int argc, char **argv, int *i, RENDER_REQUEST *request)
{
    if (strcmp(argv[*i], "--shard") != 0)
        return -1;
    const char *given = *i + 1 < argc ? argv[*i + 1] : NULL;
    if (!given || !folder_parse_shard(given, &request->shard)) {
        fprintf(stderr, "sivrel-render: --shard takes K/N, whole numbers with 1 <= K <= N such as 2/3, "
                        "not %s%s%s\n",
                given ? "\"" : "", given ? given : "nothing", given ? "\"" : "");
        return 2;
    }
    request->sharded = true;
    ++*i;
    return 1;
}

// Fills `request` from the command line. Returns -1 to go on, else the exit
// status (0 after --help, 2 after printing the usage for wrong arguments).
static int parse_arguments(int argc, char **argv, RENDER_REQUEST *request)
{
    *request = RENDER_REQUEST{NULL, NULL, 0, VIDEO_OPTIONS(), false, false, false, FOLDER_SHARD(), PARTS_TABLE};
    std::vector<const char *> paths;
    bool options_done = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (options_done || arg[0] != '-' || !strcmp(arg, "-")) {
            paths.push_back(arg);
        } else if (!strcmp(arg, "--")) {
            options_done = true;
        } else if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            print_usage(stdout);
            return 0;
        } else if (!strcmp(arg, "--version")) {
            print_version(stdout, "sivrel-render");
            return 0;
        } else if (int shard = take_shard(argc, argv, &i, request); shard >= 0) {
            if (shard == 2) {
                print_usage(stderr);
                return 2;
            }
        } else if (!take_option(argc, argv, &i, request)) {
            if (!strcmp(arg, "--parts"))
                fprintf(stderr, "sivrel-render: --parts takes table or sound, not %s\n",
                        i + 1 < argc ? argv[i + 1] : "nothing");
            else
                fprintf(stderr, "sivrel-render: wrong argument %s\n", arg);
            print_usage(stderr);
            return 2;
        }
    }
    if (paths.size() != 2) {
        print_usage(stderr);
        return 2;
    }
    request->input_path = paths[0];
    request->output_path = paths[1];
    return -1;
}

static double monotonic_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// Starts timing; looks whether standard error is a terminal.
static void progress_begin(PROGRESS *p)
{
    *p = PROGRESS();
    p->terminal = isatty(2) == 1;
    p->started = monotonic_seconds();
}

// Prints a progress line on standard error when one is due.
static void progress_update(PROGRESS *p, long frames_done, long frames_total)
{
    double now = monotonic_seconds();
    if (!progress_due(p, frames_done, frames_total, now))
        return;
    char line[160];
    progress_format(line, sizeof line, frames_done, frames_total, now - p->started);
    if (p->terminal) {
        fprintf(stderr, "\r%s%-60s", p->label, line);  // padded: a shorter line covers a longer one
        p->last_shown = now;
    } else {
        fprintf(stderr, "%s%s\n", p->label, line);
        p->tenths_shown = progress_tenths(frames_done, frames_total);
    }
    fflush(stderr);
}

// Ends the in-place line on a terminal with a newline.
static void progress_end(const PROGRESS *p)
{
    if (p->terminal && p->last_shown > -1e9)
        fputc('\n', stderr);
}

// Prints one line of the renderer's on standard error, a name in it that
// holds control characters escaped so that it stays one line. Returns the
// exit status.
static int fail(const char *reason)
{
    fprintf(stderr, "sivrel-render: %s\n", folder_shown_name(reason).c_str());
    return 1;
}

// Draws and hands over every frame, then finishes the video.
static bool render_video(VIDEO_ENCODER *encoder, CLOCKED_SONG *song, const std::vector<FRAME_CUE> &cues,
                         const char *label, char *reason, size_t size)
{
    uint8_t palette[256][3];
    render_screen_palette(palette);
    BITMAP *page = create_bitmap(VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    if (!page) {
        snprintf(reason, size, "out of memory for a frame");
        return false;
    }
    SCENE_STATE scene = {};
    PROGRESS progress;
    progress_begin(&progress);
    progress.label = label;
    long frames = (long)cues.size();
    bool ok = true;
    for (long k = 0; k < frames && ok; k++) {
        render_draw_frame(page, &scene, song, cues[k]);
        int pitch = (int)(page->line[1] - page->line[0]);
        ok = video_write_frame(encoder, page->line[0], pitch, palette, reason, size);
        progress_update(&progress, k + 1, frames);
    }
    progress_end(&progress);
    destroy_bitmap(page);
    return ok && video_finish(encoder, reason, size);
}

// The sound pass, then the frames of `song` into `encoder`, which writes `output`.
static bool render_to(OFFLINE_PLAYER *player, CLOCKED_SONG *song, VIDEO_ENCODER *encoder, const char *output,
                      long frames, const char *label, char *reason, size_t size)
{
    std::vector<int16_t> sound;
    std::vector<FRAME_CUE> cues;
    bool sounded = render_sound_pass(player, frames, &sound, &cues, &render_stop_signal);
    offline_player_close(player);
    if (!sounded) {
        snprintf(reason, size, "%s: interrupted", output);
        return false;
    }
    if (!video_start(encoder, sound.data(), (long)sound.size() / VIDEO_SOUND_CHANNELS, frames, reason, size))
        return false;
    std::vector<int16_t>().swap(sound);
    return render_video(encoder, song, cues, label, reason, size);
}

// Frames of the video: `seconds` long, or the song once through when 0.
static long frame_count(const OFFLINE_PLAYER *player, double seconds)
{
    if (seconds <= 0) {
        seconds = offline_player_song_seconds(player);
        if (seconds <= 0 || seconds > LONGEST_SECONDS)
            seconds = LONGEST_SECONDS;
    }
    long frames = (long)(seconds * VIDEO_FPS + 0.5);
    return frames < 1 ? 1 : frames;
}

// Renders `module` to `output` as the request says; `label` goes before each
// progress line. False with `reason` set when the module is refused or the
// render fails.
static bool render_module(const char *module, const char *output, const char *label, char *reason,
                          size_t size)
{
    if (!output_file_is_not(output, module, reason, size) || !output_file_name_fits(output, module, reason, size))
        return false;
    char datafile[4096];
    if (!datafile_find(datafile, sizeof datafile, program_path, reason, size) ||
        !render_load_pictures(datafile, reason, size))
        return false;
    SONG_SESSION *session = song_session_open(module, request.parts, reason, size);
    if (!session)
        return false;
    OFFLINE_PLAYER player = {};
    if (!offline_player_open_bytes(&player, session->module, session->bytes, module, reason, size)) {
        song_session_close(session);
        return false;
    }
    long frames = frame_count(&player, request.seconds);
    VIDEO_OPTIONS options = request.video;
    options.stop = &render_stop_signal;
    VIDEO_ENCODER *encoder = video_create(output, options, reason, size);
    if (!encoder) {
        offline_player_close(&player);
        song_session_close(session);
        return false;
    }
    bool ok = render_to(&player, &session->clocked, encoder, output, frames, label, reason, size);  // closes player
    video_close(encoder);
    song_session_close(session);
    return ok;
}

// One module of a folder, in a process of its own.
static bool render_job(const FOLDER_JOB &job, int number, int total, char *reason, size_t size)
{
    char label[32];
    snprintf(label, sizeof label, "[%d/%d] ", number, total);
    return render_module(job.module_path.c_str(), job.output_path.c_str(), label, reason, size);
}

static bool is_folder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Every module of the folder `request.input_path` (of the shard asked for)
// into `request.output_path` (made when missing). Returns the exit status: 0
// when each was rendered or skipped, 1 when any was refused or failed,
// 128 + the signal when a stop signal cut the run short.
static int render_folder()
{
    char reason[1200];
    // Runs on other machines may make the shared folder at the same moment.
    if (mkdir(request.output_path, 0777) != 0 && !(errno == EEXIST && is_folder(request.output_path))) {
        snprintf(reason, sizeof reason, "cannot make folder %s: %s", request.output_path, strerror(errno));
        return fail(reason);
    }
    std::vector<FOLDER_JOB> jobs;
    const char *extension = request.video.lossless ? ".mkv" : ".mp4";
    if (!folder_jobs(request.input_path, request.output_path, extension, request.shard, &jobs, reason,
                     sizeof reason))
        return fail(reason);
    FOLDER_SUMMARY summary = folder_render(jobs, request.force, render_job, stdout, &render_stop_signal);
    if (summary.interrupted)
        return render_signal_status(summary.interrupted);
    return summary.failed == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    program_path = argv[0];
    int status = parse_arguments(argc, argv, &request);
    if (status >= 0)
        return status;
    if (request.sharded && !is_folder(request.input_path)) {
        fprintf(stderr, "sivrel-render: --shard shares out the modules of a folder; %s is none\n",
                request.input_path);
        print_usage(stderr);
        return 2;
    }
    char reason[1200];
    if (!ffmpeg_check("ffmpeg", reason, sizeof reason))
        return fail(reason);
    render_catch_stop_signals();
    if (is_folder(request.input_path))
        return render_folder();
    if (!render_module(request.input_path, request.output_path, "", reason, sizeof reason)) {
        fail(reason);
        return render_stop_signal ? render_signal_status(render_stop_signal) : 1;
    }
    return 0;
}
