// The picture datafile: where it is looked for, the checks made before and
// after Allegro loads it, and the loaded objects.
#pragma once
#include <allegro.h>

#include <string>
#include <vector>

#include "scene/datafile_layout.h"
#include "scene/masked_copy.h"

extern DATAFILE *scene_datafile;  // loaded at start-up by the front end, held until exit

// The datafile lies beside the executable. `out` = argv0 with its file name
// replaced by "sivrel2.dat", cut to size - 1 characters: the live program's
// rule, by the path it was started with.
void datafile_path_beside(char *out, size_t size, const char *argv0);

// The datafile of an installed program: `executable`'s folder's
// ../share/sivrel/sivrel2.dat, the parent folder worked out from the text
// where it can be ("/usr/bin/sivrel" gives "/usr/share/sivrel/sivrel2.dat"),
// cut to size - 1 characters.
void datafile_path_installed(char *out, size_t size, const char *executable);

// Finds the datafile of the running program, known by /proc/self/exe so that
// a program started through PATH or a link finds its own (by argv0 when that
// cannot be read): beside it first (the build tree, ./run), then where the
// install step puts it. `out` = the first of the two that exists. False when
// neither does, with `reason` naming both.
bool datafile_find(char *out, size_t size, const char *argv0, char *reason, size_t reason_size);

// True when the file at `path` is an Allegro datafile, plain or packed (as a
// whole or object by object), whose every announced property and object is
// there in full and of a kind Allegro's loaders take without harm, and which
// takes at most 64 MiB packed, unpacked, and per object. Allegro's
// load_datafile checks none of this and crashes on a file cut short; false
// for such a file, a missing one, or anything else.
bool datafile_is_whole(const char *path);

// The same walk; when it passes, `plain` holds the datafile with every object
// stored unpacked, from the "ALL." magic on: what start-up hands to Allegro.
// When it fails, `problem` (if given) names what is wrong where the walk can
// say more than "damaged": a bitmap short of its pixels, a size past the limit.
bool datafile_unpack(const char *path, std::vector<unsigned char> &plain, std::string *problem = nullptr);

// Checks the object list against the layout: at least OBJ_COUNT objects, each
// of its kind, the palette whole. False when it does not fit, with `reason`
// naming `path` and the object.
bool datafile_check_layout(const DATAFILE *d, const char *path, char *reason, size_t size);

// Loads and checks the datafile at `path`: unpacks and walks it once, and has
// Allegro load exactly the walked bytes from a scratch file that has no name,
// so none is left behind. Returns it, or NULL with `reason` saying why,
// naming the file.
DATAFILE *datafile_load_checked(const char *path, char *reason, size_t size);

// The opaque spans of the scene's pictures, by object number, beside the
// datafile they were worked out from; empty until the first is prepared.
extern std::vector<PICTURE_RUNS> scene_picture_runs;

// Works out scene_picture_runs for the bitmaps of datafile `d` (8-bit ones
// among its first OBJ_COUNT objects). datafile_load_checked does this for the
// datafile it returns; call it again whenever the pictures change.
void datafile_prepare_runs(const DATAFILE *d);

// The prepared spans of `picture`, or null when it has none; masked_copy_runs
// checks they still fit it.
const PICTURE_RUNS *datafile_runs_of(const BITMAP *picture);
