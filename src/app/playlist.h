// The live program's list of modules and where it is in it: which module
// plays after one ends, and where the keys for the next and the previous
// module lead.
//
// One module (or one left) goes round: its song starts over at its end, as
// the player plays it, and the next or the previous module is itself again.
// Of several, each plays once: after the last the list is over, and the
// previous module of the first is the first; with `repeat` the list is a
// ring, the first following the last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PLAYLIST {
    std::vector<std::string> paths;  // in the order played
    int current = 0;                 // the index of the module playing (or to be opened)
    bool repeat = false;
};

// What follows a move in the list.
enum PLAYLIST_STEP_KIND {
    PLAYLIST_GO_ROUND,  // the module playing goes on: its song starts over
    PLAYLIST_OPEN,      // open the module at `index`
    PLAYLIST_OVER       // no module follows: the program ends
};
struct PLAYLIST_STEP {
    PLAYLIST_STEP_KIND kind;
    int index;  // for PLAYLIST_OPEN
};

// The list of `paths`; with `shuffle`, in an order drawn from `seed` (the
// same seed, the same order), else as given.
PLAYLIST playlist_make(const std::vector<std::string> &paths, bool shuffle, bool repeat, uint64_t seed);

// What follows when the song of the module playing ends: PLAYLIST_GO_ROUND
// for a list of one, else the next module (PLAYLIST_OVER after the last,
// unless `repeat`).
PLAYLIST_STEP playlist_after_end(const PLAYLIST &list);

// Where the key for the next module (`by` 1) or the previous one (`by` -1)
// leads: the next, PLAYLIST_OVER from the last unless `repeat`; the
// previous, the first again from the first unless `repeat`. A list of one
// opens its module again.
PLAYLIST_STEP playlist_move(const PLAYLIST &list, int by);

// Takes the module at `index` out of the list (it is no module that can be
// shown), and returns where play goes on in the same direction `by` (1 or
// -1) from where it was: the module that took its place, or the one before
// it; PLAYLIST_OVER when none is left, or when going on would pass the end
// without `repeat`. `list.current` follows the modules it pointed at.
PLAYLIST_STEP playlist_drop(PLAYLIST *list, int index, int by);

// How an attempt to open a module of the list ended.
enum PLAYLIST_OPENED {
    PLAYLIST_OPENED_ONE,   // a module is open: `list.current` is its index
    PLAYLIST_PASSED_END,   // every module left on the way was refused, up to the end of the list
    PLAYLIST_NONE_LEFT     // no module of the list can be shown
};

// Opens the module `step` (PLAYLIST_OPEN or PLAYLIST_OVER) leads to with `open` (false with a reason, one
// line naming the file, for a file it refuses), moving on in direction `by`
// past each refused one: that one is named with its reason on `err`, one
// line, and taken out of the list. A list of one that is refused says
// nothing on `err`: `reason` then holds the refusal, as for a single file;
// when a longer list runs out, it says that none was left.
PLAYLIST_OPENED playlist_open(PLAYLIST *list, PLAYLIST_STEP step, int by,
                              bool (*open)(const char *path, char *reason, size_t size), FILE *err, char *reason,
                              size_t size);
