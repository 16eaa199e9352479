// The live program's keys: each press read once however long it is held,
// and the actions they stand for.
#include <gtest/gtest.h>

#include <allegro.h>

#include <string>
#include <vector>

#include "app/keys.h"
#include "app/live_controls.h"

namespace {

// Feeds made-up scancodes to the key counter and compares the actions that come out between two
// looks at it, one look standing for one frame. A second part hands lists of actions to
// live_controls_apply with callbacks that merely write down their calls, so both the calls and
// their order can be compared. The last test checks the arithmetic of a song position move. No
// keyboard is read: the Allegro key codes serve as plain numbers.
const int UP = 0x80;  // the release bit of a low-level scancode

// The actions of the frame that follows `events`, seen after `earlier`
// (events of an earlier frame, whose actions are not asked for).
std::vector<LIVE_ACTION> frame(const std::vector<int> &earlier, const std::vector<int> &events)
{
    // Both batches go into the same counts, so a key pressed in the earlier one is still down when
    // the later one arrives.
    KEY_COUNTS counts;
    for (int e : earlier)
        keys_event(&counts, e);
    // This look must fall between the two loops: it is the baseline that keeps earlier presses out
    // of the result. Taken before the first loop, a key held from the earlier frame would show up
    // as a new press.
    KEYS_SEEN before = keys_look(counts);
    for (int e : events)
        keys_event(&counts, e);
    return keys_actions(before, keys_look(counts));
}

}  // namespace

TEST(Keys, EachPressIsOneActionHoweverLongItIsHeld)
{
    typedef std::vector<int> EVENTS;
    typedef std::vector<LIVE_ACTION> ACTIONS;
    struct {
        const char *what;
        EVENTS earlier, events;
        ACTIONS actions;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"a press", {}, {KEY_SPACE}, {ACTION_PAUSE}},
        {"a tap between two frames", {}, {KEY_SPACE, KEY_SPACE | UP}, {ACTION_PAUSE}},
        {"held from the frame before", {KEY_SPACE}, {}, {}},
        {"held: the repeats are no press", {KEY_SPACE}, {KEY_SPACE, KEY_SPACE, KEY_SPACE}, {}},
        {"released", {KEY_SPACE}, {KEY_SPACE | UP}, {}},
        {"two taps in one frame are one", {}, {KEY_SPACE, KEY_SPACE | UP, KEY_SPACE, KEY_SPACE | UP}, {ACTION_PAUSE}},
        {"released, then pressed again", {KEY_SPACE, KEY_SPACE | UP}, {KEY_SPACE}, {ACTION_PAUSE}},
        {"both keys of an action", {}, {KEY_PGDN, KEY_N}, {ACTION_MODULE_ON}},
        {"Page Up and P", {}, {KEY_P}, {ACTION_MODULE_BACK}},
        {"Page Up", {}, {KEY_PGUP}, {ACTION_MODULE_BACK}},
        {"Page Down", {}, {KEY_PGDN}, {ACTION_MODULE_ON}},
        {"song positions", {}, {KEY_RIGHT, KEY_LEFT}, {ACTION_POSITION_BACK, ACTION_POSITION_ON}},
        {"F", {}, {KEY_F}, {ACTION_FULL_SCREEN}},
        {"Alt+Enter", {}, {KEY_ALT, KEY_ENTER}, {ACTION_FULL_SCREEN}},
        {"Alt held from before, then Enter", {KEY_ALT}, {KEY_ENTER}, {ACTION_FULL_SCREEN}},
        {"AltGr+Enter on the keypad", {}, {KEY_ALTGR, KEY_ENTER_PAD}, {ACTION_FULL_SCREEN}},
        {"Alt, all up in the frame", {}, {KEY_ALT, KEY_ENTER, KEY_ENTER | UP, KEY_ALT | UP}, {ACTION_FULL_SCREEN}},
        {"Enter alone", {}, {KEY_ENTER}, {}},
        {"Enter, then Alt", {}, {KEY_ENTER, KEY_ALT}, {}},
        {"Alt released before Enter", {KEY_ALT, KEY_ALT | UP}, {KEY_ENTER}, {}},
        {"Escape", {}, {KEY_ESC}, {ACTION_QUIT}},
        {"a key of no action", {}, {KEY_A, KEY_Q}, {}},
        {"in the actions' order", {}, {KEY_ESC, KEY_F, KEY_SPACE}, {ACTION_PAUSE, ACTION_FULL_SCREEN, ACTION_QUIT}},
    };
    // Comparing whole vectors makes the order count too: Right then Left is expected as back, then
    // on, whatever order the keys came in.
    for (const auto &c : cases)
        EXPECT_EQ(frame(c.earlier, c.events), c.actions) << c.what;
}

namespace {

// Shared by the four callbacks below, which are plain functions and have nowhere else to leave
// their record.
std::vector<std::string> calls;
void pause_resume() { calls.push_back("pause"); }
void move_position(int by) { calls.push_back("position " + std::to_string(by)); }
void move_module(int by) { calls.push_back("module " + std::to_string(by)); }
void full_screen() { calls.push_back("full screen"); }
// Filled by position, so the order must match the struct's members. The two move functions have
// the same signature, and swapping them would still compile.
const LIVE_CONTROLS controls = {pause_resume, move_position, move_module, full_screen};

}  // namespace

TEST(Keys, EachActionIsItsCallAndQuitEndsThem)
{
    typedef std::vector<std::string> CALLS;
    struct {
        std::vector<LIVE_ACTION> actions;
        CALLS calls;
        bool quit;
    } cases[] = {
        {{}, {}, false},
        {{ACTION_PAUSE}, {"pause"}, false},
        {{ACTION_POSITION_BACK, ACTION_POSITION_ON}, {"position -1", "position 1"}, false},
        {{ACTION_MODULE_BACK, ACTION_MODULE_ON}, {"module -1", "module 1"}, false},
        {{ACTION_FULL_SCREEN}, {"full screen"}, false},
        {{ACTION_PAUSE, ACTION_QUIT, ACTION_FULL_SCREEN}, {"pause"}, true},
    };
    // In the last row quit stands between two actions: pause is called, full screen after it is
    // not, and the return value is true.
    for (const auto &c : cases) {
        // Without this the calls of earlier rows would pile up and spoil the comparison.
        calls.clear();
        EXPECT_EQ(live_controls_apply(c.actions, controls), c.quit);
        EXPECT_EQ(calls, c.calls);
    }
}

// Left and Right move one song position a press from where the last seek
// asked to go, or from the one shown, however quickly the presses come.
TEST(Keys, EachPositionKeyMovesOnePositionFromTheLastAsked)
{
    // An asked of -1 means no seek is outstanding, and the move starts from shown. Otherwise asked
    // wins: shown 3, asked 4 and one step on give 5, not 4. An asked of 0 is a real position, so a
    // step back from it stays at 0 instead of going to 2.
    struct {
        int shown, asked, by, target;
    } cases[] = {
        {3, -1, 1, 4}, {3, -1, -1, 2}, {0, -1, -1, 0},  // never before the first
        {3, 4, 1, 5},  {3, 4, -1, 3},  {3, 0, -1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(live_position_target(c.shown, c.asked, c.by), c.target) << c.shown << " " << c.asked << " " << c.by;
}
