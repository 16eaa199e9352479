// The module dump on standard output: the title, the header's facts, the
// names, the order list and every pattern at its own length, in the
// notation of the module's tracker.
#include <cstdio>
#include <string>

#include "module/module.h"

// Module text up to its first zero, with every byte that is not printable
// ASCII shown as '.', so a module cannot send control sequences to the terminal.
static std::string printable_text(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (!c)
            break;
        out += (c >= 0x20 && c <= 0x7E) ? (char)c : '.';
    }
    return out;
}

// Each name's line; a name with a kind in `kinds` is followed by a line of it.
static void print_names(FILE *out, const char *kind, const std::vector<std::string> &names, int first_number,
                        const std::vector<std::string> &kinds = {})
{
    for (size_t i = 0; i < names.size(); i++) {
        std::string text = printable_text(names[i]);
        if (text.empty())
            fprintf(out, "%s %i text:\n", kind, first_number + (int)i);
        else
            fprintf(out, "%s %i text: %s\n", kind, first_number + (int)i, text.c_str());
        if (i < kinds.size() && !kinds[i].empty())
            fprintf(out, "%s %i kind: %s\n", kind, first_number + (int)i, printable_text(kinds[i]).c_str());
    }
}

// One order entry: the pattern number, or the marks of the trackers that
// have them for "skip this position" and "the song ends here".
static void print_order_entry(FILE *out, const MODULE *mod, int number)
{
    if (mod->order_has_markers && number == 254)
        fprintf(out, "+++ ");
    else if (mod->order_has_markers && number == 255)
        fprintf(out, "--- ");
    else
        fprintf(out, "%2i ", number);
}

static void print_pattern(FILE *out, const MODULE *mod, int p)
{
    fprintf(out, "Pattern %i\n", p);
    for (int ch = 0; ch < mod->channels; ch++)
        fprintf(out, ch + 1 < mod->channels ? "Channel %i\t" : "Channel %i\n", ch);
    int rows = module_pattern_rows(mod, p);
    for (int r = 0; r < rows; r++) {
        for (int ch = 0; ch < mod->channels; ch++) {
            char text[CELL_TEXT_BYTES];
            module_format_cell(text, mod, module_cell(mod, p, r, ch));
            fprintf(out, "%s\t", text);
        }
        fprintf(out, "\n");
    }
}

void module_write_dump(const MODULE *mod, FILE *out)
{
    fprintf(out, "Title: %s\n\n", printable_text(mod->title).c_str());
    for (const std::string &line : mod->header_lines)
        fprintf(out, "%s\n", printable_text(line).c_str());
    if (!mod->header_lines.empty())
        fprintf(out, "\n");
    print_names(out, "Instrument", mod->instrument_names, mod->names_numbered_from);
    print_names(out, "Sample", mod->sample_names, mod->names_numbered_from, mod->sample_kinds);
    fprintf(out, "\nPatterns played: %i\n", mod->song_length);
    fprintf(out, "Pattern order: ");
    for (int c = 0; c < mod->song_length; c++)
        print_order_entry(out, mod, mod->order[c]);
    fprintf(out, "\n\nNumber of patterns: %i\n", (int)mod->patterns.size());
    fprintf(out, "Pattern data:\n");
    for (int p = 0; p < (int)mod->patterns.size(); p++)
        print_pattern(out, mod, p);
    fprintf(out, "\nEND OF MODULE DATA\n");
}

void module_print_dump(const MODULE *mod) { module_write_dump(mod, stdout); }
