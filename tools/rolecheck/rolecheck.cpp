// rolecheck: judges the role choice on real modules against the names their
// authors gave the voices. The program itself never reads those names; this
// tool does, as the judge.
//
//   build/tools/rolecheck [--written] [--profiles] FILE...
//
// For each file: every channel's main voice (the instrument it plays most,
// and that instrument's most played sample), whether its name says drum or
// bass, the roles chosen and the coverage (the share of rows where some
// channel started a note within the last 4 rows that have the bass, drum or
// melody channel starting one too). Then the totals: drums on a drum-named
// channel among files with one, bass on a bass-named channel likewise, and
// coverage median and lowest. --written drops the sample data first, so the
// roles come from the written notes as they did before voices were profiled;
// --profiles prints every sample's profile beside its name.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/voice_profile.h"

namespace {

enum NAME_KIND { NAMED_OTHER, NAMED_DRUM, NAMED_BASS };

std::vector<std::string> words_of(const std::string &name)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : name) {
        unsigned char u = (unsigned char)c;
        if (isalpha(u)) {
            w += (char)tolower(u);
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

NAME_KIND kind_of(const std::string &name)
{
    std::string lower;
    for (char c : name)
        lower += (char)tolower((unsigned char)c);
    static const char *const drum_parts[] = {"kick", "snare", "hihat", "hi-hat", "hi hat", "cymbal", "crash",
                                             "drum", "clap", "perc", "conga", "bongo", "cowbell", "tamb",
                                             "shaker", "bassd", "bass d", "bass-d", "timbal", "hithat", "hicl",
                                             "hiop", "closedh", "openh"};
    static const char *const drum_words[] = {"bd", "sd", "hh", "hat", "hats", "tom", "toms", "ride", "kit",
                                             "rim", "cym", "kck", "snr", "bdrum", "sdrum"};
    for (const char *part : drum_parts)
        if (lower.find(part) != std::string::npos)
            return NAMED_DRUM;
    for (const std::string &w : words_of(name))
        for (const char *word : drum_words)
            if (w == word || (w.size() > 2 && (w.compare(0, 2, "hh") == 0 || w.compare(0, 3, "chh") == 0 || w.compare(0, 3, "ohh") == 0)))
                return NAMED_DRUM;
    return lower.find("bass") != std::string::npos ? NAMED_BASS : NAMED_OTHER;
}

std::string name_at(const std::vector<std::string> &names, int index)
{
    return index >= 0 && (size_t)index < names.size() ? names[index] : std::string();
}

struct CHANNEL_VOICE {
    int instrument = 0, sample = -1;
    NAME_KIND kind = NAMED_OTHER;
};

// The instrument each channel plays most, and the sample that instrument
// plays most there; named by the instrument, or where that says nothing, the sample.
std::vector<CHANNEL_VOICE> main_voices(const MODULE *mod)
{
    int channels = std::min(mod->channels, (int)MODULE_MOST_CHANNELS);
    std::vector<std::vector<int>> by_instrument(channels, std::vector<int>(256, 0));
    std::vector<std::vector<std::vector<int>>> by_sample(channels, std::vector<std::vector<int>>(256));
    std::vector<int> last(channels, 0);
    for (int pos = 0; pos < mod->song_length; pos++) {
        int p = module_pattern_at(mod, pos);
        if (p < 0)
            continue;
        for (int r = 0; r < module_pattern_rows(mod, p); r++)
            for (int ch = 0; ch < channels; ch++) {
                const CELL *c = module_cell(mod, p, r, ch);
                if (c->instrument)
                    last[ch] = c->instrument;
                if (!cell_has_note(c) || !last[ch])
                    continue;
                by_instrument[ch][last[ch]]++;
                NOTE_VOICE v = module_note_voice(mod, last[ch], c);
                std::vector<int> &s = by_sample[ch][last[ch]];
                if (v.sample >= 0) {
                    if (s.size() <= (size_t)v.sample)
                        s.resize(v.sample + 1, 0);
                    s[v.sample]++;
                }
            }
    }
    std::vector<CHANNEL_VOICE> voices(channels);
    for (int ch = 0; ch < channels; ch++) {
        CHANNEL_VOICE &v = voices[ch];
        v.instrument = (int)(std::max_element(by_instrument[ch].begin(), by_instrument[ch].end()) -
                             by_instrument[ch].begin());
        if (!by_instrument[ch][v.instrument]) {
            v.instrument = 0;
            continue;
        }
        const std::vector<int> &s = by_sample[ch][v.instrument];
        if (!s.empty())
            v.sample = (int)(std::max_element(s.begin(), s.end()) - s.begin());
        bool keyboards = !mod->keyboards.empty();
        std::string instrument = name_at(keyboards ? mod->instrument_names : mod->sample_names, v.instrument - 1);
        v.kind = kind_of(instrument);
        if (v.kind == NAMED_OTHER && keyboards)
            v.kind = kind_of(name_at(mod->sample_names, v.sample));
    }
    return voices;
}

// Share of the rows with a note started on any channel within the last 4
// rows that have one started on the bass, drum or melody channel too, over
// the song's positions in order.
double coverage(const MODULE *mod)
{
    int channels = std::min(mod->channels, (int)MODULE_MOST_CHANNELS);
    const int roles[3] = {channel_roles.bass, channel_roles.drum, channel_roles.melody};
    int since_any = 1000, since_role = 1000;
    long active = 0, covered = 0;
    for (int pos = 0; pos < mod->song_length; pos++) {
        int p = module_pattern_at(mod, pos);
        if (p < 0)
            continue;
        for (int r = 0; r < module_pattern_rows(mod, p); r++) {
            since_any++;
            since_role++;
            for (int ch = 0; ch < channels; ch++)
                if (cell_has_note(module_cell(mod, p, r, ch))) {
                    since_any = 0;
                    if (ch == roles[0] || ch == roles[1] || ch == roles[2])
                        since_role = 0;
                }
            if (since_any < 4) {
                active++;
                covered += since_role < 4;
            }
        }
    }
    return active ? (double)covered / active : 1.0;
}

const char *kind_text(NAME_KIND k) { return k == NAMED_DRUM ? "drum" : k == NAMED_BASS ? "bass" : "-"; }

struct TOTALS {
    int drum_files = 0, drum_hits = 0, bass_files = 0, bass_hits = 0, files = 0;
    std::vector<double> coverages;
};

// Every sample's profile, with its name: for looking into a choice.
void print_profiles(const MODULE *mod)
{
    std::vector<VOICE_PROFILE> profiles = voice_profiles(mod);
    std::vector<std::vector<long>> pitches(profiles.size());
    std::vector<int> last(std::min(mod->channels, (int)MODULE_MOST_CHANNELS), 0);
    for (int pos = 0; pos < mod->song_length; pos++) {
        int p = module_pattern_at(mod, pos);
        for (int r = 0; p >= 0 && r < module_pattern_rows(mod, p); r++)
            for (size_t ch = 0; ch < last.size(); ch++) {
                const CELL *c = module_cell(mod, p, r, (int)ch);
                if (c->instrument)
                    last[ch] = c->instrument;
                NOTE_VOICE v = module_note_voice(mod, last[ch], c);
                if (v.sample >= 0 && v.frames_per_second >= 1) {
                    long semitone = lround(12 * log2(v.frames_per_second));
                    std::vector<long> &seen = pitches[v.sample];
                    if (std::find(seen.begin(), seen.end(), semitone) == seen.end())
                        seen.push_back(semitone);
                }
            }
    }
    for (size_t i = 0; i < profiles.size(); i++) {
        const VOICE_PROFILE &p = profiles[i];
        if (!p.known)
            continue;
        const SAMPLE_SOUND &s = mod->samples[i];
        printf("    sample %3zu: %-4s %s pitches %2zu aper %.2f sec %6.2f f0 %.5f (c-rate %.0f, %zu frames) [%s]\n",
               i + 1, kind_text(kind_of(name_at(mod->sample_names, (int)i))), p.percussive ? "PERC" : "pitc",
               pitches[i].size(), p.aperiodicity,
               p.looped ? -1.0 : p.seconds, p.fundamental, s.middle_c_rate, s.frames.size(),
               name_at(mod->sample_names, (int)i).c_str());
    }
}

bool show_profiles = false;

void judge(const char *path, bool written, TOTALS *t)
{
    char reason[512];
    MODULE *mod = module_read(path, reason, sizeof reason);
    if (!mod) {
        printf("%s: unread: %s\n", path, reason);
        return;
    }
    if (mod->notation == NOTATION_MOD && mod->channels == 4) {
        printf("%s: skipped, a four-channel MOD keeps its table\n", path);
        module_free(mod);
        return;
    }
    std::vector<CHANNEL_VOICE> voices = main_voices(mod);
    if (written)
        mod->samples.clear();
    analysis_run(mod, path, nullptr);
    bool any_drum = false, any_bass = false;
    for (const CHANNEL_VOICE &v : voices) {
        any_drum |= v.kind == NAMED_DRUM;
        any_bass |= v.kind == NAMED_BASS;
    }
    bool drum_hit = voices[channel_roles.drum].kind == NAMED_DRUM;
    bool bass_hit = voices[channel_roles.bass].kind == NAMED_BASS;
    double cover = coverage(mod);
    t->files++;
    t->drum_files += any_drum;
    t->drum_hits += any_drum && drum_hit;
    t->bass_files += any_bass;
    t->bass_hits += any_bass && bass_hit;
    t->coverages.push_back(cover);
    const char *base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    printf("%s: %d ch, bass %d%s drum %d%s melody %d arp %d, coverage %.0f%%\n", base, mod->channels,
           channel_roles.bass, any_bass ? (bass_hit ? " (hit)" : " (MISS)") : "", channel_roles.drum,
           any_drum ? (drum_hit ? " (hit)" : " (MISS)") : "", channel_roles.melody, channel_roles.arpeggio,
           100 * cover);
    for (size_t ch = 0; ch < voices.size(); ch++)
        if (voices[ch].instrument) {
            bool keyboards = !mod->keyboards.empty();
            std::string name = name_at(keyboards ? mod->instrument_names : mod->sample_names,
                                       voices[ch].instrument - 1);
            int32_t median = channel_sound.median_heard_note[ch];
            printf("    ch %2zu: %-4s s%-3d perc %3u%% median %3s notes %5u  [%s]\n", ch, kind_text(voices[ch].kind),
                   voices[ch].sample + 1,
                   channel_stats.note_counts[NOTE_COUNT_TOTALS][ch]
                       ? 100 * channel_sound.percussive_notes[ch] / channel_stats.note_counts[NOTE_COUNT_TOTALS][ch]
                       : 0,
                   median == NO_HEARD_NOTE ? "--" : std::to_string(median).c_str(),
                   channel_stats.note_counts[NOTE_COUNT_TOTALS][ch],
                   name.c_str());
        }
    if (show_profiles)
        print_profiles(mod);
    module_free(mod);
}

}  // namespace

int main(int argc, char **argv)
{
    bool written = false;
    TOTALS t;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--written")) {
            written = true;
            continue;
        }
        if (!strcmp(argv[i], "--profiles")) {
            show_profiles = true;
            continue;
        }
        judge(argv[i], written, &t);
    }
    std::sort(t.coverages.begin(), t.coverages.end());
    double median = t.coverages.empty() ? 0 : t.coverages[t.coverages.size() / 2];
    double lowest = t.coverages.empty() ? 0 : t.coverages[0];
    printf("\n%d files: drums %d/%d (%.0f%%), bass %d/%d (%.0f%%), coverage median %.0f%%, lowest %.0f%%\n",
           t.files, t.drum_hits, t.drum_files, t.drum_files ? 100.0 * t.drum_hits / t.drum_files : 0.0,
           t.bass_hits, t.bass_files, t.bass_files ? 100.0 * t.bass_hits / t.bass_files : 0.0, 100 * median,
           100 * lowest);
    return 0;
}
