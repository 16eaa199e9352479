// Allegro's Unix drivers do their periodic work (reading the X server's
// events, keeping the sound card's buffer filled) in callbacks that a
// background thread calls every 10 ms. The thread Allegro starts for them
// wakes every millisecond to see whether 10 ms have gone by; this one sleeps
// until the next 10 ms tick, calling the same callbacks on the same schedule
// and honouring the same holds, so a program at rest is woken a tenth as
// often.
#pragma once

// Puts this program's background thread in place of Allegro's own. Call it
// before allegro_init(); Allegro then starts, uses and stops it as its own.
void background_thread_install();
