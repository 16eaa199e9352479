// The judge's word lists.
#include "names.h"

#include <cctype>
#include <vector>

namespace {

std::string lower(const std::string &name)
{
    std::string s;
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    // The word lists are lower case, so names must be too.
    for (char c : name)
        s += (char)tolower((unsigned char)c);
    return s;
}

std::vector<std::string> words_of(const std::string &name)
{
    std::vector<std::string> words;
    std::string w;
    // The added space ends the last word, which would otherwise be lost. Digits and signs split
    // words too: "BD-01 kick2" gives "bd" and "kick".
    for (char c : name + " ") {
        unsigned char u = (unsigned char)c;
        if (isalpha(u)) {
            w += (char)tolower(u);
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}

bool holds_any(const std::string &s, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (s.find(part) != std::string::npos)
            return true;
    return false;
}

// A word that is one of `words`, or starts with one followed by a digit-free
// rest no longer than two letters ("bd", "hh1", "toms", "sdr").
bool word_is_any(const std::string &name, std::initializer_list<const char *> words)
{
    for (const std::string &w : words_of(name))
        for (const char *word : words) {
            std::string v = word;
            // With "hat", "hats" and "hatch" match (at most 5 letters), but "hatred" is too long
            // and "that" starts otherwise.
            if (w == v || (w.compare(0, v.size(), v) == 0 && w.size() <= v.size() + 2))
                return true;
        }
    return false;
}

const std::initializer_list<const char *> LONG_DRUM = {
    "kick", "snare", "drum", "perc", "cymbal", "crash", "clap", "break", "conga", "bongo", "tambourine", "tamb",
    "shaker", "cowbell", "hihat", "hi-hat", "hi hat", "bassd", "bass d", "bass-d", "closedh", "openh", "timbal"};
// Matched by word, since as plain substrings "hat" would be found in "that" and "rim" in "trim".
const std::initializer_list<const char *> SHORT_DRUM = {"hat", "hh", "bd", "sd", "tom", "ride", "rim", "chh",
                                                        "ohh", "cym", "kck", "snr"};
const std::initializer_list<const char *> PITCHED = {
    "lead", "pad", "string", "piano", "guitar", "gtr", "organ", "flute", "choir", "brass", "sax", "bell",
    "voice", "vox", "arp", "chord", "synth", "pluck", "violin", "cello", "horn", "trumpet", "harp",
    "rhodes", "marimba", "vibra", "xylo", "clav", "sitar", "oboe", "clarinet", "whistle", "ocarina",
    "accordion", "harmonica", "saw", "square", "sine", "melody", "celest", "glock", "trombone", "tuba"};

}  // namespace

NAME_KIND name_kind(const std::string &name)
{
    std::string s = lower(name);
    // The order of the tests decides names that fit several lists. "Bass drum" and "cowbell" must
    // be caught here, before "bass" and "bell" are looked for; "synth bass" is then a bass before
    // "synth" can make it pitched.
    if (holds_any(s, LONG_DRUM) || word_is_any(s, SHORT_DRUM))
        return NAMED_DRUM;
    if (s.find("bass") != std::string::npos)
        return NAMED_BASS;
    if (holds_any(s, PITCHED))
        return NAMED_PITCHED;
    return NAMED_UNKNOWN;
}

// Doesn't check that the name is a drum's, so call it only after name_kind says so. The first
// match wins: "kick+hat" is low, "snare hat" high.
NAMED_DRUM_KIND named_drum_kind(const std::string &name)
{
    std::string s = lower(name);
    if (holds_any(s, {"kick", "bassd", "bass d", "bass-d"}) || word_is_any(s, {"bd", "kck"}))
        return NAMED_KIND_LOW;
    if (holds_any(s, {"hihat", "hi-hat", "hi hat", "cymbal", "crash", "shaker", "tamb", "closedh", "openh"}) ||
        word_is_any(s, {"hat", "hh", "ride", "chh", "ohh", "cym"}))
        return NAMED_KIND_HIGH;
    if (holds_any(s, {"snare", "clap", "conga", "bongo"}) || word_is_any(s, {"sd", "tom", "rim", "snr"}))
        return NAMED_KIND_MIDDLE;
    // Drum names that tell no kind end here, such as "perc", "break" or "cowbell".
    return NAMED_KIND_NONE;
}
