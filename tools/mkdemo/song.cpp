#include "song.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "synth.h"

// A 64-row pattern is four bars of sixteen rows; speed 6 at tempo 125 makes a
// row a sixteenth note at 125 beats a minute.
static const int BAR = 16;

static const int FX_ARPEGGIO = 0x0;
static const int FX_VIBRATO = 0x4;
static const int FX_VOLUME = 0xC;
static const int FX_EXTENDED = 0xE;
static const int FX_SPEED = 0xF;
static const int NOTE_CUT = 0xC0;  // extended command ECx: cut after x ticks

static bool song_ok = true;

static void fail(const char *what, const char *text)
{
    fprintf(stderr, "mkdemo: %s: %s\n", what, text);
    song_ok = false;
}

static void set_effect(MW_CELL &c, int effect, int param)
{
    c.effect = effect;
    c.param = param;
}

// Semitone number 0-59 of a tracker note name, -1 for a bad name.
static int note_number(const char *name)
{
    for (int n = 0; n < 60; n++) {
        if (mw_period(n % 12, n / 12) == mw_period(name) && mw_period(name) != 0)
            return n;
    }
    return -1;
}

// Melody: "E-3:6 D-3:2 --:4 ..." are notes and rests with their lengths in
// rows; '|' marks bar lines for the reader only. Notes of six rows or more get
// a gentle vibrato after their first three rows; rests silence the lead.
static void put_melody(MW_PATTERN &p, const char *text)
{
    std::istringstream in(text);
    std::string token;
    int row = 0;
    while (in >> token) {
        if (token == "|")
            continue;
        size_t colon = token.find(':');
        int length = colon == std::string::npos ? 0 : std::atoi(token.c_str() + colon + 1);
        std::string name = token.substr(0, colon);
        if (length <= 0 || row + length > 64) {
            fail("melody note does not fit", text);
            return;
        }
        MW_CELL &c = p.cell[row][CH_MELODY];
        if (name == "--") {
            set_effect(c, FX_VOLUME, 0);
        } else {
            c = mw_cell(name.c_str(), SMP_LEAD);
            if (c.period == 0)
                fail("bad melody note", token.c_str());
            int depth = name[2] >= '3' ? 0x61 : 0x62;
            for (int r = row + 3; length >= 6 && r < row + length; r++)
                set_effect(p.cell[r][CH_MELODY], FX_VIBRATO, depth);
        }
        row += length;
    }
    if (row != 64)
        fail("melody does not fill the pattern", text);
}

// Drums: sixteen characters a bar, one per row. K kick, S snare, s quiet
// snare, H hat, h quiet hat, O open hat, '.' nothing. All hits sit on the
// note C, so the instrument is told by its sample alone.
static void put_drum_bar(MW_PATTERN &p, int bar, const char *rows)
{
    if (std::strlen(rows) != BAR) {
        fail("drum bar is not sixteen rows", rows);
        return;
    }
    for (int i = 0; i < BAR; i++) {
        MW_CELL &c = p.cell[bar * BAR + i][CH_DRUMS];
        switch (rows[i]) {
        case 'K': c = mw_cell("C-2", SMP_KICK); break;
        case 'S': c = mw_cell("C-3", SMP_SNARE); break;
        case 's': c = mw_cell("C-3", SMP_SNARE, FX_VOLUME, 22); break;
        case 'H': c = mw_cell("C-3", SMP_HAT); break;
        case 'h': c = mw_cell("C-3", SMP_HAT, FX_VOLUME, 16); break;
        case 'O': c = mw_cell("C-3", SMP_OPEN_HAT); break;
        case '.': break;
        default: fail("unknown drum", rows); break;
        }
    }
}

static void put_drums(MW_PATTERN &p, const char *b0, const char *b1, const char *b2, const char *b3)
{
    put_drum_bar(p, 0, b0);
    put_drum_bar(p, 1, b1);
    put_drum_bar(p, 2, b2);
    put_drum_bar(p, 3, b3);
}

// Bass: the bar's root in the lowest octave, sixteen characters a bar. R the
// root, O the root an octave up, F the fifth above the root, '-' cuts the
// ringing note short late in the row, '.' lets it ring. A `volume` above 0
// plays the notes softer than the sample's own level.
static void put_bass_bar(MW_PATTERN &p, int bar, const char *root, const char *rows, int volume)
{
    int base = note_number(root);
    if (std::strlen(rows) != BAR || base < 0 || base > 11) {
        fail("bad bass bar", rows);
        return;
    }
    for (int i = 0; i < BAR; i++) {
        MW_CELL &c = p.cell[bar * BAR + i][CH_BASS];
        int n = base + (rows[i] == 'O' ? 12 : rows[i] == 'F' ? 7 : 0);
        switch (rows[i]) {
        case 'R':
        case 'O':
        case 'F':
            c.period = mw_period(n % 12, n / 12);
            c.sample = SMP_BASS;
            if (volume > 0)
                set_effect(c, FX_VOLUME, volume);
            break;
        case '-': set_effect(c, FX_EXTENDED, NOTE_CUT | 4); break;
        case '.': break;
        default: fail("unknown bass step", rows); break;
        }
    }
}

// Chords: one chord a bar, played as an arpeggio (effect 0) on every row of
// the bar so it keeps cycling while the note rings. X strikes the chord again,
// '.' holds it, '_' leaves the row empty (the chord keeps ringing without its
// arpeggio, so use it only after a bar is done).
struct CHORD {
    const char *root;
    int steps;  // arpeggio parameter: semitones of the second and third note
};

static const CHORD Am = {"A-1", 0x37}, F = {"F-1", 0x47}, C = {"C-2", 0x47},
                   G = {"G-1", 0x47}, Em = {"E-1", 0x37}, Dm = {"D-2", 0x37},
                   E = {"E-1", 0x47};

static void put_chord_bar(MW_PATTERN &p, int bar, CHORD chord, const char *rows)
{
    if (std::strlen(rows) != BAR) {
        fail("chord bar is not sixteen rows", rows);
        return;
    }
    for (int i = 0; i < BAR; i++) {
        MW_CELL &c = p.cell[bar * BAR + i][CH_CHORDS];
        if (rows[i] == 'X')
            c = mw_cell(chord.root, SMP_CHORD, FX_ARPEGGIO, chord.steps);
        else if (rows[i] == '.')
            set_effect(c, FX_ARPEGGIO, chord.steps);
        else if (rows[i] != '_')
            fail("unknown chord step", rows);
    }
}

static void put_chords(MW_PATTERN &p, const CHORD (&chords)[4], const char *rows)
{
    for (int bar = 0; bar < 4; bar++)
        put_chord_bar(p, bar, chords[bar], rows);
}

static void put_bass(MW_PATTERN &p, const CHORD (&chords)[4], const char *rows, int volume = 0)
{
    for (int bar = 0; bar < 4; bar++) {
        char root[4] = {chords[bar].root[0], chords[bar].root[1], '0', 0};
        put_bass_bar(p, bar, root, rows, volume);
    }
}

static const CHORD VERSE[4] = {Am, F, C, G};
static const CHORD CHORUS_1[4] = {F, G, Em, Am};
static const CHORD CHORUS_2[4] = {F, G, Am, E};
static const CHORD BRIDGE[4] = {Dm, Em, F, G};
static const CHORD ENDING[4] = {Am, F, Dm, E};

static const char *BASS_VERSE = "R..R..O.R.-RF.O-";
static const char *BASS_DRIVE = "R-R-O-R-R-R-O-F-";
static const char *BASS_SYNC = "R.....R.....O.R-";
static const char *BASS_LONG = "R.......R.....-.";

static const char *CHORDS_PULSE = "X.....X.....X...";
static const char *CHORDS_EIGHTS = "X...X.X...X.X...";
static const char *CHORDS_LONG = "X...............";
static const char *CHORDS_BUSY = "X.X.X.X.X.X.X.X.";

static const char *DRUMS_BEAT = "K.H.S.HhK.K.S.H.";
static const char *DRUMS_BEAT_B = "K.H.S.HhK.KhS.Hs";
static const char *DRUMS_DRIVE = "K.O.S.HKK.O.S.Hh";
static const char *DRUMS_FILL = "K.H.S.HhK.SsS.SS";
static const char *DRUMS_ROLL = "K.S.SsSsSSSSSSSS";

// 0: intro. Bass and drums alone, the chords come in halfway, and the lead
// picks up into the verse.
static void pattern_intro(MW_PATTERN &p)
{
    put_bass(p, VERSE, BASS_VERSE);
    put_drums(p, "K.......K.......", "K.......K...S...", "K...h...K...h...", DRUMS_FILL);
    for (int bar = 2; bar < 4; bar++)
        put_chord_bar(p, bar, VERSE[bar], CHORDS_PULSE);
    put_melody(p, "--:16 | --:16 | --:16 | --:8 A-2:2 B-2:2 C-3:2 D-3:2");
    // Start of the song: speed 6 and tempo 125, set again after the slowed
    // ending so every pass through the song runs alike.
    set_effect(p.cell[0][CH_DRUMS], FX_SPEED, 6);
    set_effect(p.cell[0][CH_BASS], FX_SPEED, 125);
}

static void pattern_verse(MW_PATTERN &p, const char *melody, const char *last_drums)
{
    put_bass(p, VERSE, BASS_VERSE);
    put_chords(p, VERSE, CHORDS_PULSE);
    put_drums(p, DRUMS_BEAT, DRUMS_BEAT_B, DRUMS_BEAT, last_drums);
    put_melody(p, melody);
}

static void pattern_chorus(MW_PATTERN &p, const CHORD (&chords)[4], const char *melody,
                           const char *last_drums, const char *chord_rows = CHORDS_EIGHTS)
{
    put_bass(p, chords, BASS_DRIVE);
    put_chords(p, chords, chord_rows);
    put_drums(p, DRUMS_DRIVE, DRUMS_DRIVE, DRUMS_DRIVE, last_drums);
    put_melody(p, melody);
}

// 5: the bridge climbs Dm-Em-F-G under long notes and builds to a roll.
static void pattern_bridge(MW_PATTERN &p)
{
    put_bass(p, BRIDGE, BASS_SYNC);
    put_chords(p, BRIDGE, CHORDS_PULSE);
    put_drums(p, DRUMS_BEAT, DRUMS_BEAT_B, DRUMS_BEAT, DRUMS_ROLL);
    put_melody(p, "F-3:8 E-3:4 D-3:4 | G-3:8 E-3:4 B-2:4 | A-3:6 G-3:2 F-3:4 A-3:4 | B-3:12 --:4");
}

// 6: breakdown. Long chords and low, long lead notes over a thinned beat.
static void pattern_breakdown(MW_PATTERN &p)
{
    put_bass(p, VERSE, BASS_LONG, 20);
    put_chords(p, VERSE, CHORDS_LONG);
    put_drums(p, "h...h...h...h...", "h...h...h...h...", "K.......K...s...", "K.......K.s.S.SS");
    put_melody(p, "E-2:12 A-2:4 | C-3:16 | G-2:8 E-2:8 | B-2:12 D-3:4");
}

// 7: ending. The verse line once more while the song slows down over the
// last two bars, then back to the intro.
static void pattern_ending(MW_PATTERN &p)
{
    put_bass(p, ENDING, BASS_VERSE);
    put_chords(p, ENDING, CHORDS_PULSE);
    put_drums(p, DRUMS_BEAT, DRUMS_BEAT_B, DRUMS_BEAT, "K.......K...S...");
    put_melody(p, "E-3:6 D-3:2 C-3:4 B-2:2 C-3:2 | A-2:12 --:4 | D-3:6 C-3:2 A-2:8 | G#2:10 B-2:6");
    set_effect(p.cell[2 * BAR][CH_DRUMS], FX_SPEED, 7);
    set_effect(p.cell[3 * BAR][CH_DRUMS], FX_SPEED, 8);
}

bool make_song(MW_MODULE &m)
{
    song_ok = true;
    m.patterns.assign(10, MW_PATTERN());
    pattern_intro(m.patterns[0]);
    pattern_verse(m.patterns[1],
                  "E-3:6 D-3:2 C-3:4 B-2:2 C-3:2 | A-2:10 --:2 A-2:2 C-3:2 | "
                  "G-2:6 A-2:2 C-3:4 E-3:4 | D-3:12 --:2 B-2:2",
                  DRUMS_BEAT_B);
    pattern_verse(m.patterns[2],
                  "C-3:6 B-2:2 A-2:4 E-3:4 | F-3:6 E-3:2 C-3:4 A-2:4 | "
                  "G-2:4 C-3:4 E-3:4 G-3:4 | G-3:6 F-3:2 D-3:6 --:2",
                  DRUMS_FILL);
    pattern_chorus(m.patterns[3], CHORUS_1,
                   "C-3:2 F-3:2 A-3:6 G-3:2 F-3:2 E-3:2 | D-3:2 G-3:2 B-3:6 A-3:2 G-3:2 D-3:2 | "
                   "E-3:6 D-3:2 E-3:4 G-3:4 | A-3:12 --:4",
                   DRUMS_DRIVE);
    pattern_chorus(m.patterns[4], CHORUS_2,
                   "C-3:2 F-3:2 A-3:6 G-3:2 F-3:2 E-3:2 | D-3:2 G-3:2 B-3:6 A-3:2 G-3:2 F-3:2 | "
                   "E-3:4 C-3:4 A-2:4 C-3:4 | B-2:6 G#2:2 E-2:8",
                   DRUMS_FILL);
    pattern_bridge(m.patterns[5]);
    pattern_breakdown(m.patterns[6]);
    pattern_ending(m.patterns[7]);
    // 8 and 9: the last chorus, its line reaching higher over busier chords.
    pattern_chorus(m.patterns[8], CHORUS_1,
                   "C-3:2 F-3:2 A-3:6 G-3:2 A-3:2 C-4:2 | B-3:2 G-3:2 D-3:6 G-3:2 A-3:2 B-3:2 | "
                   "G-3:4 E-3:2 B-2:2 E-3:4 G-3:4 | A-3:8 E-3:4 A-3:4",
                   DRUMS_DRIVE, CHORDS_BUSY);
    pattern_chorus(m.patterns[9], CHORUS_2,
                   "C-3:2 F-3:2 A-3:6 G-3:2 A-3:2 C-4:2 | B-3:2 G-3:2 D-3:6 G-3:2 A-3:2 B-3:2 | "
                   "C-4:6 B-3:2 A-3:4 E-3:4 | G#3:4 B-3:4 E-3:8",
                   DRUMS_FILL, CHORDS_BUSY);
    // Intro, verse, chorus, bridge, verse, chorus, breakdown, bridge, last
    // chorus, ending; then round again from the intro.
    m.order = {0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 6, 5, 8, 9, 7};
    return song_ok;
}
