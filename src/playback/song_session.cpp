#include "playback/song_session.h"

#include <cstdio>
#include <cstdlib>

#include "playback/clock.h"

// The dump and the report of `mod` as the live program prints them, into `out`.
static void write_printout(const MODULE *mod, const char *path, PARTS_CHOICE parts, std::string *out)
{
    char *text = NULL;
    size_t length = 0;
    FILE *f = open_memstream(&text, &length);
    if (f) {
        module_write_dump(mod, f);
        analysis_run(const_cast<MODULE *>(mod), path, f, parts);
        fclose(f);
        out->assign(text, length);
    } else {
        analysis_run(const_cast<MODULE *>(mod), path, NULL, parts);
        out->clear();
    }
    free(text);
}

bool song_session_open(SONG_SESSION *session, const char *path, PARTS_CHOICE parts, SESSION_PRINTOUT printout,
                       char *reason, size_t size)
{
    song_session_close(session);
    session->path = path;
    if (!module_file_bytes(path, &session->bytes, reason, size)) {
        song_session_close(session);
        return false;
    }
    session->module = module_read_bytes(session->bytes, path, reason, size);
    if (!session->module) {
        song_session_close(session);
        return false;
    }
    if (printout == SESSION_DUMP_AND_REPORT)
        write_printout(session->module, path, parts, &session->printout);
    else
        analysis_run(session->module, path, NULL, parts);
    current_module = session->module;
    clock_reset();
    return true;
}

void song_session_close(SONG_SESSION *session)
{
    if (session->module && current_module == session->module)
        current_module = NULL;
    module_free(session->module);
    session->module = nullptr;
    session->path.clear();
    std::vector<unsigned char>().swap(session->bytes);
    std::string().swap(session->printout);
}
