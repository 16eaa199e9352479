// Writes the bundled demo module.
#include <cstdio>
#include <cmath>

#include "modwriter.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkdemo OUTPUT.mod\n");
        return 2;
    }
    MW_MODULE m;
    m.title = "quorvela two";
    m.samples[0].name = "square";
    for (int i = 0; i < 64; i++)
        m.samples[0].data.push_back(i < 32 ? 60 : -60);
    m.samples[0].loop_length = 64;
    m.patterns.resize(1);
    for (int r = 0; r < 64; r += 4)
        m.patterns[0].cell[r][0] = mw_cell("C-2", 1);
    m.order = {0};
    if (!mw_write(argv[1], m)) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
