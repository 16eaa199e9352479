// Allegro's X driver keeps the screen in an image it shares with the X
// server and sends the part of it a drawing call changed. With its function
// for that, found at run time, the live program converts the page straight
// into the shared image and sends it once a frame, with no copy between.
#pragma once

// Whether the screen open now is Allegro's X screen of 32-bit pixels in
// memory, with the driver's functions at hand: then its lines may be written
// directly, and x_screen_send puts them up.
bool x_screen_find();

// Sends the rectangle (x, y, w, h) of the screen's lines to the X server now:
// Allegro's driver queues the image's request, and its own thread would only
// flush it at the next of its 10 ms ticks, so that frames made 60 times a
// second would reach the server unevenly and up to 10 ms late. Only after
// x_screen_find has said yes.
void x_screen_send(int x, int y, int w, int h);
