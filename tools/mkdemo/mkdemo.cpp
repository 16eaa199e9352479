// Writes the bundled demo module, "quorvela two": a short song in A minor for
// bass, drums, arpeggiated chords and a lead, one part per channel.
#include <cstdio>

#include "modwriter.h"
#include "song.h"
#include "synth.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkdemo OUTPUT.mod\n");
        return 2;
    }
    MW_MODULE m;
    m.title = "quorvela two";
    make_samples(m);
    if (!make_song(m))
        return 1;
    if (!mw_write(argv[1], m)) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
