// The live program's window: opened at a whole scale of the scene, or over the
// whole screen with the scene centred between black bars, at the desktop's
// own colour depth, so that the X server is handed pixels it shows as they
// are. The scene is drawn into an 8-bit memory page and put on the screen,
// enlarged, in one pass per frame (scene/present.h).
#pragma once
#include <allegro.h>

#include <cstddef>

// Opens the window after allegro_init: at scale `scale` (1 to
// LIVE_MOST_SCALE; 0 for the largest whole scale that fits the desktop), in
// full screen when `full_screen`. Leaves Allegro's colour depth at 8, the
// depth of the pictures, of the page and of makecol. False, with the reason
// in `reason`, when no mode opens.
bool window_open(int scale, bool full_screen, char *reason, size_t size);

// Full screen when the window is a window, and back; the mode stays as it was
// when the other does not open. The window keeps the scale it opened at.
void window_toggle_full_screen();

// The 8-bit page, of the scene's size, that the next frame is drawn into,
// whole: after each window_present it is another bitmap, holding an older
// frame.
BITMAP *window_scene_page();

// Makes `palette` the one the page is shown in (and Allegro's, for makecol).
void window_set_palette(const RGB *palette);

// Puts the page on the screen, enlarged to the window's scale.
void window_present();

// Names the song playing in the window's title (window_plan.h's
// window_title); call it each time the song changes.
void window_name_song(const char *song_title, const char *path);

// The picture's pieces and the screen, when the program ends.
void window_close();
