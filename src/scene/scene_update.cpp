#include "scene/scene.h"

V3D_f grnd[36][4];
int bugz[2][64][4];
int hills[128][3];

void scene_update() {}
