#include "app/x_screen.h"

#include <allegro.h>
#include <dlfcn.h>
#include <xalleg.h>

namespace {

typedef void (*SCREEN_UPDATE)(int x, int y, int w, int h);
typedef void (*DRIVER_LOCK)(BITMAP *);

// The driver's own, all three exported by Allegro 4.4's library: the update
// that sends a rectangle, and the lock around its use of the connection.
SCREEN_UPDATE update;
DRIVER_LOCK lock, unlock;

}  // namespace

bool x_screen_find()
{
    update = NULL;
    if (!gfx_driver || (gfx_driver->id != GFX_XWINDOWS && gfx_driver->id != GFX_XWINDOWS_FULLSCREEN))
        return false;
    if (!screen || bitmap_color_depth(screen) != 32 || !is_linear_bitmap(screen))
        return false;
    update = (SCREEN_UPDATE)dlsym(RTLD_DEFAULT, "_xwin_update_screen");
    lock = (DRIVER_LOCK)dlsym(RTLD_DEFAULT, "_xwin_lock");
    unlock = (DRIVER_LOCK)dlsym(RTLD_DEFAULT, "_xwin_unlock");
    return update != NULL;
}

void x_screen_send(int x, int y, int w, int h)
{
    update(x, y, w, h);
    if (lock && unlock && _xwin.display) {
        lock(NULL);
        XFlush(_xwin.display);
        unlock(NULL);
    }
}
