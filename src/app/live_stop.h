// The signals that stop the live program: Ctrl-C (SIGINT), a kill (SIGTERM),
// a closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT). Allegro's own handler for
// some of them shuts Allegro down inside the signal, which hangs for good
// when the signal lands in an X call holding the display's lock. Ours only
// notes the signal; the frame loop and start-up look at the note and end the
// program through its normal shutdown.
#pragma once
#include <csignal>

// 0 until a stop signal comes; then the number of the last one.
extern volatile sig_atomic_t live_stop_signal;

// Call first thing in main, before Allegro starts. Notes which stop signals
// are ignored (as nohup or a script's background job leaves them) and holds
// (blocks) all four, so that one that comes during Allegro's start-up waits
// for our handlers, and the threads Allegro starts never take one.
void live_stop_hold();

// Call once Allegro has started (its handlers are in place by then). Catches
// each stop signal into live_stop_signal, restarting the call it interrupts;
// a signal that was ignored at live_stop_hold stays ignored. Then lets the
// four through on the calling thread: one that came while they were held
// arrives at once.
void live_stop_catch();

// The exit status for a run that `sig` stopped: 128 + sig, as a shell reports
// a program that signal ended (130 for SIGINT, 143 for SIGTERM).
int live_stop_status(int sig);
