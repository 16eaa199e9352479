// Shared by the tests of roles chosen by sound: the rows of a fixture
// pattern, the note names by number, and the analysis report of a record.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/analysis.h"
#include "analysed.h"

enum { ROWS = 64 };

enum NOTE_NAME { C, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

// `mod` analysed into `analysed`, and the report the analysis writes.
inline std::string run_analysis(MODULE *mod)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    analyse(mod, "fixture", out);
    fclose(out);
    std::string report(text, size);
    free(text);
    return report;
}
