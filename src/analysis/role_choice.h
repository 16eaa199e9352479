// What the parts of the analysis share while they choose the roles; not for
// use outside src/analysis.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/analysis.h"

uint64_t bit(int ch);
// The note counts of every channel over the whole song.
const uint32_t *totals(const CHANNEL_STATS *st);
bool taken(const ROLE_CHOICE *roles, int ch);
// The channels that hold at least one note, in channel order.
std::vector<int> candidates(const CHANNEL_STATS *st);
// The first channel of `list` whose value no later one beats (strictly
// smaller or larger); 0 for an empty list.
int lowest_of(const std::vector<int> &list, const uint32_t *value);
int highest_of(const std::vector<int> &list, const uint32_t *value);

void choose_roles_by_sound(const CHANNEL_STATS *st, const CHANNEL_SOUND *sound, ROLE_CHOICE *roles);
