// The size of the scene's picture: the program's window and a video frame
// before any enlargement. Plain constants, for code that takes no Allegro.
#pragma once

enum { PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480 };
