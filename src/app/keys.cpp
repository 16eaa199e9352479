/*
 * Turns raw key events into actions for each frame by way of counters. keys_event adds to atomic
 * counts on the input thread, keys_look copies them, and keys_actions compares two copies. The
 * counts are not reset between frames, so the two threads need no lock.
 */
#include "app/keys.h"

#include <allegro.h>

KEY_COUNTS::KEY_COUNTS() : alt_enter_presses(0)
{
    for (int k = 0; k < KEYS_SCANCODES; k++) {
        down[k] = false;
        presses[k] = 0;
    }
}

void keys_event(KEY_COUNTS *counts, int scancode)
{
    int k = scancode & 0x7F;
    bool released = scancode & 0x80;
    if (released) {
        counts->down[k] = false;
        return;
    }
    // exchange hands back the earlier state: press, repeat, release, press adds 2, not 3.
    if (counts->down[k].exchange(true))
        return;
    counts->presses[k]++;
    // Alt is checked as Enter goes down, because the counts cannot show later whether both were
    // held together.
    if ((k == KEY_ENTER || k == KEY_ENTER_PAD) && (counts->down[KEY_ALT] || counts->down[KEY_ALTGR]))
        counts->alt_enter_presses++;
}

KEYS_SEEN keys_look(const KEY_COUNTS &counts)
{
    KEYS_SEEN seen;
    for (int k = 0; k < KEYS_SCANCODES; k++)
        seen.presses[k] = counts.presses[k];
    seen.alt_enter_presses = counts.alt_enter_presses;
    return seen;
}

// The keys of each action.
struct ACTION_KEYS {
    LIVE_ACTION action;
    int keys[2];  // 0 for none
};
static const ACTION_KEYS ACTION_TABLE[] = {
    {ACTION_PAUSE, {KEY_SPACE, 0}},
    {ACTION_POSITION_BACK, {KEY_LEFT, 0}},
    {ACTION_POSITION_ON, {KEY_RIGHT, 0}},
    {ACTION_MODULE_BACK, {KEY_PGUP, KEY_P}},
    {ACTION_MODULE_ON, {KEY_PGDN, KEY_N}},
    {ACTION_FULL_SCREEN, {KEY_F, 0}},
    {ACTION_QUIT, {KEY_ESC, 0}},
};

std::vector<LIVE_ACTION> keys_actions(const KEYS_SEEN &before, const KEYS_SEEN &now)
{
    std::vector<LIVE_ACTION> actions;
    for (const ACTION_KEYS &a : ACTION_TABLE) {
        bool pressed = a.action == ACTION_FULL_SCREEN && now.alt_enter_presses != before.alt_enter_presses;
        // Compared for inequality, so a count that wraps round to 0 still shows as a press.
        for (int k : a.keys)
            pressed = pressed || (k && now.presses[k] != before.presses[k]);
        if (pressed)
            actions.push_back(a.action);
    }
    return actions;
}
