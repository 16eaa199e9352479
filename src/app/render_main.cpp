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

#include "app/render_command_line.h"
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

// What this run was asked for, and how it was started; read by each module's render.
static RENDER_REQUEST request;
static const char *program_path;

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
        if (seconds <= 0 || seconds > RENDER_LONGEST_SECONDS)
            seconds = RENDER_LONGEST_SECONDS;
    }
    long frames = (long)(seconds * VIDEO_FPS + 0.5);
    return frames < 1 ? 1 : frames;
}

// Renders `module` to `output` as the request says; `label` goes before each
// progress line. False with `reason` set when the module is refused or the
// render fails, `*refused` set when the file is not a module it can show.
static bool render_module(const char *module, const char *output, const char *label, bool *refused,
                          char *reason, size_t size)
{
    *refused = false;
    if (!output_file_is_not(output, module, reason, size) || !output_file_name_fits(output, module, reason, size))
        return false;
    char datafile[4096];
    if (!datafile_find(datafile, sizeof datafile, program_path, reason, size) ||
        !render_load_pictures(datafile, reason, size))
        return false;
    SONG_SESSION *session = song_session_open(module, request.parts, reason, size);
    if (!session)
        return !(*refused = true);
    OFFLINE_PLAYER player = {};
    if (!offline_player_open_bytes(&player, session->module, session->bytes, module, reason, size)) {
        song_session_close(session);
        return !(*refused = true);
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
static FOLDER_OUTCOME render_job(const FOLDER_JOB &job, int number, int total, char *reason, size_t size)
{
    char label[32];
    snprintf(label, sizeof label, "[%d/%d] ", number, total);
    bool refused = false;
    if (render_module(job.module_path.c_str(), job.output_path.c_str(), label, &refused, reason, size))
        return FOLDER_RENDERED;
    return refused ? FOLDER_REFUSED : FOLDER_FAILED;
}

static bool is_folder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes what killed runs left in the folder `dir` (output_file_sweep) and
// says so on standard error when there was any.
static void sweep_folder(const char *dir)
{
    int removed = output_file_sweep(dir);
    if (removed > 0)
        fprintf(stderr, "sivrel-render: removed %d temporary file%s that a stopped run left in %s\n", removed,
                removed == 1 ? "" : "s", folder_shown_name(dir).c_str());
}

// Every module of the folder `request.input_path` (of the shard asked for)
// into `request.output_path` (made when missing). Returns the exit status: 0
// when each was rendered, skipped or refused as no module it can show, 1
// when any failed or the output folder cannot be written, 128 + the signal
// when a stop signal cut the run short.
static int render_folder()
{
    char reason[1200];
    // Runs on other machines may make the shared folder at the same moment.
    if (mkdir(request.output_path, 0777) != 0 && !(errno == EEXIST && is_folder(request.output_path))) {
        snprintf(reason, sizeof reason, "cannot make folder %s: %s", request.output_path, strerror(errno));
        return fail(reason);
    }
    // Once for the folder, not once per module.
    if (!output_file_folder_takes_files(request.output_path, reason, sizeof reason))
        return fail(reason);
    sweep_folder(request.output_path);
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

// The folder a single video goes in.
static std::string output_folder(const char *output)
{
    const char *slash = strrchr(output, '/');
    return !slash ? "." : slash == output ? "/" : std::string(output, slash);
}

// The module `request.input_path` into the video `request.output_path`.
// Returns the exit status: 0 when rendered, skipped (the video is there, no
// --force) or refused as no module it can show; 1 when it failed; 128 + the
// signal when a stop signal cut it short.
static int render_one(char *reason, size_t size)
{
    const char *output = request.output_path;
    struct stat st;
    if (!request.force && stat(output, &st) == 0 && !S_ISDIR(st.st_mode) &&
        output_file_is_not(output, request.input_path, reason, size)) {
        fprintf(stderr, "sivrel-render: skipped, %s exists (--force renders it again)\n",
                folder_shown_name(output).c_str());
        return 0;
    }
    sweep_folder(output_folder(output).c_str());
    bool refused = false;
    if (render_module(request.input_path, output, "", &refused, reason, size))
        return 0;
    if (render_stop_signal) {
        fail(reason);
        return render_signal_status(render_stop_signal);
    }
    if (!refused)
        return fail(reason);
    fprintf(stderr, "sivrel-render: refused: %s\n", folder_shown_name(reason).c_str());
    return 0;
}

int main(int argc, char **argv)
{
    program_path = argv[0];
    int status = parse_render_arguments(argc, argv, &request);
    if (status >= 0)
        return status;
    if (request.sharded && !is_folder(request.input_path)) {
        fprintf(stderr, "sivrel-render: --shard shares out the modules of a folder; %s is none\n",
                request.input_path);
        print_render_usage(stderr);
        return 2;
    }
    char reason[1200];
    if (!ffmpeg_check("ffmpeg", reason, sizeof reason))
        return fail(reason);
    render_catch_stop_signals();
    if (is_folder(request.input_path))
        return render_folder();
    return render_one(reason, sizeof reason);
}
