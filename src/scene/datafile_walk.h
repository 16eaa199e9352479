// The walk over a datafile's bytes that start-up makes before Allegro loads
// them: Allegro's load_datafile trusts every count and size in the file and
// crashes on a damaged one, so only what its loaders take without harm passes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The most bytes a datafile may take, packed or unpacked: the whole file,
// each object once unpacked, and all of them together. The picture datafile
// is well under a megabyte; a hostile one must not take all memory.
constexpr size_t DATAFILE_MOST_BYTES = 64u << 20;

// `datafile`: the `size` bytes after the packfile header, from the "ALL."
// magic on, with a file packed as a whole already unpacked. True when every
// announced property and object is there in full, of a kind that loads
// safely, and all of it unpacks within DATAFILE_MOST_BYTES; then `plain` holds
// the same datafile with every object stored unpacked, the bytes to hand to
// Allegro. When false, `problem` says what is wrong for the refusals a reader
// can act on (a bitmap short of its pixels, an object past the size limit),
// and is left empty for a file that is merely damaged.
bool datafile_walk(const unsigned char *datafile, size_t size, std::vector<unsigned char> &plain,
                   std::string &problem);
