// Loading a module into DUMB: the one place that hands DUMB the file, so the
// live and the offline player hear the same thing.
#pragma once
#include <vector>

#include "module/module.h"

typedef struct DUH DUH;

// Loads the module file `filename`, which `mod` was read from, with DUMB's
// reader for the format the module reader recognised (and no other), from
// the bytes module_player_image gives. NULL when the file cannot be read or
// that reader refuses it.
DUH *load_duh(const MODULE *mod, const char *filename);

// The same from bytes already made by module_player_bytes (the fuzz targets
// and the tests hand them over without a file).
DUH *load_duh_from_bytes(const MODULE *mod, const std::vector<unsigned char> &bytes);
