/*
 * Works out a graphics mode and the scene's place in it from a desktop size, and builds the title
 * text, keeping no state between calls. The plan takes its scale from the fitting search unless a
 * window is asked for at a scale in range.
 */
#include "app/window_plan.h"

#include <cstring>

#include "app/command_line.h"
#include "scene/picture_size.h"

int window_fitting_scale(int desktop_width, int desktop_height, bool full_screen)
{
    int room = full_screen ? 0 : WINDOW_TITLE_ROOM;
    int scale = 1;
    // Each pass tests the next scale before taking it, so a size of 0 fails at once and leaves 1.
    while (scale < LIVE_MOST_SCALE && PICTURE_WIDTH * (scale + 1) <= desktop_width &&
           PICTURE_HEIGHT * (scale + 1) + room <= desktop_height)
        scale++;
    return scale;
}

WINDOW_PLAN window_plan(int desktop_width, int desktop_height, int asked, bool full_screen)
{
    bool known = desktop_width > 0 && desktop_height > 0;
    if (full_screen && known) {
        int scale = window_fitting_scale(desktop_width, desktop_height, true);
        // The search returns 1 even when the scene does not fit, so without this check a bar could
        // come out negative.
        if (PICTURE_WIDTH * scale <= desktop_width && PICTURE_HEIGHT * scale <= desktop_height)
            return {desktop_width, desktop_height, scale, (desktop_width - PICTURE_WIDTH * scale) / 2,
                    (desktop_height - PICTURE_HEIGHT * scale) / 2};
    }
    int scale = asked >= 1 && asked <= LIVE_MOST_SCALE && !full_screen
                    ? asked
                    : window_fitting_scale(desktop_width, desktop_height, false);
    return {PICTURE_WIDTH * scale, PICTURE_HEIGHT * scale, scale, 0, 0};
}

// `text` with each byte outside printable ASCII as '?'.
static std::string printable(std::string text)
{
    for (char &c : text)
        if ((unsigned char)c < 32 || (unsigned char)c > 126)
            c = '?';
    return text;
}

std::string window_title(const std::string &song_title, const char *path)
{
    std::string title(song_title.c_str());  // up to the first zero
    size_t first = title.find_first_not_of(" \t");
    size_t last = title.find_last_not_of(" \t");
    // Blanks are trimmed before printable runs, which would turn a tab at either end into '?'.
    title = first == std::string::npos ? "" : title.substr(first, last - first + 1);
    const char *slash = path ? strrchr(path, '/') : NULL;
    // "songs/a.it" gives "a.it"; a null path gives an empty name.
    std::string file = printable(slash ? slash + 1 : path ? path : "");
    std::string result = title.empty() ? file : printable(title) + " - " + file;
    return result + " - sivrel";
}
