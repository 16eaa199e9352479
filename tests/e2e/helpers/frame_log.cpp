// Preloaded into sivrel (LD_PRELOAD) to record, frame by frame, where the
// picture is and where the player is, and optionally to hold the main thread
// once so the row clock runs on alone.
//
// It wraps six calls of the program's shared libraries and forwards each to
// the real one (dlsym RTLD_NEXT):
//   dumb_it_sr_get_current_order, dumb_it_sr_get_current_row,
//   openmpt_module_get_current_order, openmpt_module_get_current_row - the
//       player's position (DUMB's or libopenmpt's), kept as last reported;
//   textout_centre_ex - the text starting with "pos:" is the frame's position line;
//   _xwin_update_screen - Allegro's X driver sending part of the screen to
//       the server, and blit - onto Allegro's screen: the end of a frame, one
//       line written to the log (the program ends each frame with one of the
//       two: the first on an X screen, the second elsewhere).
//
// Environment:
//   FRAME_LOG=PATH            the log, one line per frame:
//                             "SECONDS ORDER ROW POSITION-LINE"
//                             SECONDS: CLOCK_MONOTONIC (the clock of Python's
//                             time.monotonic), ORDER ROW: the player's last
//                             report (-1 before the first), POSITION-LINE: the
//                             frame's "pos:..." text ("-" when none was drawn).
//   FRAME_LOG_STALL_AT=T      with both set, the first frame that ends T or
//   FRAME_LOG_STALL_FOR=N     more seconds after the library was loaded is
//                             held N seconds inside its blit onto the
//                             screen, before the picture is put there.
// A problem (log not writable, a bad number, a call not found) is reported
// once on stderr, prefixed "frame_log:"; the program itself goes on.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

struct BITMAP;
struct FONT;
struct DUMB_IT_SIGRENDERER;
struct openmpt_module;

namespace {

const size_t POSITION_LINE_MAX = 128;

struct FrameLog {
    bool started;               // the first frame has read the environment
    FILE *out;                  // NULL when FRAME_LOG is unset or unusable
    double loaded_at;           // CLOCK_MONOTONIC seconds at load
    double stall_at;            // seconds after load; < 0: no stall
    double stall_for;           // seconds
    bool stalled;               // the stall has happened
    int order, row;             // player's last report
    char position_line[POSITION_LINE_MAX];
};

FrameLog state = {false, nullptr, 0.0, -1.0, 0.0, false, -1, -1, "-"};

double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A non-negative number from the environment; -1 when unset, -2 when malformed.
double seconds_from_env(const char *name)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return -1.0;
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (errno != 0 || *end != '\0' || value < 0) {
        fprintf(stderr, "frame_log: %s=\"%s\" is not a number of seconds; no stall\n", name, text);
        return -2.0;
    }
    return value;
}

void open_log()
{
    const char *path = getenv("FRAME_LOG");
    if (!path || !*path)
        return;
    state.out = fopen(path, "w");
    if (!state.out)
        fprintf(stderr, "frame_log: cannot write %s: %s\n", path, strerror(errno));
}

void read_stall()
{
    double at = seconds_from_env("FRAME_LOG_STALL_AT");
    double span = seconds_from_env("FRAME_LOG_STALL_FOR");
    if (at == -2.0 || span == -2.0)
        return;  // already reported
    if (at >= 0 && span >= 0) {
        state.stall_at = at;
        state.stall_for = span;
    } else if (at >= 0 || span >= 0) {
        fprintf(stderr, "frame_log: FRAME_LOG_STALL_AT and FRAME_LOG_STALL_FOR go together; no stall\n");
    }
}

__attribute__((constructor)) void on_load()
{
    state.loaded_at = now_seconds();
}

// Read at the first frame, not at load: other programs started with the same
// environment (xdotool, a shell) must neither truncate the log nor complain.
void start_at_first_frame()
{
    state.started = true;
    open_log();
    read_stall();
}

__attribute__((destructor)) void on_unload()
{
    if (state.out && fclose(state.out) != 0)
        fprintf(stderr, "frame_log: cannot finish the log: %s\n", strerror(errno));
    state.out = nullptr;
}

// The next definition of `name` after this library; NULL, reported on stderr,
// when there is none. Each wrapper asks once.
void *real_function(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f)
        fprintf(stderr, "frame_log: %s not found in the program's libraries\n", name);
    return f;
}

// Sleeps the whole span, resuming after signals.
void sleep_for(double seconds)
{
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    long long ns = until.tv_nsec + (long long)(seconds * 1e9);
    until.tv_sec += ns / 1000000000;
    until.tv_nsec = ns % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void stall_if_due(double now)
{
    if (state.stalled || state.stall_at < 0 || now - state.loaded_at < state.stall_at)
        return;
    state.stalled = true;
    sleep_for(state.stall_for);
}

void write_frame(double now)
{
    if (!state.out)
        return;
    // Flushed every frame so a run that is killed still leaves its log.
    if (fprintf(state.out, "%.6f %d %d %s\n", now, state.order, state.row, state.position_line) < 0 ||
        fflush(state.out) != 0) {
        fprintf(stderr, "frame_log: cannot write the log: %s\n", strerror(errno));
        fclose(state.out);
        state.out = nullptr;
    }
    strcpy(state.position_line, "-");
}

// A frame is about to go on the screen: the log starts at the first, and the
// stall asked for happens now when due.
void frame_starts_showing()
{
    if (!state.started)
        start_at_first_frame();
    stall_if_due(now_seconds());
}

}  // namespace

extern "C" {

// Forwards to DUMB; returns its answer (-1 when DUMB's function is missing).
int dumb_it_sr_get_current_order(DUMB_IT_SIGRENDERER *sr)
{
    static auto real = (int (*)(DUMB_IT_SIGRENDERER *))real_function("dumb_it_sr_get_current_order");
    state.order = real ? real(sr) : -1;
    return state.order;
}

// Forwards to DUMB; returns its answer (-1 when DUMB's function is missing).
int dumb_it_sr_get_current_row(DUMB_IT_SIGRENDERER *sr)
{
    static auto real = (int (*)(DUMB_IT_SIGRENDERER *))real_function("dumb_it_sr_get_current_row");
    state.row = real ? real(sr) : -1;
    return state.row;
}

// Forwards to libopenmpt; returns its answer (-1 when its function is missing).
int32_t openmpt_module_get_current_order(openmpt_module *mod)
{
    static auto real = (int32_t (*)(openmpt_module *))real_function("openmpt_module_get_current_order");
    state.order = real ? real(mod) : -1;
    return state.order;
}

int32_t openmpt_module_get_current_row(openmpt_module *mod)
{
    static auto real = (int32_t (*)(openmpt_module *))real_function("openmpt_module_get_current_row");
    state.row = real ? real(mod) : -1;
    return state.row;
}

// Forwards to Allegro, keeping a text that starts with "pos:" (cut at 127 bytes).
void textout_centre_ex(BITMAP *bmp, const FONT *f, const char *str, int x, int y, int color, int bg)
{
    static auto real = (void (*)(BITMAP *, const FONT *, const char *, int, int, int, int))
        real_function("textout_centre_ex");
    if (str && strncmp(str, "pos:", 4) == 0)
        snprintf(state.position_line, sizeof state.position_line, "%s", str);
    if (real)
        real(bmp, f, str, x, y, color, bg);
}

// Forwards to Allegro; a blit onto the screen also stalls when due and logs
// the frame.
void blit(BITMAP *source, BITMAP *dest, int sx, int sy, int dx, int dy, int w, int h)
{
    static auto real = (void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int))real_function("blit");
    static BITMAP **screen = (BITMAP **)dlsym(RTLD_DEFAULT, "screen");
    bool frame_end = screen && dest == *screen;
    if (frame_end)
        frame_starts_showing();
    if (real)
        real(source, dest, sx, sy, dx, dy, w, h);
    if (frame_end)
        write_frame(now_seconds());
}

// Forwards to Allegro's X driver; stalls when due and logs the frame.
void _xwin_update_screen(int x, int y, int w, int h)
{
    static auto real = (void (*)(int, int, int, int))real_function("_xwin_update_screen");
    frame_starts_showing();
    if (real)
        real(x, y, w, h);
    write_frame(now_seconds());
}

}  // extern "C"
