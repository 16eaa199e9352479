#include "video/frame_convert.h"

#include <cstring>

void palette_lookup(const uint8_t palette[256][3], uint32_t lookup[256])
{
    for (int i = 0; i < 256; i++) {
        const uint8_t bytes[4] = {palette[i][0], palette[i][1], palette[i][2], 0};
        memcpy(&lookup[i], bytes, 4);
    }
}

void frame_to_rgb24(const uint8_t *pixels, int pitch, const uint32_t lookup[256], uint8_t *rgb)
{
    for (int y = 0; y < VIDEO_SOURCE_H; y++) {
        const uint8_t *src = pixels + (ptrdiff_t)y * pitch;
        for (int x = 0; x < VIDEO_SOURCE_W; x++) {
            memcpy(rgb, &lookup[src[x]], 4);
            rgb += 3;
        }
    }
}
