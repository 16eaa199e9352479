// Compares our reader's cells with libopenmpt's for each module named:
//   build/tools/cellcheck [--all] FILE...
// One line a file: the cells compared and the disagreements by field, then
// the first few disagreements (every one with --all). Exits 1 when any file
// disagrees or cannot be read by either.
#include <cstdio>
#include <cstring>
#include <map>

#include "cell_compare.h"

static bool read_bytes(const char *name, std::vector<unsigned char> *bytes)
{
    FILE *f = fopen(name, "rb");
    if (!f)
        return false;
    unsigned char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The file's comparison on standard output; true when the two agree.
static bool check(const char *name, bool all)
{
    char reason[512];
    MODULE *mod = module_read(name, reason, sizeof reason);
    if (!mod) {
        printf("%s: refused by our reader: %s\n", name, reason);
        return false;
    }
    std::vector<unsigned char> bytes;
    bool ok = read_bytes(name, &bytes);
    CELL_COMPARISON result = ok ? compare_cells(mod, bytes) : CELL_COMPARISON();
    module_free(mod);
    if (!result.opened) {
        printf("%s: not opened by libopenmpt: %s\n", name, ok ? result.error.c_str() : "cannot read the file");
        return false;
    }
    std::map<std::string, int> by_field;
    for (const CELL_DISAGREEMENT &d : result.disagreements)
        by_field[d.field]++;
    printf("%s: %ld cells, %zu disagreements", name, result.cells, result.disagreements.size());
    for (const auto &f : by_field)
        printf(", %s %d", f.first.c_str(), f.second);
    printf("\n");
    size_t shown = all ? result.disagreements.size() : std::min<size_t>(result.disagreements.size(), 8);
    for (size_t i = 0; i < shown; i++) {
        const CELL_DISAGREEMENT &d = result.disagreements[i];
        printf("  pattern %d row %d channel %d %s: ours %s, libopenmpt %s\n", d.pattern, d.row, d.channel,
               d.field.c_str(), d.ours.c_str(), d.theirs.c_str());
    }
    return result.disagreements.empty();
}

int main(int argc, char **argv)
{
    bool all = false, agreed = true;
    int files = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--all")) {
            all = true;
            continue;
        }
        files++;
        agreed &= check(argv[i], all);
    }
    if (!files) {
        fprintf(stderr, "usage: cellcheck [--all] FILE...\n");
        return 2;
    }
    return agreed ? 0 : 1;
}
