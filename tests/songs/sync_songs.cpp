#include "sync_songs.h"

#include <cmath>
#include <string>

#include "module/mod_format.h"

namespace {

// A looping tone, so that every stretch of a song has something to hear.
MW_SAMPLE tone(const char *name, int period_bytes)
{
    MW_SAMPLE s;
    s.name = name;
    for (int i = 0; i < 256; i++)
        s.data.push_back((int8_t)(100 * std::sin(2 * M_PI * i / period_bytes)));
    s.loop_start = 0;
    s.loop_length = 256;
    return s;
}

const char *const BASS[] = {"C-1", "G-1", "A#0", "F-1"};
const char *const MELODY[] = {"C-3", "D#3", "G-3", "A#3", "G-3", "F-3"};

// Bass on channel 0 every 8 rows, a drum on channel 1 between them, a melody
// on channel 3 every 4 rows; channel 2 is left free for the effects.
MW_PATTERN plain_pattern(int shift)
{
    MW_PATTERN p;
    for (int row = 0; row < 64; row += 8)
        p.cell[row][0] = mw_cell(BASS[(row / 8 + shift) % 4], 1);
    for (int row = 4; row < 64; row += 8)
        p.cell[row][1] = mw_cell("C-3", 2);
    for (int i = 0, row = 2; row < 64; row += 4, i++)
        p.cell[row][3] = mw_cell(MELODY[(i + shift) % 6], 3);
    return p;
}

struct EFFECT {
    int row, effect, param;
};

// A song of `patterns` plain patterns playing in the given order, with the
// same effects in every pattern (on channel 2) and speed `speed` set on row 0.
MW_MODULE song(std::vector<unsigned char> order, int patterns, int speed, std::vector<EFFECT> effects)
{
    MW_MODULE m;
    m.title = "sync fixture";
    m.samples[0] = tone("bass", 64);
    m.samples[1] = tone("drum", 16);
    m.samples[2] = tone("melody", 32);
    m.order = order;
    for (int k = 0; k < patterns; k++) {
        MW_PATTERN p = plain_pattern(k);
        p.cell[0][2] = {0, 0, 0xF, speed};
        for (const EFFECT &e : effects)
            p.cell[e.row][2] = {0, 0, e.effect, e.param};
        m.patterns.push_back(p);
    }
    return m;
}

// `m` with its channels moved: channel c of every pattern goes to to[c], the
// others are left empty; `channels` and `tag` describe the new layout.
MW_MODULE spread_channels(MW_MODULE m, int channels, const char *tag, const int to[4])
{
    m.channels = channels;
    m.tag = tag;
    for (MW_PATTERN &p : m.patterns) {
        MW_PATTERN moved;
        for (int row = 0; row < 64; row++)
            for (int c = 0; c < 4; c++)
                moved.cell[row][to[c]] = p.cell[row][c];
        p = moved;
    }
    return m;
}

}  // namespace

std::vector<SYNC_SONG> many_channel_songs()
{
    std::vector<SYNC_SONG> songs;
    // The roles on high channels, empty channels between them, a break into a row.
    const int six[4] = {4, 1, 2, 5};
    songs.push_back({"six_channels", spread_channels(song({0, 1, 0}, 2, 4, {{31, 0xD, 0x08}}), 6, "6CHN", six)});
    // FLT8 stores each pattern as two four-channel halves; the speed changes on the second half.
    const int eight[4] = {6, 0, 5, 7};
    MW_MODULE flt8 = spread_channels(song({1, 0, 1}, 2, 5, {{20, 0xF, 3}, {47, 0xD, 0}}), 8, "FLT8", eight);
    for (MW_PATTERN &p : flt8.patterns)
        p.cell[36][3] = mw_cell("E-2", 2);  // a drum on the first half too
    songs.push_back({"eight_channels_flt8", flt8});
    return songs;
}

std::vector<SYNC_SONG> sync_songs()
{
    std::vector<SYNC_SONG> songs;
    // Speed 4 and slower: the live player renders about 1.2 rows at a time then,
    // so its reported row moves in steps no longer than a row.
    songs.push_back({"one_position", song({0}, 1, 4, {})});
    // B01 on row 47 of the pattern at position 1: that position repeats its first 48 rows.
    MW_MODULE jump = song({0, 1}, 2, 4, {});
    jump.patterns[1].cell[47][2] = {0, 0, 0xB, 1};
    songs.push_back({"jump_to_own_position", jump});
    MW_MODULE restart = song({0, 1}, 2, 4, {});
    restart.restart = 1;
    songs.push_back({"restart_onto_last_position", restart});
    // D16 on row 31: each next position starts at row 16 (the parameter is decimal in its digits).
    songs.push_back({"break_into_row_16", song({0, 1, 2}, 3, 4, {{31, 0xD, 0x16}})});
    songs.push_back({"pattern_delay", song({0, 1}, 2, 4, {{8, 0xE, 0xE4}, {20, 0xE, 0xE4}, {33, 0xE, 0xE4}, {50, 0xE, 0xE4}})});
    songs.push_back({"pattern_loop", song({0, 1}, 2, 4, {{16, 0xE, 0x60}, {31, 0xE, 0x63}})});
    songs.push_back({"speed_change_inside_pattern", song({0, 1}, 2, 6, {{20, 0xF, 4}, {40, 0xF, 8}, {52, 0xF, 5}})});
    // B00 with D32 on row 10 of position 0 only: the player goes from row 10 to
    // row 32 of the same position, which no order change announces.
    MW_MODULE forward = song({0, 1}, 2, 4, {});
    forward.patterns[0].cell[10][2] = {0, 0, 0xB, 0};
    forward.patterns[0].cell[10][1] = {0, 0, 0xD, 0x32};
    songs.push_back({"forward_jump_inside_position", forward});
    // 125 * 24 / 9 = 333.3 ticks a second; breaks at row 31 keep the patterns short.
    songs.push_back({"tempo_125_speed_9", song({0, 1}, 2, 9, {{31, 0xD, 0}})});
    return songs;
}

namespace {

// The XM note byte of a MOD period: the same pitch names two octaves up, as
// XM numbers them (a MOD's C-2 is an XM's C-4).
int xm_note(int period)
{
    for (int i = 0; i < MOD_NOTES; i++)
        if (note_periods[i] == period)
            return i + 2 * 12 + 1;
    return 0;
}

XW_INSTRUMENT xm_instrument(const MW_SAMPLE &s)
{
    XW_INSTRUMENT instrument;
    instrument.name = s.name;
    if (s.data.empty())
        return instrument;
    XW_SAMPLE sample;
    sample.name = s.name;
    sample.data = s.data;
    sample.loop_start = s.loop_start;
    sample.loop_length = s.loop_length > 2 ? s.loop_length : 0;
    sample.volume = s.volume;
    instrument.samples.push_back(sample);
    return instrument;
}

// `m` as an XM: the MOD effects are XM's effects 0-F.
XW_MODULE xm_form(const MW_MODULE &m)
{
    XW_MODULE x;
    x.title = m.title;
    x.channels = m.channels;
    x.order = m.order;
    x.restart = m.restart < (int)m.order.size() ? m.restart : 0;
    for (const MW_PATTERN &p : m.patterns) {
        XW_PATTERN xp = xw_pattern(64, m.channels);
        for (int row = 0; row < 64; row++)
            for (int ch = 0; ch < m.channels; ch++) {
                const MW_CELL &c = p.cell[row][ch];
                xp.at(row, ch) = {xm_note(c.period), c.sample, 0, c.effect, c.param};
            }
        x.patterns.push_back(xp);
    }
    int used = 0;
    for (int s = 0; s < 31; s++)
        if (!m.samples[s].data.empty())
            used = s + 1;
    for (int s = 0; s < used; s++)
        x.instruments.push_back(xm_instrument(m.samples[s]));
    return x;
}

// Patterns of 32, 100 and 7 rows, one played twice, with key offs, a break
// into row 50 of the long one, and a speed change inside it.
XW_MODULE own_lengths()
{
    XW_MODULE x = xm_form(song({0}, 1, 4, {}));
    x.order = {0, 1, 2, 1, 0};
    XW_PATTERN full = x.patterns[0];
    x.patterns.clear();
    for (int rows : {32, 100, 7}) {
        XW_PATTERN p = xw_pattern(rows, 4);
        for (int row = 0; row < rows; row++)
            for (int ch = 0; ch < 4; ch++)
                p.at(row, ch) = full.at(row % 64, ch);
        for (int row = 3; row < rows; row += 8)
            p.at(row, 0) = xw_cell("===", 0);
        x.patterns.push_back(p);
    }
    x.patterns[1].at(70, 2) = {0, 0, 0, 0xF, 5};
    x.patterns[2].at(6, 2) = {0, 0, 0, 0xD, 0x50};
    return x;
}

}  // namespace

std::vector<XM_SYNC_SONG> xm_sync_songs()
{
    std::vector<XM_SYNC_SONG> songs;
    for (const SYNC_SONG &s : sync_songs())
        songs.push_back({s.name, xm_form(s.module)});
    songs.push_back({"patterns_of_their_own_lengths", own_lengths()});
    return songs;
}
