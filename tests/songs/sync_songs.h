// Songs that move through their patterns the way real modules do, for the
// tests that hold the picture against the music: a position that starts
// again, jumps to the own position, a restart onto the last position, breaks
// into a row, delayed and looped rows, speed changes inside a pattern and a
// rate that is not a whole number of ticks a second.
#pragma once
#include <vector>

#include "modwriter.h"
#include "xmwriter.h"

struct SYNC_SONG {
    const char *name;  // also the file name, NAME.mod
    MW_MODULE module;
};

// Every song of the table, in a fixed order.
std::vector<SYNC_SONG> sync_songs();

// Songs of six and eight channels (the eight stored as FLT8), with their
// roles on channels a four-channel song does not have.
std::vector<SYNC_SONG> many_channel_songs();

struct XM_SYNC_SONG {
    const char *name;  // also the file name, NAME.xm
    XW_MODULE module;
};

// The songs of sync_songs() as XMs, with the same notes, effects and
// samples, and songs only an XM can hold: patterns of their own lengths and
// notes ended by key offs.
std::vector<XM_SYNC_SONG> xm_sync_songs();
