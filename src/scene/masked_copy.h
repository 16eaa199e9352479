// The scene's pictures onto its page with colour 0 left out: the pixels of
// Allegro's masked_blit between 8-bit bitmaps, with its clipping, eight
// pixels at a time. Allegro's own tests every pixel, and the pictures'
// copies are most of a frame's drawing.
#pragma once
#include <allegro.h>

// As masked_blit(source, page, sx, sy, dx, dy, w, h) for two 8-bit bitmaps:
// the rectangle is cut to `source` and to `page`'s clipping rectangle, and
// every pixel of it but those of colour 0 is copied.
void masked_copy(BITMAP *source, BITMAP *page, int sx, int sy, int dx, int dy, int w, int h);
