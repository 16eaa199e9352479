#include "tracker_songs.h"

#include <cmath>

#include "itwriter.h"
#include "modwriter.h"
#include "s3mwriter.h"

namespace {

template <typename SAMPLE>
SAMPLE tone(const char *name, int period_bytes)
{
    SAMPLE s;
    s.name = name;
    for (int i = 0; i < 256; i++)
        s.data.push_back((int8_t)(100 * std::sin(2 * M_PI * i / period_bytes)));
    return s;
}

const char *const BASS[] = {"C-3", "G-3", "A#2", "F-3"};
const char *const MELODY[] = {"C-5", "D#5", "G-5", "A#5", "G-5", "F-5"};

// Bass every 8 rows, a drum between, a melody every 4 rows; slot 2 is left
// free for the effects, slot 3 disabled (nothing of it may show).
S3W_PATTERN s3m_pattern(int shift, int speed)
{
    S3W_PATTERN p;
    for (int row = 0; row < S3W_ROWS; row += 8)
        p.cell[row][0] = s3w_cell(BASS[(row / 8 + shift) % 4], 1, 48);
    for (int row = 4; row < S3W_ROWS; row += 8)
        p.cell[row][1] = s3w_cell("C-5", 2);
    for (int i = 0, row = 2; row < S3W_ROWS; row += 4, i++) {
        p.cell[row][4] = s3w_cell(MELODY[(i + shift) % 6], 3);
        p.cell[row][3] = s3w_cell("C-6", 2);
    }
    p.cell[0][2] = {255, 0, -1, 1, speed};  // Axx: speed
    return p;
}

WRITTEN_SONG s3m_song()
{
    S3W_MODULE m;
    m.title = "s3m sync fixture";
    m.samples = {tone<S3W_SAMPLE>("bass", 64), tone<S3W_SAMPLE>("drum", 16), tone<S3W_SAMPLE>("melody", 32)};
    m.enable_channels(5);
    m.channel_settings[3] = 0x80 | 9;  // disabled
    m.order = {0, 254, 1, 2, 254, 1, 255};
    m.patterns = {s3m_pattern(0, 6), s3m_pattern(1, 6), s3m_pattern(2, 4)};
    m.patterns[1].cell[16][2] = {255, 0, -1, 1, 3};     // A03 from row 16
    m.patterns[2].cell[40][2] = {255, 0, -1, 3, 0x08};  // C08: on to row 8 of the next position
    return {"s3m_markers.s3m", s3w_build(m)};
}

ITW_PATTERN it_pattern(int rows, int shift, int tempo)
{
    ITW_PATTERN p(rows);
    for (int row = 0; row < rows; row += 8)
        p.at(row, 0) = itw_cell(BASS[(row / 8 + shift) % 4], 1, 48);
    for (int row = 4; row < rows; row += 8)
        p.at(row, 1) = itw_cell("C-5", 2);
    for (int i = 0, row = 2; row < rows; row += 4, i++)
        p.at(row, 5) = itw_cell(MELODY[(i + shift) % 6], 3);
    p.at(0, 2) = {-1, 0, -1, 20, tempo};  // Txx: tempo
    return p;
}

const int S = 19, C = 3;  // effects S and C

WRITTEN_SONG it_song()
{
    ITW_MODULE m;
    m.title = "it sync fixture";
    m.instruments = {"bass", "drum", "melody"};
    m.samples = {tone<ITW_SAMPLE>("bass", 64), tone<ITW_SAMPLE>("drum", 16), tone<ITW_SAMPLE>("melody", 32)};
    m.speed = 4;
    m.order = {0, 254, 1, 3, 2, 1, 255};
    m.patterns = {it_pattern(32, 0, 125), it_pattern(100, 1, 125), it_pattern(48, 2, 125), ITW_PATTERN()};
    m.patterns[3].stored = false;  // the player's empty pattern of 64 rows
    m.patterns[0].at(4, 2) = {-1, 0, -1, S, 0xB0};   // loop start
    m.patterns[0].at(11, 2) = {-1, 0, -1, S, 0xB2};  // rows 4-11 twice more
    m.patterns[1].at(20, 2) = {-1, 0, -1, S, 0xE3};  // row 20 played four times
    m.patterns[1].at(50, 2) = {-1, 0, -1, 20, 150};  // tempo 150
    m.patterns[1].at(60, 2) = {-1, 0, -1, S, 0xE1};
    m.patterns[2].at(40, 2) = {-1, 0, -1, C, 0x04};  // on to row 4 of the next position
    return {"it_loops.it", itw_build(m)};
}

}  // namespace

std::vector<WRITTEN_SONG> tracker_songs() { return {s3m_song(), it_song()}; }

bool write_tracker_songs()
{
    for (const WRITTEN_SONG &s : tracker_songs())
        if (!mw_write_bytes(s.name, s.bytes))
            return false;
    return true;
}
