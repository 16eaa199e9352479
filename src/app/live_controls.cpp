/*
 * Passes each action to its callback, with a direction of -1 or 1 where it has one, and works out
 * which song position a press asks for.
 */
#include "app/live_controls.h"

bool live_controls_apply(const std::vector<LIVE_ACTION> &actions, const LIVE_CONTROLS &controls)
{
    for (LIVE_ACTION a : actions) {
        switch (a) {
        case ACTION_PAUSE:
            controls.pause_resume();
            break;
        case ACTION_POSITION_BACK:
        case ACTION_POSITION_ON:
            controls.move_position(a == ACTION_POSITION_BACK ? -1 : 1);
            break;
        case ACTION_MODULE_BACK:
        case ACTION_MODULE_ON:
            controls.move_module(a == ACTION_MODULE_BACK ? -1 : 1);
            break;
        case ACTION_FULL_SCREEN:
            controls.full_screen();
            break;
        case ACTION_QUIT:
            return true;
        }
    }
    return false;
}

int live_position_target(int shown, int asked, int by)
{
    // With 4 shown and 6 asked for, Right gives 7, not 5; at 0, Left stays at 0.
    int target = (asked >= 0 ? asked : shown) + (by < 0 ? -1 : 1);
    return target < 0 ? 0 : target;
}
