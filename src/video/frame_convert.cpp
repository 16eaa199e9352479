#include "video/frame_convert.h"

#include <cmath>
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

// Chroma values are kept in 1/CHROMA_STEPS steps; four summed fit in 16 bits.
enum { CHROMA_STEPS = 64 };

void palette_yuv_lookup(const uint8_t palette[256][3], YUV_LOOKUP *lookup)
{
    // BT.709 luma weights; limited range puts luma on 16-235, chroma on 16-240.
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    for (int i = 0; i < 256; i++) {
        const double r = palette[i][0] / 255.0, g = palette[i][1] / 255.0, b = palette[i][2] / 255.0;
        const double luma = kr * r + kg * g + kb * b;
        const double cb = 128 + 224 * (b - luma) / (2 * (1 - kb));
        const double cr = 128 + 224 * (r - luma) / (2 * (1 - kr));
        lookup->y[i] = (uint8_t)lround(16 + 219 * luma);
        lookup->cbcr[i] = (uint32_t)lround(cb * CHROMA_STEPS) | (uint32_t)lround(cr * CHROMA_STEPS) << 16;
    }
}

size_t yuv420p_frame_bytes(int scale)
{
    const size_t luma = (size_t)VIDEO_SOURCE_W * scale * VIDEO_SOURCE_H * scale;
    return luma + luma / 2;
}

// The luma plane: each scene row widened once, then copied to its `scale` rows.
static void luma_plane(const uint8_t *pixels, int pitch, const uint8_t y_of[256], int scale, uint8_t *out)
{
    const int w = VIDEO_SOURCE_W * scale;
    for (int y = 0; y < VIDEO_SOURCE_H; y++) {
        const uint8_t *src = pixels + (ptrdiff_t)y * pitch;
        uint8_t *row = out + (size_t)y * scale * w;
        if (scale == 1) {
            for (int x = 0; x < VIDEO_SOURCE_W; x++)
                row[x] = y_of[src[x]];
        } else {
            for (int x = 0; x < VIDEO_SOURCE_W; x++)
                memset(row + x * scale, y_of[src[x]], (size_t)scale);
        }
        for (int k = 1; k < scale; k++)
            memcpy(row + (size_t)k * w, row, (size_t)w);
    }
}

// The two chroma planes: every value the rounded mean of the 2 x 2 output
// pixels it covers, looked up through the scene pixels those pixels enlarge.
static void chroma_planes(const uint8_t *pixels, int pitch, const uint32_t cbcr[256], int scale, uint8_t *cb,
                          uint8_t *cr)
{
    const int cw = VIDEO_SOURCE_W * scale / 2, ch = VIDEO_SOURCE_H * scale / 2;
    int column[VIDEO_SOURCE_W * VIDEO_MAX_SCALE];  // output column -> scene column
    for (int x = 0; x < VIDEO_SOURCE_W * scale; x++)
        column[x] = x / scale;
    for (int y = 0; y < ch; y++) {
        const uint8_t *top = pixels + (ptrdiff_t)(2 * y / scale) * pitch;
        const uint8_t *bottom = pixels + (ptrdiff_t)((2 * y + 1) / scale) * pitch;
        uint8_t *cb_row = cb + (size_t)y * cw, *cr_row = cr + (size_t)y * cw;
        for (int x = 0; x < cw; x++) {
            const int left = column[2 * x], right = column[2 * x + 1];
            const uint32_t sum = cbcr[top[left]] + cbcr[top[right]] + cbcr[bottom[left]] + cbcr[bottom[right]];
            const uint32_t half = 2 * CHROMA_STEPS;  // rounds the mean of four to the nearest whole value
            cb_row[x] = (uint8_t)(((sum & 0xffff) + half) / (4 * CHROMA_STEPS));
            cr_row[x] = (uint8_t)(((sum >> 16) + half) / (4 * CHROMA_STEPS));
        }
    }
}

void frame_to_yuv420p(const uint8_t *pixels, int pitch, const YUV_LOOKUP &lookup, int scale, uint8_t *yuv)
{
    const size_t luma = (size_t)VIDEO_SOURCE_W * scale * VIDEO_SOURCE_H * scale;
    luma_plane(pixels, pitch, lookup.y, scale, yuv);
    chroma_planes(pixels, pitch, lookup.cbcr, scale, yuv + luma, yuv + luma + luma / 4);
}
