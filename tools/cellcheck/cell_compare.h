// Our reader's pattern cells against libopenmpt's reading of the same file,
// cell by cell: note, instrument, volume column, effect and parameter. The
// library changes some cells as it loads them, the same way for every file;
// those changes are undone before comparing (see cell_compare.cpp), so what
// is left is a cell the two read differently.
#pragma once
#include <string>
#include <vector>

#include "module/module.h"

struct CELL_DISAGREEMENT {
    int pattern, row, channel;  // channel as the dump numbers it
    std::string field;          // "note", "instrument", "volume", "effect", "parameter", "rows", "channels"
    std::string ours, theirs;
};

struct CELL_COMPARISON {
    bool opened = false;  // libopenmpt read the file
    std::string error;    // why it did not
    long cells = 0;       // cells compared
    std::vector<CELL_DISAGREEMENT> disagreements;
};

// Compares `mod` with libopenmpt's reading of `bytes`, the file it was read from.
CELL_COMPARISON compare_cells(const MODULE *mod, const std::vector<unsigned char> &bytes);
