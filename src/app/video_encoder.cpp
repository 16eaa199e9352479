#include "app/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

static volatile sig_atomic_t abort_flag = 0;

void video_request_abort() { abort_flag = 1; }
bool video_abort_requested() { return abort_flag != 0; }
void video_clear_abort() { abort_flag = 0; }

static void on_stop_signal(int) { video_request_abort(); }

void video_install_signal_handlers()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked write to ffmpeg returns EINTR
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// ---------------------------------------------------------------- pixels

void palette_lookup(const uint8_t palette[256][3], uint32_t lookup[256])
{
    for (int i = 0; i < 256; i++) {
        const uint8_t bytes[4] = {palette[i][0], palette[i][1], palette[i][2], 0};
        memcpy(&lookup[i], bytes, 4);
    }
}

size_t rgb_frame_bytes(int scale)
{
    return (size_t)VIDEO_SOURCE_W * VIDEO_SOURCE_H * 3 * scale * scale;
}

// One source row into one output row, each pixel repeated K times. Every
// pixel is stored as 4 bytes whose 4th is overwritten by the next pixel, so
// the row needs one byte of room after it.
template <int K>
static void row_to_rgb24(const uint8_t *src, const uint32_t lookup[256], uint8_t *dst)
{
    for (int x = 0; x < VIDEO_SOURCE_W; x++) {
        const uint32_t rgb0 = lookup[src[x]];
        for (int k = 0; k < K; k++) {
            memcpy(dst, &rgb0, 4);
            dst += 3;
        }
    }
}

template <int K>
static void frame_to_rgb24_scaled(const uint8_t *pixels, int pitch, const uint32_t lookup[256], uint8_t *rgb)
{
    const size_t row_bytes = (size_t)VIDEO_SOURCE_W * K * 3;
    for (int y = 0; y < VIDEO_SOURCE_H; y++) {
        uint8_t *first = rgb + (size_t)y * K * row_bytes;
        row_to_rgb24<K>(pixels + (ptrdiff_t)y * pitch, lookup, first);
        for (int k = 1; k < K; k++)
            memcpy(first + k * row_bytes, first, row_bytes);
    }
}

void frame_to_rgb24(const uint8_t *pixels, int pitch, const uint32_t lookup[256], int scale, uint8_t *rgb)
{
    switch (scale) {
    case 1: frame_to_rgb24_scaled<1>(pixels, pitch, lookup, rgb); break;
    case 2: frame_to_rgb24_scaled<2>(pixels, pitch, lookup, rgb); break;
    case 3: frame_to_rgb24_scaled<3>(pixels, pitch, lookup, rgb); break;
    default: break;
    }
}

// ---------------------------------------------------------------- files

static void set_problem(char *problem, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
static void set_problem(char *problem, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(problem, size, format, args);
    va_end(args);
}

#define ENC_PROBLEM(enc, ...) set_problem((enc)->problem, sizeof (enc)->problem, __VA_ARGS__)

// Writes all of `data`; retries after signals unless an abort was requested.
// Returns 0, or the errno of the failure (EINTR for an abort).
static int write_all(int fd, const void *data, size_t size)
{
    const uint8_t *p = (const uint8_t *)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR && !video_abort_requested())
                continue;
            return errno;
        }
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

static void put_le16(uint8_t *p, unsigned v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
static void put_le32(uint8_t *p, uint32_t v)
{
    put_le16(p, v & 0xffff);
    put_le16(p + 2, v >> 16);
}

bool write_wav_exact(int fd, const char *path, const int16_t *samples, long count, long wanted,
                     char *problem, size_t size)
{
    const long max_samples = (0xffffffffL - 36) / 2;
    if (wanted < 0 || wanted > max_samples) {
        set_problem(problem, size, "%s: %ld sound samples do not fit in a WAV file", path, wanted);
        return false;
    }
    uint8_t header[44];
    memcpy(header, "RIFF", 4);
    put_le32(header + 4, (uint32_t)(36 + wanted * 2));
    memcpy(header + 8, "WAVEfmt ", 8);
    put_le32(header + 16, 16);            // size of the format chunk
    put_le16(header + 20, 1);             // PCM
    put_le16(header + 22, 1);             // mono
    put_le32(header + 24, SAMPLE_RATE);
    put_le32(header + 28, SAMPLE_RATE * 2);  // bytes per second
    put_le16(header + 32, 2);             // bytes per sample frame
    put_le16(header + 34, 16);            // bits per sample
    memcpy(header + 36, "data", 4);
    put_le32(header + 40, (uint32_t)(wanted * 2));
    int err = write_all(fd, header, sizeof header);

    std::vector<uint8_t> chunk(65536);
    const long chunk_samples = (long)chunk.size() / 2;
    for (long done = 0; err == 0 && done < wanted;) {
        long n = wanted - done < chunk_samples ? wanted - done : chunk_samples;
        for (long i = 0; i < n; i++) {
            long at = done + i;
            put_le16(chunk.data() + 2 * i, at < count ? (uint16_t)samples[at] : 0);
        }
        err = write_all(fd, chunk.data(), (size_t)n * 2);
        done += n;
    }
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (err != 0) {
        set_problem(problem, size, "%s: cannot write the sound: %s", path,
                    err == EINTR ? "interrupted" : strerror(err));
        return false;
    }
    return true;
}

// Directory and file name of `output` ("." for a bare name).
static void split_path(const std::string &output, std::string *dir, std::string *name)
{
    size_t slash = output.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    *name = slash == std::string::npos ? output : output.substr(slash + 1);
}

// Creates a hidden file "<dir>/.<name>.part-XXXXXX<suffix>" for writing.
// Returns its path, or "" with `problem` set.
static std::string make_temp_beside(const std::string &output, const char *suffix, char *problem, size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    std::string pattern = (dir == "/" ? "" : dir) + "/." + name + ".part-XXXXXX" + suffix;
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkostemps(path.data(), (int)strlen(suffix), O_CLOEXEC);
    if (fd < 0) {
        set_problem(problem, size, "%s: cannot create a file in %s: %s", output.c_str(), dir.c_str(),
                    strerror(errno));
        return "";
    }
    close(fd);
    return path.data();
}

// Why `output` cannot be an output file, or NULL when nothing is known
// against it yet.
static const char *output_path_problem(const std::string &output, char *buf, size_t size)
{
    std::string dir, name;
    split_path(output, &dir, &name);
    struct stat st;
    if (name.empty() || name == "." || name == "..") {
        set_problem(buf, size, "%s: the output names a directory, not a file", output.c_str());
        return buf;
    }
    if (stat(dir.c_str(), &st) != 0) {
        set_problem(buf, size, "%s: cannot use the directory %s: %s", output.c_str(), dir.c_str(), strerror(errno));
        return buf;
    }
    if (!S_ISDIR(st.st_mode)) {
        set_problem(buf, size, "%s: %s is not a directory", output.c_str(), dir.c_str());
        return buf;
    }
    if (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        set_problem(buf, size, "%s: the output is a directory", output.c_str());
        return buf;
    }
    return nullptr;
}

static void remove_temp_files(VideoEncoder *enc)
{
    if (!enc->part_path.empty())
        unlink(enc->part_path.c_str());
    if (!enc->wav_path.empty())
        unlink(enc->wav_path.c_str());
    enc->part_path.clear();
    enc->wav_path.clear();
}

bool video_create(VideoEncoder *enc, const char *output, const VideoOptions &options)
{
    *enc = VideoEncoder();
    enc->options = options;
    enc->output = output ? output : "";
    if (options.scale < 1 || options.scale > VIDEO_MAX_SCALE) {
        ENC_PROBLEM(enc, "scale %d is not supported: use 1, 2 or 3", options.scale);
        return false;
    }
    if (enc->output.empty()) {
        ENC_PROBLEM(enc, "no output file named");
        return false;
    }
    if (output_path_problem(enc->output, enc->problem, sizeof enc->problem))
        return false;
    enc->part_path = make_temp_beside(enc->output, ".mp4", enc->problem, sizeof enc->problem);
    if (!enc->part_path.empty())
        enc->wav_path = make_temp_beside(enc->output, ".wav", enc->problem, sizeof enc->problem);
    if (enc->wav_path.empty()) {
        remove_temp_files(enc);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    enc->output_mode = 0666 & ~mask;
    enc->rgb.assign(rgb_frame_bytes(1) + 1, 0);
    return true;
}

// ---------------------------------------------------------------- ffmpeg

// Starts `argv[0]` (looked up on PATH when it has no '/') with the given
// standard input, output and error (-1: /dev/null), in a process group of its
// own so a Ctrl-C at the terminal reaches only the renderer, which then
// decides what becomes of the encode. Returns 0 or an errno value.
static int spawn(const std::vector<std::string> &args, int in_fd, int out_fd, int err_fd, pid_t *pid)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[3] = {in_fd, out_fd, err_fd};
    for (int target = 0; target < 3; target++) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // ignored here; ffmpeg wants its own handling
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    int err = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Waits for `pid`. Returns its wait status, or -1 on a wait error. With
// `kill_on_abort`, an abort request while waiting kills the child first.
static int wait_child(pid_t pid, bool kill_on_abort)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
        if (kill_on_abort && video_abort_requested())
            kill(pid, SIGKILL);
    }
}

// How a child ended, as words: "exit status 1", "signal 9".
static void describe_status(int status, char *buf, size_t size)
{
    if (status == -1)
        set_problem(buf, size, "lost track of it");
    else if (WIFEXITED(status))
        set_problem(buf, size, "exit status %d", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        set_problem(buf, size, "killed by signal %d", WTERMSIG(status));
    else
        set_problem(buf, size, "wait status %d", status);
}

static void describe_spawn_error(const char *ffmpeg, int err, char *problem, size_t size)
{
    if (err == ENOENT)
        set_problem(problem, size, "ffmpeg not found (tried \"%s\"%s): install ffmpeg", ffmpeg,
                    strchr(ffmpeg, '/') ? "" : " on PATH");
    else
        set_problem(problem, size, "cannot run ffmpeg \"%s\": %s", ffmpeg, strerror(err));
}

// Reads `fd` to its end. False on a read error.
static bool read_all(int fd, std::string *text)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text->append(buf, (size_t)n);
    }
}

// True when `listing` (ffmpeg -encoders) has an encoder named `name`: lines
// look like " V....D libx264   libx264 H.264 / AVC ...".
static bool lists_encoder(const std::string &listing, const char *name)
{
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        char flags[16], encoder[64];
        if (sscanf(line.c_str(), " %15s %63s", flags, encoder) == 2 && strcmp(encoder, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool ffmpeg_check(const char *ffmpeg, char *problem, size_t size)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        set_problem(problem, size, "cannot check ffmpeg: pipe: %s", strerror(errno));
        return false;
    }
    pid_t pid;
    int err = spawn({ffmpeg, "-hide_banner", "-encoders"}, -1, out[1], -1, &pid);
    close(out[1]);
    if (err != 0) {
        close(out[0]);
        describe_spawn_error(ffmpeg, err, problem, size);
        return false;
    }
    std::string listing;
    bool read_ok = read_all(out[0], &listing);
    int read_errno = errno;
    close(out[0]);
    int status = wait_child(pid, false);
    if (!read_ok) {
        set_problem(problem, size, "cannot read the encoder list of ffmpeg \"%s\": %s", ffmpeg, strerror(read_errno));
        return false;
    }
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        char how[64];
        describe_status(status, how, sizeof how);
        set_problem(problem, size, "ffmpeg \"%s\" failed to list its encoders (%s)", ffmpeg, how);
        return false;
    }
    const char *missing = !lists_encoder(listing, "libx264") ? "H.264 encoder (libx264)"
                          : !lists_encoder(listing, "aac")   ? "AAC encoder (aac)"
                                                             : nullptr;
    if (missing) {
        set_problem(problem, size, "ffmpeg \"%s\" has no %s: install an ffmpeg built with it", ffmpeg, missing);
        return false;
    }
    return true;
}

// The last non-empty line ffmpeg wrote to its standard error, or "".
static std::string last_log_line(int log_fd)
{
    off_t end = log_fd >= 0 ? lseek(log_fd, 0, SEEK_END) : -1;
    if (end <= 0)
        return "";
    off_t from = end > 2048 ? end - 2048 : 0;
    char buf[2049];
    ssize_t n = pread(log_fd, buf, (size_t)(end - from), from);
    if (n <= 0)
        return "";
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' '))
        n--;
    buf[n] = '\0';
    const char *line = strrchr(buf, '\n');
    return line ? line + 1 : buf;
}

// ffmpeg reads "file:" names as plain paths: no protocol prefix ("a:b.mp4")
// or leading '-' in a user's path can be taken for anything else.
static std::string file_url(const std::string &path) { return "file:" + path; }

// The frames go to ffmpeg at 640x480 and its scale filter enlarges them
// (nearest neighbour) while it converts to YUV: measured on this 2-core
// machine, that costs ffmpeg 25-40% less CPU per frame than reading frames
// enlarged by the palette conversion, and the pipe carries K*K times less.
static std::string video_filter(int scale)
{
    char size[48] = "";
    if (scale > 1)
        snprintf(size, sizeof size, "%d:%d:flags=neighbor:", VIDEO_SOURCE_W * scale, VIDEO_SOURCE_H * scale);
    // BT.709 colours, converted and labelled alike, so players of every size
    // show the palette's colours.
    return std::string("scale=") + size + "out_color_matrix=bt709:out_range=tv";
}

static std::vector<std::string> ffmpeg_arguments(const VideoEncoder *enc)
{
    const VideoOptions &o = enc->options;
    char size[32];
    snprintf(size, sizeof size, "%dx%d", VIDEO_SOURCE_W, VIDEO_SOURCE_H);
    std::vector<std::string> args = {
        o.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", std::to_string(VIDEO_FPS), "-i", "-",
        "-f", "wav", "-i", file_url(enc->wav_path),
        "-map", "0:v:0", "-map", "1:a:0",
        "-c:v", "libx264", "-preset", o.preset, "-crf", std::to_string(o.crf),
        "-vf", video_filter(o.scale), "-pix_fmt", "yuv420p",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    if (!o.tune.empty())
        args.insert(args.end(), {"-tune", o.tune});
    if (o.threads > 0)
        args.insert(args.end(), {"-threads", std::to_string(o.threads)});
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k", "-ar", std::to_string(SAMPLE_RATE),
                             "-movflags", "+faststart", "-f", "mp4", file_url(enc->part_path)});
    return args;
}

// Stops ffmpeg and removes the temporary files, keeping enc->problem.
static bool fail_and_discard(VideoEncoder *enc)
{
    video_discard(enc);
    return false;
}

// Writes the sound file ffmpeg reads: frames_total * 735 samples.
static bool write_sound_file(VideoEncoder *enc, const int16_t *samples, long count)
{
    int wav_fd = open(enc->wav_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (wav_fd < 0) {
        ENC_PROBLEM(enc, "%s: cannot open: %s", enc->wav_path.c_str(), strerror(errno));
        return false;
    }
    bool ok = write_wav_exact(wav_fd, enc->wav_path.c_str(), samples, samples ? count : 0,
                              enc->frames_total * SOUND_SAMPLES_PER_FRAME, enc->problem, sizeof enc->problem);
    if (close(wav_fd) != 0 && ok) {
        ENC_PROBLEM(enc, "%s: cannot write the sound: %s", enc->wav_path.c_str(), strerror(errno));
        ok = false;
    }
    return ok;
}

// Starts ffmpeg with the frame pipe on its standard input and its messages
// kept in memory.
static bool launch_ffmpeg(VideoEncoder *enc)
{
    // A write to an ffmpeg that has died must fail with EPIPE, not end the
    // renderer before it can clean up.
    struct sigaction pipe_action;
    if (sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && pipe_action.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);

    enc->log_fd = memfd_create("ffmpeg-log", MFD_CLOEXEC);
    int frames[2];
    if (enc->log_fd < 0 || pipe2(frames, O_CLOEXEC) != 0) {
        ENC_PROBLEM(enc, "cannot start ffmpeg: %s", strerror(errno));
        return false;
    }
    // A bigger pipe means fewer trips between the renderer and ffmpeg per
    // frame; refused sizes just leave the default.
    fcntl(frames[1], F_SETPIPE_SZ, 1 << 20);
    int err = spawn(ffmpeg_arguments(enc), frames[0], -1, enc->log_fd, &enc->ffmpeg_pid);
    close(frames[0]);
    enc->frames_fd = frames[1];
    if (err != 0) {
        enc->ffmpeg_pid = -1;
        describe_spawn_error(enc->options.ffmpeg.c_str(), err, enc->problem, sizeof enc->problem);
        return false;
    }
    return true;
}

bool video_start(VideoEncoder *enc, const int16_t *samples, long count, long frames_total)
{
    if (enc->wav_path.empty() || enc->ffmpeg_pid > 0) {
        ENC_PROBLEM(enc, "%s: the encoder is not ready to start", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (frames_total < 1 || frames_total > 0x7fffffffL / SOUND_SAMPLES_PER_FRAME) {
        ENC_PROBLEM(enc, "%s: cannot encode %ld frames", enc->output.c_str(), frames_total);
        return fail_and_discard(enc);
    }
    if (video_abort_requested()) {
        ENC_PROBLEM(enc, "%s: interrupted", enc->output.c_str());
        return fail_and_discard(enc);
    }
    enc->frames_total = frames_total;
    if (!write_sound_file(enc, samples, count) || !launch_ffmpeg(enc))
        return fail_and_discard(enc);
    return true;
}

// Reaps a failed ffmpeg and explains the failure with its last message.
static bool fail_with_ffmpeg(VideoEncoder *enc, const char *what)
{
    int status = wait_child(enc->ffmpeg_pid, true);
    enc->ffmpeg_pid = -1;
    char how[64];
    describe_status(status, how, sizeof how);
    std::string said = last_log_line(enc->log_fd);
    ENC_PROBLEM(enc, "%s: %s: ffmpeg ended (%s)%s%s", enc->output.c_str(), what, how, said.empty() ? "" : ": ",
                said.c_str());
    return fail_and_discard(enc);
}

bool video_write_frame(VideoEncoder *enc, const uint8_t *pixels, int pitch, const uint8_t palette[256][3])
{
    if (video_abort_requested()) {
        ENC_PROBLEM(enc, "%s: interrupted", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (enc->frames_fd < 0 || !pixels || !palette || pitch < VIDEO_SOURCE_W) {
        ENC_PROBLEM(enc, "%s: no frame to write or the encoder is not running", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (enc->frames_written >= enc->frames_total) {
        ENC_PROBLEM(enc, "%s: more than the %ld frames announced", enc->output.c_str(), enc->frames_total);
        return fail_and_discard(enc);
    }
    if (!enc->lookup_ready || memcmp(enc->palette, palette, sizeof enc->palette) != 0) {
        memcpy(enc->palette, palette, sizeof enc->palette);
        palette_lookup(enc->palette, enc->lookup);
        enc->lookup_ready = true;
    }
    frame_to_rgb24(pixels, pitch, enc->lookup, 1, enc->rgb.data());
    int err = write_all(enc->frames_fd, enc->rgb.data(), rgb_frame_bytes(1));
    if (err == EINTR) {
        ENC_PROBLEM(enc, "%s: interrupted", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (err == EPIPE)
        return fail_with_ffmpeg(enc, "ffmpeg stopped reading frames");
    if (err != 0) {
        ENC_PROBLEM(enc, "%s: cannot hand a frame to ffmpeg: %s", enc->output.c_str(), strerror(err));
        return fail_and_discard(enc);
    }
    enc->frames_written++;
    return true;
}

// Makes the finished file readable like any new file and durable before it
// takes the output's name.
static bool settle_part_file(VideoEncoder *enc)
{
    int fd = open(enc->part_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 0) {
        ENC_PROBLEM(enc, "%s: ffmpeg ended well but wrote no video", enc->output.c_str());
        close(fd);
        return false;
    }
    if (fd < 0 || fchmod(fd, enc->output_mode) != 0 || fsync(fd) != 0) {
        ENC_PROBLEM(enc, "%s: cannot finish %s: %s", enc->output.c_str(), enc->part_path.c_str(), strerror(errno));
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    return true;
}

bool video_finish(VideoEncoder *enc)
{
    if (enc->ffmpeg_pid <= 0) {
        ENC_PROBLEM(enc, "%s: the encoder is not running", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (enc->frames_written != enc->frames_total) {
        ENC_PROBLEM(enc, "%s: only %ld of the %ld frames announced were written", enc->output.c_str(),
                    enc->frames_written, enc->frames_total);
        return fail_and_discard(enc);
    }
    close(enc->frames_fd);  // end of input: ffmpeg finishes the file
    enc->frames_fd = -1;
    int status = wait_child(enc->ffmpeg_pid, true);
    enc->ffmpeg_pid = -1;  // reaped (or beyond reach): never signal that id again
    if (video_abort_requested()) {
        ENC_PROBLEM(enc, "%s: interrupted", enc->output.c_str());
        return fail_and_discard(enc);
    }
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        char how[64];
        describe_status(status, how, sizeof how);
        std::string said = last_log_line(enc->log_fd);
        ENC_PROBLEM(enc, "%s: ffmpeg failed (%s)%s%s", enc->output.c_str(), how, said.empty() ? "" : ": ",
                    said.c_str());
        return fail_and_discard(enc);
    }
    if (!settle_part_file(enc))
        return fail_and_discard(enc);
    if (rename(enc->part_path.c_str(), enc->output.c_str()) != 0) {
        ENC_PROBLEM(enc, "%s: cannot rename %s to it: %s", enc->output.c_str(), enc->part_path.c_str(),
                    strerror(errno));
        return fail_and_discard(enc);
    }
    enc->part_path.clear();
    video_discard(enc);  // the sound file and the log
    return true;
}

void video_discard(VideoEncoder *enc)
{
    if (enc->frames_fd >= 0)
        close(enc->frames_fd);
    enc->frames_fd = -1;
    if (enc->ffmpeg_pid > 0) {
        kill(enc->ffmpeg_pid, SIGKILL);
        wait_child(enc->ffmpeg_pid, false);
    }
    enc->ffmpeg_pid = -1;
    if (enc->log_fd >= 0)
        close(enc->log_fd);
    enc->log_fd = -1;
    remove_temp_files(enc);
}
