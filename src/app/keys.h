// The live program's keys. Allegro reports each press and release of a key
// (keyboard_lowlevel_callback, on its input thread); the presses are counted
// there, and each frame turns the presses counted since the frame before
// into actions. A key held down is one press however long it is held (the
// X server's repeats are no new press), and a tap that is down and up again
// between two frames still counts.
#pragma once
#include <atomic>
#include <vector>

enum LIVE_ACTION {
    ACTION_PAUSE,            // Space: pause, or resume
    ACTION_POSITION_BACK,    // Left: the previous song position
    ACTION_POSITION_ON,      // Right: the next song position
    ACTION_MODULE_BACK,      // Page Up, P: the previous module
    ACTION_MODULE_ON,        // Page Down, N: the next module
    ACTION_FULL_SCREEN,      // F, Alt+Enter: full screen, or back to the window
    ACTION_QUIT              // Escape
};

enum { KEYS_SCANCODES = 128 };  // Allegro's scancodes are below KEY_MAX (127)

// What the input thread counts: for each scancode whether it is down and
// how many times it went down, and the presses of Enter with Alt held.
struct KEY_COUNTS {
    std::atomic<bool> down[KEYS_SCANCODES];
    std::atomic<unsigned> presses[KEYS_SCANCODES];
    std::atomic<unsigned> alt_enter_presses;
    KEY_COUNTS();
};

// What one frame saw of KEY_COUNTS.
struct KEYS_SEEN {
    unsigned presses[KEYS_SCANCODES] = {};
    unsigned alt_enter_presses = 0;
};

// Counts one event of Allegro's low-level callback: a scancode, with bit 7
// set for a release. A press of a key already down (a repeat) counts none.
void keys_event(KEY_COUNTS *counts, int scancode);

// The presses counted so far.
KEYS_SEEN keys_look(const KEY_COUNTS &counts);

// The actions of the keys pressed between `before` and `now`, each once
// however many times its key went down in between, in LIVE_ACTION's order.
// Enter pressed with Alt is full screen, and Enter alone nothing.
std::vector<LIVE_ACTION> keys_actions(const KEYS_SEEN &before, const KEYS_SEEN &now);
