#include "playback/song_session.h"

#include <cstdio>
#include <cstdlib>
#include <new>

// The dump and the report of the session's song as the live program prints them.
static std::string printout_of(const SONG_SESSION *s)
{
    char *text = NULL;
    size_t length = 0;
    FILE *f = open_memstream(&text, &length);
    if (!f)
        return std::string();
    module_write_dump(s->module, f);
    analysis_write_report(&s->analysis, s->path.c_str(), f);
    fclose(f);
    std::string out(text, length);
    free(text);
    return out;
}

SONG_SESSION *song_session_open(const char *path, PARTS_CHOICE parts, SESSION_PRINTOUT printout, char *reason,
                                size_t size)
{
    SONG_SESSION *s = new (std::nothrow) SONG_SESSION;
    if (!s) {
        snprintf(reason, size, "Not enough memory to open module file %s", path);
        return NULL;
    }
    s->path = path;
    if (!module_file_bytes(path, &s->bytes, reason, size) ||
        !(s->module = module_read_bytes(s->bytes, path, reason, size))) {
        song_session_close(s);
        return NULL;
    }
    analysis_run(s->module, &s->analysis, parts);
    if (printout == SESSION_DUMP_AND_REPORT)
        s->printout = printout_of(s);
    s->clocked.module = s->module;
    s->clocked.analysis = &s->analysis;
    clock_start(&s->clocked);
    return s;
}

void song_session_close(SONG_SESSION *session)
{
    if (!session)
        return;
    module_free(session->module);
    delete session;
}
