// The IT 2.14 and 2.15 compressed sample forms, decoded: for the IT reader
// and the fuzz target that feeds the decoder any bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The IT 2.14 compressed form (2.15 with `twice_delta`): blocks of a 16-bit
// byte count and a bit stream, each decoding to at most 0x8000 8-bit or 0x4000
// 16-bit frames. Decodes `frames` frames from the `size` bytes at `data` into
// `out`; false, with `out` cleared, when a block runs past `size` or its bits
// name a width the format does not have.
bool it_decompress(const unsigned char *data, size_t size, uint64_t frames, bool sixteen_bit, bool twice_delta,
                   std::vector<int16_t> *out);
