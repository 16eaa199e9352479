// Which library plays a song, and the bookkeeping both share: the frames
// rendered, silence once a renderer stops, and the frame of the song's end.
#include "playback/song.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "playback/song_library.h"

struct SONG {
    SONG_LIBRARY library;
    DUMB_SONG *dumb;
    OPENMPT_SONG *openmpt;
    int channels;
    int orders;  // positions of the song's order list
    long long rendered;
    long long end_frame;  // -1 until the song first starts over or stops
    bool stopped;         // the renderer gave nothing: silence from here on
};

// DUMB goes through the whole song when it opens it to learn its length,
// and a few MODs whose pattern loops nest on several channels would keep it
// there for days. Two million ticks are over 5 hours at the fastest tempo,
// and DUMB goes through them in a few seconds: a four-channel MOD that plays
// longer goes to libopenmpt, whose own length search stops in time.
static const long DUMB_MOST_TICKS = 2000000;

SONG_LIBRARY song_library_for(const MODULE *mod)
{
    if (mod && module_notation(mod) == NOTATION_MOD && mod->channels == 4 &&
        module_song_ticks_within(mod, DUMB_MOST_TICKS))
        return SONG_LIBRARY_DUMB;
    return SONG_LIBRARY_OPENMPT;
}

SONG *song_open_bytes(const MODULE *mod, const std::vector<unsigned char> &file, int sample_rate, int channels,
                      char *reason, size_t size)
{
    if (reason && size)
        reason[0] = 0;
    if (!mod || file.empty() || sample_rate <= 0 || channels < 1 || channels > 2) {
        if (reason && size)
            snprintf(reason, size, "nothing to play");
        return NULL;
    }
    SONG *song = new (std::nothrow) SONG{SONG_LIBRARY_OPENMPT, NULL, NULL, channels, mod->song_length, 0, -1, false};
    if (!song)
        return NULL;
    if (song_library_for(mod) == SONG_LIBRARY_DUMB) {
        std::vector<unsigned char> image(file);
        module_player_bytes(mod, &image);
        song->dumb = dumb_song_open(mod, image, sample_rate, channels);
        if (song->dumb)
            song->library = SONG_LIBRARY_DUMB;
    }
    if (!song->dumb)
        song->openmpt = openmpt_song_open(file, sample_rate, channels, reason, size);
    // libopenmpt places fewer MOD tags than the reader takes ("FA01", say):
    // such a file goes to it with its tag rewritten to an equal one it places.
    if (!song->dumb && !song->openmpt && module_notation(mod) == NOTATION_MOD) {
        std::vector<unsigned char> image(file);
        module_player_bytes(mod, &image);
        if (image != file)
            song->openmpt = openmpt_song_open(image, sample_rate, channels, reason, size);
    }
    if (!song->dumb && !song->openmpt) {
        delete song;
        return NULL;
    }
    return song;
}

SONG *song_open(const MODULE *mod, const char *filename, int sample_rate, int channels, char *reason, size_t size)
{
    std::vector<unsigned char> file;
    char why[400];
    if (!filename || !module_file_bytes(filename, &file, why, sizeof why)) {
        if (reason && size)
            snprintf(reason, size, "%s", filename ? why : "no module file");
        return NULL;
    }
    SONG *song = song_open_bytes(mod, file, sample_rate, channels, why, sizeof why);
    if (!song && reason && size)
        snprintf(reason, size, "No player can play module file %s: %s", filename, why[0] ? why : "refused");
    return song;
}

SONG_LIBRARY song_library(const SONG *song) { return song->library; }

long song_render(SONG *song, int16_t *out, long frames)
{
    if (frames <= 0)
        return 0;
    long given = 0;
    if (!song->stopped)
        given = song->dumb ? dumb_song_render(song->dumb, out, frames) : openmpt_song_render(song->openmpt, out, frames);
    if (given < frames) {
        memset(out + given * song->channels, 0, (size_t)(frames - given) * song->channels * sizeof *out);
        song->stopped = true;
    }
    song->rendered += frames;
    bool ended = song->stopped || (song->dumb ? dumb_song_take_loop(song->dumb) : openmpt_song_past_end(song->openmpt));
    if (ended && song->end_frame < 0)
        song->end_frame = song->stopped ? song->rendered - frames + given : song->rendered;
    return given;
}

PLAYER_REPORT song_report(const SONG *song)
{
    if (!song || song->stopped)
        return {0, 0, -1, -1};
    return song->dumb ? dumb_song_report(song->dumb) : openmpt_song_report(song->openmpt);
}

double song_seconds(const SONG *song)
{
    return song->dumb ? dumb_song_seconds(song->dumb) : openmpt_song_seconds(song->openmpt);
}

long long song_rendered(const SONG *song) { return song->rendered; }

bool song_seek_order(SONG *song, int order)
{
    if (order < 0 || order >= song->orders)
        return false;
    bool ok = song->dumb ? dumb_song_seek_order(song->dumb, order) : openmpt_song_seek_order(song->openmpt, order);
    if (ok)
        song->stopped = false;
    if (song->dumb)
        dumb_song_take_loop(song->dumb);  // a restart is no end of the song
    return ok;
}

long long song_end_frame(const SONG *song) { return song->end_frame; }

void song_libraries_exit() { dumb_song_exit(); }

void song_close(SONG *song)
{
    if (!song)
        return;
    dumb_song_close(song->dumb);
    openmpt_song_close(song->openmpt);
    delete song;
}
