/*
 * Keeps the order of play and the place in it. Every move goes through one bounds function, which
 * turns an index that may lie outside the list into a step: open, or over. Opening loops over such
 * steps, dropping each refused module, so the list shrinks as it goes. Moves only return a step;
 * `current` changes when a module opens or is dropped.
 */
#include "app/playlist.h"

#include <utility>

// splitmix64: a small generator whose sequence is the same in every build,
// so that a seed gives one order everywhere.
static uint64_t next_random(uint64_t *state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

PLAYLIST playlist_make(const std::vector<std::string> &paths, bool shuffle, bool repeat, uint64_t seed)
{
    PLAYLIST list;
    list.paths = paths;
    list.repeat = repeat;
    if (shuffle)
        for (size_t i = list.paths.size(); i > 1; i--)  // Fisher-Yates
            std::swap(list.paths[i - 1], list.paths[next_random(&seed) % i]);
    return list;
}

static PLAYLIST_STEP open_at(int index) { return {PLAYLIST_OPEN, index}; }
static const PLAYLIST_STEP OVER = {PLAYLIST_OVER, -1};

// The step to `index`, which may lie one past either end of the list.
static PLAYLIST_STEP step_to(const PLAYLIST &list, int index)
{
    int size = (int)list.paths.size();
    if (size == 0)
        return OVER;
    // A lone module follows itself even without `repeat`, so the next key reopens it.
    if (index >= size)
        return list.repeat || size == 1 ? open_at(0) : OVER;
    if (index < 0)
        return open_at(list.repeat ? size - 1 : 0);
    return open_at(index);
}

PLAYLIST_STEP playlist_after_end(const PLAYLIST &list)
{
    // Comes before step_to, which would reopen a lone module instead of letting it go round.
    if (list.paths.size() == 1)
        return {PLAYLIST_GO_ROUND, list.current};
    return step_to(list, list.current + 1);
}

PLAYLIST_STEP playlist_move(const PLAYLIST &list, int by)
{
    return step_to(list, list.current + (by < 0 ? -1 : 1));
}

PLAYLIST_STEP playlist_drop(PLAYLIST *list, int index, int by)
{
    if (index < 0 || index >= (int)list->paths.size())
        return step_to(*list, index);
    list->paths.erase(list->paths.begin() + index);
    // Keeps `current` on the same module: with 3 playing and 1 dropped, it becomes 2.
    if (list->current > index)
        list->current--;
    if (list->current >= (int)list->paths.size())
        list->current = list->paths.empty() ? 0 : (int)list->paths.size() - 1;
    // After the erase the following module already sits at `index`, so going forward adds nothing.
    return step_to(*list, by < 0 ? index - 1 : index);
}

PLAYLIST_OPENED playlist_open(PLAYLIST *list, PLAYLIST_STEP step, int by,
                              bool (*open)(const char *path, char *reason, size_t size), FILE *err, char *reason,
                              size_t size)
{
    size_t tried = list->paths.size();
    for (; step.kind == PLAYLIST_OPEN; step = playlist_drop(list, step.index, by)) {
        if (open(list->paths[(size_t)step.index].c_str(), reason, size)) {
            list->current = step.index;
            return PLAYLIST_OPENED_ONE;
        }
        // Leaves before the line on `err`, so that the caller alone reports `reason`.
        if (tried == 1 && list->paths.size() == 1) {
            list->paths.clear();
            return PLAYLIST_NONE_LEFT;
        }
        fprintf(err, "sivrel: %s (skipped)\n", reason);
    }
    if (!list->paths.empty())
        return PLAYLIST_PASSED_END;
    snprintf(reason, size, "None of the %zu files given is a module that can be shown", tried);
    return PLAYLIST_NONE_LEFT;
}
