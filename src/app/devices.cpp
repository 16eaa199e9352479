// The live program's edges to Allegro's devices: input, sound, and the
// display's refresh.
#include "app/devices.h"

#include <allegro.h>
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

// ALSA's library prints its own lines on standard error when it finds no
// device; the program says that once, in its own words. Allegro loads ALSA
// with its sound driver module at start-up, so it is found among the
// libraries already loaded, if at all.
static void drop_alsa_message(const char *, int, const char *, int, const char *, ...) {}

static void quiet_alsa()
{
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa)
        return;
    typedef void (*HANDLER)(const char *, int, const char *, int, const char *, ...);
    int (*set_handler)(HANDLER) = (int (*)(HANDLER))dlsym(alsa, "snd_lib_error_set_handler");
    if (set_handler)
        set_handler(drop_alsa_message);
    dlclose(alsa);  // Allegro's own reference keeps it loaded
}

void devices_install_input(void (*on_key)(int scancode))
{
    install_keyboard();
    keyboard_lowlevel_callback = on_key;
    install_timer();
    install_mouse();
}

// ALSA is asked first, so that when it has no device its reason can be
// told; then whatever Allegro finds.
bool devices_install_sound(const char *argv0)
{
    quiet_alsa();
    char alsa_reason[ALLEGRO_ERROR_SIZE] = "";
    if (install_sound(DIGI_ALSA, MIDI_NONE, argv0) != 0) {
        snprintf(alsa_reason, sizeof alsa_reason, "%s", allegro_error[0] ? allegro_error : "no device");
        install_sound(DIGI_AUTODETECT, MIDI_NONE, argv0);
    }
    bool sound_device = digi_driver && digi_driver->id != DIGI_NONE;
    if (!sound_device)
        fprintf(stderr, "sivrel: no sound device (ALSA: %s); playing without sound\n",
                alsa_reason[0] ? alsa_reason : "none found");
    return sound_device;
}

// A window under X does not wait for the display when its pages flip, so
// without a wait of its own the loop draws hundreds of frames a second that
// no one sees and holds a whole core. Each frame therefore ends by sleeping
// until the next refresh of the display: at the rate the graphics driver
// reports, or 60 Hz, the rate of nearly every display, where it reports
// none (X11's does not). Deadlines follow one another from the first frame,
// so the rate does not drift; a frame that ran past its deadline starts the
// count again rather than rushing the frames after it. The sleep ends the
// frame rather than starting its drawing, so that each frame polls the
// player just before it is drawn and shown.
void devices_wait_for_next_refresh()
{
    static struct timespec deadline;
    const long second = 1000000000L;
    const long period = second / (get_refresh_rate() > 0 ? get_refresh_rate() : 60);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long late = (long long)(now.tv_sec - deadline.tv_sec) * second + (now.tv_nsec - deadline.tv_nsec);
    if (late > period)
        deadline = now;
    deadline.tv_nsec += period;
    if (deadline.tv_nsec >= second) {
        deadline.tv_nsec -= second;
        deadline.tv_sec++;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL) == EINTR) {
    }
}
