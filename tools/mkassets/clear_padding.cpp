// Clears the unused fourth byte of every palette entry in an uncompressed
// Allegro datafile. The `dat` tool stores each palette as Allegro's in-memory
// RGB records, whose padding byte it never sets, so without this the datafile
// would hold stray memory and differ from build to build.
//   clear_padding FILE.dat
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

unsigned long read_be32(const std::vector<unsigned char> &b, size_t at)
{
    return ((unsigned long)b[at] << 24) | ((unsigned long)b[at + 1] << 16) |
           ((unsigned long)b[at + 2] << 8) | b[at + 3];
}

bool tag_at(const std::vector<unsigned char> &b, size_t at, const char *tag)
{
    return at + 4 <= b.size() && memcmp(&b[at], tag, 4) == 0;
}

// Walks the object list; returns false on anything but a plain uncompressed
// datafile, leaving the buffer partly cleared at worst.
bool clear_palettes(std::vector<unsigned char> &b)
{
    if (!tag_at(b, 0, "slh.") || !tag_at(b, 4, "ALL."))
        return false;
    unsigned long count = read_be32(b, 8);
    size_t at = 12;
    for (unsigned long i = 0; i < count; i++) {
        while (tag_at(b, at, "prop")) {
            if (at + 12 > b.size())
                return false;
            at += 12 + read_be32(b, at + 8);
        }
        if (at + 12 > b.size())
            return false;
        bool palette = tag_at(b, at, "PAL ");
        unsigned long size = read_be32(b, at + 4);
        if (read_be32(b, at + 8) != size || at + 12 + size > b.size())
            return false;  // a packed chunk: not written with -c0
        at += 12;
        if (palette)
            for (unsigned long e = 3; e < size; e += 4)
                b[at + e] = 0;
        at += size;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: clear_padding FILE.dat\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    if (!clear_palettes(bytes)) {
        fprintf(stderr, "clear_padding: %s is not an uncompressed datafile\n", argv[1]);
        return 1;
    }
    f = fopen(argv[1], "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
