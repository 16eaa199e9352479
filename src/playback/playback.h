// Playback through DUMB and the per-frame update that follows it.
#pragma once
#include <aldumb.h>

extern DUH *duh;
extern AL_DUH_PLAYER *dp;
extern DUH_SIGRENDERER *duhsr;
extern DUMB_IT_SIGRENDERER *itsr;

// Loads `filename` into DUMB and starts the player; handles stay NULL on failure.
void playback_start(const char *filename);

// Stops the player and releases the module; accepts NULL handles.
void playback_stop();

// Once per frame: poll the player, follow tempo/order/row, then the scene state.
void update_current_data();
