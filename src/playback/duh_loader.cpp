#include "playback/duh_loader.h"

#include <dumb.h>

#include <vector>

// DUMB's reader for the format the module reader recognised. Only that one:
// another reader taking bytes the right one refuses (DUMB's MOD reader takes
// almost anything, as a 15-sample module) would play a song that is not the
// one shown.
static DUH *(*reader_for(const MODULE *mod))(DUMBFILE *)
{
    switch (module_player_reader(mod)) {
    case PLAYER_READER_XM: return dumb_read_xm_quick;
    case PLAYER_READER_S3M: return dumb_read_s3m_quick;
    case PLAYER_READER_IT: return dumb_read_it_quick;
    case PLAYER_READER_MOD: return dumb_read_mod_quick;
    }
    return NULL;
}

DUH *load_duh(const MODULE *mod, const char *filename)
{
    if (!mod || !filename)
        return NULL;
    std::vector<unsigned char> bytes;
    char reason[512];
    if (!module_player_image(mod, filename, &bytes, reason, sizeof reason) || bytes.empty())
        return NULL;
    return load_duh_from_bytes(mod, bytes);
}

DUH *load_duh_from_bytes(const MODULE *mod, const std::vector<unsigned char> &bytes)
{
    DUH *(*read)(DUMBFILE *) = mod ? reader_for(mod) : NULL;
    if (!read || bytes.empty())
        return NULL;
    DUMBFILE *f = dumbfile_open_memory((const char *)bytes.data(), (long)bytes.size());
    if (!f)
        return NULL;
    DUH *duh = read(f);
    dumbfile_close(f);
    return duh;
}
