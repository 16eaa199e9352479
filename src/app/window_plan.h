// Where the live program's picture goes on the screen: the window's size at a
// whole scale, or the whole screen with the scene centred between black bars,
// and the window's title. No Allegro here, so the rules can be tested alone.
#pragma once
#include <string>

// Room left above a window at its largest scale for the title bar and a
// desktop's panel.
enum { WINDOW_TITLE_ROOM = 64 };

// A graphics mode to ask for and where the scene lands in it.
struct WINDOW_PLAN {
    int width, height;  // the window, or the whole screen in full screen
    int scale;          // each scene pixel a scale x scale block
    int x, y;           // the scene's top left corner: the left bar's width, the top bar's height
};

// The largest whole scale from 1 to LIVE_MOST_SCALE at which the scene fits a
// desktop of `desktop_width` x `desktop_height` (for a window, with
// WINDOW_TITLE_ROOM to spare above it); 1 when even that does not fit or the
// size is unknown (0 or less).
int window_fitting_scale(int desktop_width, int desktop_height, bool full_screen);

// The mode for `asked` (the --scale value, 0 for the largest that fits): a
// window of the scene's size times the scale, or, in full screen, the
// desktop's size with the scene at the largest fitting scale, centred. An
// unknown desktop size in full screen gives the window at the fitting scale.
WINDOW_PLAN window_plan(int desktop_width, int desktop_height, int asked, bool full_screen);

// The window's title: "TITLE - FILE - sivrel", FILE being the last part of
// `path`; "FILE - sivrel" when the song has no title. The title's bytes as a
// module stores them (zero-filled, perhaps not terminated, in a code page of
// its own) are cut at the first zero, blanks at either end are dropped, and
// any byte that is not printable ASCII shows as '?', as does one of the file
// name's.
std::string window_title(const std::string &song_title, const char *path);
