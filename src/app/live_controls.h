// What the live program's keys do, as calls on the parts that carry them
// out: the player (pause, song positions), the song list and the window.
#pragma once
#include <vector>

#include "app/keys.h"

struct LIVE_CONTROLS {
    void (*pause_resume)();       // sound and picture hold still, or go on
    void (*move_position)(int by);  // -1: the previous song position, 1: the next
    void (*move_module)(int by);    // -1: the previous module, 1: the next
    void (*full_screen)();        // full screen, or back to the window
};

// Carries out `actions` in their order through `controls`; true when one of
// them is to quit, and then none after it is carried out.
bool live_controls_apply(const std::vector<LIVE_ACTION> &actions, const LIVE_CONTROLS &controls);

// The song position that Left (`by` -1) or Right (1) asks for: the one
// before or after `asked`, the position a seek has asked for and the player
// is not yet heard at (-1 for none), else `shown`, the one the picture
// shows; never before 0. Each press moves one on, however quickly they come.
int live_position_target(int shown, int asked, int by);
