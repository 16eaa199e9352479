// Allegro's LZSS compression, as `dat` packs a datafile as a whole ("slh!")
// or object by object: the unpacking side only.
#pragma once
#include <cstddef>
#include <vector>

// Appends to `out` what the `size` packed bytes at `in` unpack to, stopping
// when the input ends or `out` has grown by `limit` bytes. Returns the number
// of bytes appended; the caller tells a cut stream by a count short of what it
// expects.
size_t lzss_unpack(const unsigned char *in, size_t size, size_t limit, std::vector<unsigned char> &out);
