#include "playback/playback.h"

DUH *duh;
AL_DUH_PLAYER *dp;
DUH_SIGRENDERER *duhsr;
DUMB_IT_SIGRENDERER *itsr;

void playback_start(const char *filename) { (void)filename; }
void playback_stop() {}
void update_current_data() {}
