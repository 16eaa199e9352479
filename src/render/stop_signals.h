// The signals that stop a render: Ctrl-C (SIGINT), a kill (SIGTERM), a
// closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT). Each is caught and noted, so
// that the render going on stops at its next step, kills its ffmpeg, removes
// its temporary files and ends with the status a shell gives a process that
// such a signal ended.
#pragma once
#include <csignal>
#include <string>

// 0 until a stop signal comes; then the number of the last one.
extern volatile sig_atomic_t render_stop_signal;

// Catches the stop signals into render_stop_signal, without restarting the
// call a signal interrupts, so that a write to ffmpeg that blocks returns at
// once. A stop signal that was ignored when the program started stays
// ignored, as nohup and a script's background job ask. Ignores SIGPIPE, so a
// write to a dead ffmpeg fails with EPIPE instead of ending the renderer.
void render_catch_stop_signals();

// The exit status for a run that `sig` stopped: 128 + sig (130 for SIGINT,
// 143 for SIGTERM).
int render_signal_status(int sig);

// The signal's name as kill -l spells it with SIG before it: "SIGTERM"; any
// other signal as "signal N".
std::string render_signal_name(int sig);
