#include "playback/duh_loader.h"

#include <dumb.h>

#include <vector>

// DUMB's readers, the ones that check a signature first: each refuses a file
// of another kind, so trying them in turn lets the file's content choose, as
// the module reader's does. The MOD reader, which takes almost anything, last.
static DUH *(*const dumb_readers[])(DUMBFILE *) = {
    dumb_read_xm_quick,
    dumb_read_it_quick,
    dumb_read_s3m_quick,
    dumb_read_mod_quick,
};

DUH *load_duh(const MODULE *mod, const char *filename)
{
    if (!mod || !filename)
        return NULL;
    std::vector<unsigned char> bytes;
    char reason[512];
    if (!module_player_image(mod, filename, &bytes, reason, sizeof reason) || bytes.empty())
        return NULL;
    for (DUH *(*read)(DUMBFILE *) : dumb_readers) {
        DUMBFILE *f = dumbfile_open_memory((const char *)bytes.data(), (long)bytes.size());
        if (!f)
            return NULL;
        DUH *duh = read(f);
        dumbfile_close(f);
        if (duh)
            return duh;
    }
    return NULL;
}
