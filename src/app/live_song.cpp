#include "app/live_song.h"

#include <new>
#include <system_error>
#include <thread>

bool live_song_open(LIVE_SONG *song, PLAYER *player, const char *path, PARTS_CHOICE parts, char *reason,
                    size_t size)
{
    song->session = song_session_read(path, reason, size);
    if (!song->session)
        return false;
    // The analysis and the player's own reading of the module need nothing
    // of each other: they run side by side (one after the other when no
    // thread can be made).
    auto analyse = [song, parts] { song_session_analyse(song->session, parts); };
    std::thread analysis;
    try {
        analysis = std::thread(analyse);
    } catch (const std::system_error &) {
        analyse();
    }
    bool played = player_open_bytes(player, song->session->module, song->session->bytes, path, reason, size);
    if (analysis.joinable())
        analysis.join();
    song->scene = new (std::nothrow) SCENE_STATE{};
    if (!song->scene) {
        snprintf(reason, size, "Not enough memory to show module file %s", path);
        live_song_close(song, player);
        return false;
    }
    if (!played) {
        live_song_close(song, player);
        return false;
    }
    song->printout_due = true;
    return true;
}

void live_song_print(LIVE_SONG *song, FILE *out)
{
    if (!song->printout_due || !song->session)
        return;
    song->printout_due = false;
    song_session_print(song->session, out);
    fflush(out);
}

void live_song_close(LIVE_SONG *song, PLAYER *player)
{
    player_close(player);
    song_session_close(song->session);
    delete song->scene;
    *song = LIVE_SONG{};
}
