/*
 * Builds a song's record in two steps, file bytes and module first, then analysis and clock, and
 * releases it whole.
 */
#include "playback/song_session.h"

#include <cstdio>
#include <new>

void song_session_print(const SONG_SESSION *s, FILE *out)
{
    module_write_dump(s->module, out);
    analysis_write_report(&s->analysis, s->path.c_str(), out);
}

SONG_SESSION *song_session_read(const char *path, char *reason, size_t size)
{
    SONG_SESSION *s = new (std::nothrow) SONG_SESSION;
    if (!s) {
        snprintf(reason, size, "Not enough memory to open module file %s", path);
        return NULL;
    }
    s->path = path;
    // Decoding needs the bytes, so it runs second; if either fails, `module` is still null when
    // the record is closed.
    if (!module_file_bytes(path, &s->bytes, reason, size) ||
        !(s->module = module_read_bytes(s->bytes, path, reason, size))) {
        song_session_close(s);
        return NULL;
    }
    return s;
}

void song_session_analyse(SONG_SESSION *s, PARTS_CHOICE parts)
{
    analysis_run(s->module, &s->analysis, parts);
    s->clocked.module = s->module;
    // Points into this same record, so a copied SONG_SESSION would still refer to the original's
    // analysis.
    s->clocked.analysis = &s->analysis;
    clock_start(&s->clocked);
}

SONG_SESSION *song_session_open(const char *path, PARTS_CHOICE parts, char *reason, size_t size)
{
    SONG_SESSION *s = song_session_read(path, reason, size);
    if (s)
        song_session_analyse(s, parts);
    return s;
}

void song_session_close(SONG_SESSION *session)
{
    if (!session)
        return;
    // `module` is a plain pointer, which deleting the record would not free.
    module_free(session->module);
    delete session;
}
