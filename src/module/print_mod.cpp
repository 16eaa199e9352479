// The module dump on standard output.
#include <cstdio>

#include "module/module.h"

// Copies at most `size` bytes of module text up to the first zero, with every
// byte that is not printable ASCII shown as '.', so a module cannot send
// control sequences to the terminal.
static void printable_text(char *out, const unsigned char *text, int size)
{
    int i = 0;
    for (; i < size && text[i]; i++)
        out[i] = (text[i] >= 0x20 && text[i] <= 0x7E) ? (char)text[i] : '.';
    out[i] = 0;
}

static void print_cell(const CELL *c)
{
    char text[CELL_TEXT_BYTES];
    module_format_cell(text, c);
    printf("%s\t", text);
}

static void print_pattern(const MODULE *mod, int p)
{
    printf("Pattern %i\n", p);
    printf("Channel 0\tChannel 1\tChannel 2\tChannel 3\n");
    for (int r = 0; r < MOD_ROWS; r++) {
        for (int ch = 0; ch < MOD_CHANNELS; ch++)
            print_cell(&mod->pattern[p][r][ch]);
        printf("\n");
    }
}

void module_print_dump(const MODULE *mod)
{
    char text[23];
    printable_text(text, mod->title, 20);
    printf("Title: %s\n\n", text);
    for (int s = 0; s < MOD_SAMPLES; s++) {
        printable_text(text, mod->sample_headers[s], 22);
        if (text[0])
            printf("Sample %i text: %s\n", s, text);
        else
            printf("Sample %i text:\n", s);
    }
    printf("\nPatterns played: %i\n", mod->song_length);
    printf("Pattern order: ");
    for (int c = 0; c < mod->song_length; c++)
        printf("%2i ", mod->order[c]);
    printf("\n\nNumber of patterns: %i\n", mod->last_pattern + 1);
    printf("Pattern data:\n");
    for (int p = 0; p <= mod->last_pattern; p++)
        print_pattern(mod, p);
    printf("\nEND OF MODULE DATA\n");
}
