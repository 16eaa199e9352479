// The walk over a datafile's bytes that start-up makes before Allegro loads
// them: Allegro's load_datafile trusts every count and size in the file and
// crashes on a damaged one, so only what its loaders take without harm passes.
#pragma once
#include <cstddef>
#include <vector>

// `datafile`: the `size` bytes after the packfile header, from the "ALL."
// magic on, with a file packed as a whole already unpacked. True when every announced
// property and object is there in full and of a kind that loads safely; then
// `plain` holds the same datafile with every object stored unpacked, the bytes
// to hand to Allegro.
bool datafile_walk(const unsigned char *datafile, size_t size, std::vector<unsigned char> &plain);
