// libFuzzer target: the IT 2.14/2.15 sample decompressor on any bytes. The
// first byte chooses 16-bit data (bit 0) and the 2.15 form (bit 1), the next
// three the frames asked for (little-endian); the rest are the blocks. The
// decoder must give exactly the frames asked for or none, and read nothing
// outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "module/it_samples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 4)
        return 0;
    uint64_t frames = bytes[1] | bytes[2] << 8 | (uint64_t)bytes[3] << 16;
    std::vector<int16_t> out;
    bool ok = it_decompress(bytes + 4, size - 4, frames, bytes[0] & 1, bytes[0] & 2, &out);
    if (out.size() != (ok ? frames : 0))
        abort();
    return 0;
}
