// The two status lines: the four cells of the current row and the position
// line with the clock's rate and tick count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clock_fixture.h"
#include "scene/scene.h"

namespace {

class StatusLines : public Clock {};

TEST_F(StatusLines, CellLineShowsTheFourCellsOfTheCurrentRow)
{
    MW_MODULE m = one_position();
    m.patterns[0].cell[5][0] = mw_cell("C-2", 1);
    m.patterns[0].cell[5][2] = mw_cell("D#1", 12, 12, 64);
    m.patterns[0].cell[5][3] = mw_cell("A-3", 5, 15, 6);
    use(m);

    row_clock.pattern_ticks = 5 * 60 + 59;
    clock_track(&song, 125, 6, 0, 5);
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.cells_line), " C-2  1 0 0 ---0  0 0 0 D#-1 12 C40  A-3  5 F 6");
    EXPECT_EQ(strlen(scene.cells_line), 47u);

    row_clock.pattern_ticks = 6 * 60;
    clock_track(&song, 125, 6, 0, 6);
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.cells_line), "---0  0 0 0 ---0  0 0 0 ---0  0 0 0 ---0  0 0 0");
}

TEST_F(StatusLines, PositionLineShowsClockRateAndTicks)
{
    use(three_positions());
    song_position.order = 1;
    row_clock.pattern_ticks = 3 * 60;
    row_clock.ticks = 12345;
    clock_track(&song, 125, 3, 2, 0);  // order 1 -> 2: row falls to 0
    update_status_lines(&scene, &song);
    EXPECT_EQ(std::string(scene.position_line), "pos:0 order:2 pattern:1 speed:1000 timer:12345");
}

}  // namespace
