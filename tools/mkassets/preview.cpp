// Draws a still of the scene from a packed sivrel2.dat, in the program's own
// layout, so the pictures can be judged together: preview DATAFILE OUT.pcx
#include <allegro.h>

#include <cerrno>
#include <cstdio>

// Renders without a display by painting one 640x480 8-bit page from back to front: sky, blocks,
// hills, bugs, ground, drums and tiles, then text, so each layer covers the ones before it. The
// helpers share only this page and the datafile array, whose pictures they pick by fixed index.
// ROW sets how far hills, ground, drums and tiles have scrolled, and FRAME picks the bugs'
// picture.
static BITMAP *object(DATAFILE *d, int i)
{
    return (BITMAP *)d[i].dat;
}

static void draw_blocks(BITMAP *page, DATAFILE *d)
{
    const int notes[] = {96, 140, 64, 180, 120};
    for (int c = 0; c < 5; c++)
        masked_blit(object(d, 9), page, 0, 0, 200 * c - 70, 256 - notes[c], 255, 127 + 128);
}

// A bass line on every second row, wandering over the octave; the previous
// pattern plays the same line, 3840 ticks further back.
static int bass_note(int c)
{
    const int line[] = {0, 4, 7, 11, 9, 5, 2, 10, 3, 6, 1, 8, 0, 5, 9, 4};
    // The -1 on odd rows matches no pass of draw_hills, so those rows draw nothing.
    return c % 2 ? -1 : line[(c / 2) % 16];
}

static void draw_hills(BITMAP *page, DATAFILE *d, int row)
{
    // Higher notes go first so that lower, nearer hills overlap them. Pass 12 (note 11) clamps to
    // object 2 at y 210; pass 1 (note 0) takes object 6 at y 320.
    for (int p = 12; p >= 1; p--) {
        int hillb = (p - 2) / 2;
        hillb = hillb < 0 ? 0 : (hillb > 4 ? 4 : hillb);
        BITMAP *hill = object(d, 6 - hillb);
        for (int c = 0; c < 63; c++) {
            int note = bass_note(c);
            if (note + 1 != p)
                continue;
            // Divides spacing and scroll for parallax: note 0 moves a full pixel per row, note 11
            // a sixth.
            int k = note / 2 + 1;
            masked_blit(hill, page, 0, 0, (60 * c) / k - (row + 3840) / k + 640, 320 - 10 * note, 255, 127);
            masked_blit(hill, page, 0, 0, (60 * c) / k - row / k + 640, 320 - 10 * note, 255, 127);
        }
    }
}

static void draw_bugs(BITMAP *page, DATAFILE *d, bool first_frame)
{
    // Left, top and side of the square each bug is scaled to.
    const int bugs[][3] = {{0, 150, 20}, {30, 120, 36}, {70, 170, 28}, {120, 60, 80},
                           {230, 100, 48}, {330, 40, 150}, {500, 150, 24}, {560, 120, 64}};
    for (const auto &b : bugs)
        stretch_sprite(page, object(d, first_frame ? 7 : 8), b[0], b[1], b[2], b[2]);
}

static void draw_ground(BITMAP *page, DATAFILE *d, int row)
{
    rectfill(page, 0, 360, 640, 480, 116);
    V3D_f q[4];
    V3D_f *v[4] = {&q[0], &q[1], &q[2], &q[3]};
    // Strips are 480 wide at the bottom and 120 at y 360, and every second one is left as plain
    // band. The bottom edge moves four pixels per row, the far edge one, in step with the drums
    // and tiles.
    for (int c = 0; c < 36; c += 2) {
        double X = 480.0 * c + 640 - 4 * row;
        q[0] = {(float)X, 480, 1, 255, 255, 0};
        q[1] = {(float)(X / 4 + 240), 360, 50, 255, 1, 0};
        q[2] = {(float)((X - 480) / 4 + 240), 360, 50, 1, 1, 0};
        q[3] = {(float)(X - 480), 480, 1, 1, 255, 0};
        quad3d_f(page, POLYTYPE_ATEX, object(d, 1), v[0], v[1], v[2], v[3]);
    }
}

static void draw_drums_and_tiles(BITMAP *page, DATAFILE *d, int row)
{
    for (int c = 0; c < 64; c += 4)
        masked_blit(object(d, 13), page, 0, 0, 128 * c - row + 640, 232, 127, 127);
    for (int c = 0; c < 12; c++)
        masked_blit(object(d, 0), page, 0, 0, 64 * c - row % 64, 328, 127, 127);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: preview DATAFILE OUT.pcx [ROW] [FRAME]\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    // Must precede loading, which converts bitmaps to the current depth; the drawing relies on raw
    // palette indices.
    set_color_depth(8);
    DATAFILE *d = load_datafile(argv[1]);
    if (!d) {
        fprintf(stderr, "preview: cannot load %s\n", argv[1]);
        return 1;
    }
    int row = argc > 3 ? atoi(argv[3]) : 1000;
    bool first_frame = argc > 4 ? atoi(argv[4]) == 0 : true;
    RGB *pal = (RGB *)d[10].dat;
    // makecol below searches this palette for the nearest black.
    select_palette(pal);
    BITMAP *page = create_bitmap(640, 480);
    clear_to_color(page, 252);
    draw_blocks(page, d);
    draw_hills(page, d, row);
    draw_bugs(page, d, first_frame);
    draw_ground(page, d, row);
    draw_drums_and_tiles(page, d, row);
    int ink = makecol(0, 0, 0);
    textprintf_centre_ex(page, font, 320, 120, ink, -1, "poscent:%f", 0.25);
    textout_centre_ex(page, font, "C-2 01 --- | --- -- --- | E-3 02 C00 | --- -- ---", 320, 240, ink, -1);
    textout_centre_ex(page, font, "order 1/12  pattern 3  row 17", 320, 260, ink, -1);
    return save_bitmap(argv[2], page, pal) == 0 ? 0 : 1;
}
