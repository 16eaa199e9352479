// The live program's devices: Allegro's keyboard, timer and mouse, its sound,
// and the pace of the display's refresh.
#pragma once

// Allegro's keyboard, timer and mouse, wanted before the window opens;
// `on_key` is called on Allegro's input thread with each key's scancode
// (pressed, or released with bit 7 set).
void devices_install_input(void (*on_key)(int scancode));

// Allegro's sound; true when it found a device to play on. Without one the
// program says so once on standard error, and the song plays silently at its
// own pace.
bool devices_install_sound(const char *argv0);

// Sleeps until the next refresh of the display, at the rate the graphics
// driver reports or 60 Hz: the end of each frame.
void devices_wait_for_next_refresh();
