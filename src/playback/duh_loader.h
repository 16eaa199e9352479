// Loading a module into DUMB: the one place that hands DUMB the file, so the
// live and the offline player hear the same thing.
#pragma once
#include "module/module.h"

typedef struct DUH DUH;

// Loads the module file `filename`, which `mod` was read from, with DUMB's
// loader for its kind, from the bytes module_player_image gives. NULL when
// the file cannot be read or DUMB refuses it.
DUH *load_duh(const MODULE *mod, const char *filename);
