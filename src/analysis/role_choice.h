// What the parts of the analysis share while they choose the roles and
// write the report; not for use outside src/analysis.
#pragma once
#include <cstdint>
#include <vector>

// The roles while they are being chosen.
struct ROLE_CHOICE {
    int bass, drum, arpeggio, melody, most_notes, fewest_notes;
    uint64_t taken_channels;  // bit 1 << ch for every channel already taken
};

// Writes to the report of the run in progress (nothing when it has none).
__attribute__((format(printf, 1, 2))) void report(const char *format, ...);
void report_case_and_flags(const char *message, const ROLE_CHOICE *roles);

uint64_t bit(int ch);
// The note counts of every channel over the whole song.
const uint32_t *totals();
bool taken(const ROLE_CHOICE *roles, int ch);
// The channels that hold at least one note, in channel order.
std::vector<int> candidates();
// The first channel of `list` whose value no later one beats (strictly
// smaller or larger); 0 for an empty list.
int lowest_of(const std::vector<int> &list, const uint32_t *value);
int highest_of(const std::vector<int> &list, const uint32_t *value);

void choose_roles_by_sound(ROLE_CHOICE *roles);
void print_report(const ROLE_CHOICE *roles);
