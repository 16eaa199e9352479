#include "scene/scene.h"
#include "scene/assets.h"

void scene_draw(BITMAP *page)
{
    masked_blit((BITMAP *)data[OBJ_TILE].dat, page, 0, 0, 100, 100, 127, 127);
}
