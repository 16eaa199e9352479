"""End to end: while the demo plays, the window shows the scene, the scene moves,
and every frame has the ground band, the textured strip, hills and melody
sprites where they belong."""

import os
import unittest

import colours
import harness
from helpers import helper

# The demo's melody enters with its second pattern (about 7.7 s in); both
# screenshots fall after that, far enough apart that everything has moved.
SHOTS = (9.0, 11.5)
BAND_TOP = 360
HILL_TOP, HILL_BOTTOM = 210, 320 + 127  # hill pictures: top edge 210-320, 127 high


class SceneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (harness.executable(), helper("dat_colours")):
            if not os.access(path, os.X_OK):
                raise unittest.SkipTest("no %s; build first" % path)
        cls.scene = colours.SceneColours(harness.default_datafile())
        cls.result = harness.run(module=harness.demo_module(), seconds=SHOTS[-1] + 0.5,
                                 screenshots_at=SHOTS)
        cls.pictures = [colours.Picture(p) for p in cls.result.screenshots]

    @classmethod
    def tearDownClass(cls):
        cls.result.cleanup()

    def test_run_left_cleanly_with_both_screenshots(self):
        self.assertFalse(self.result.killed, self.result)
        self.assertEqual(self.result.returncode, 0, self.result)
        self.assertEqual(len(self.pictures), len(SHOTS))

    def test_the_scene_moves(self):
        self.assertEqual(len(self.pictures), 2)
        self.assertNotEqual(self.pictures[0].pixels, self.pictures[1].pixels,
                            "two screenshots 2.5 s apart are identical")

    def test_ground_band_fills_the_gaps_below_the_horizon(self):
        # The band lies under the strip and the tiles; in the bottom rows, below
        # the tiles, it shows in every gap between textured quads.
        for i, picture in enumerate(self.pictures):
            with self.subTest(screenshot=i):
                if self.scene.band not in self.scene.used(colours.PARTS):
                    self.assertEqual(picture.count({self.scene.band}, 0, BAND_TOP), 0,
                                     "band colour above row 360")
                bottom = picture.count({self.scene.band}, 456, 480)
                self.assertGreater(bottom, 640 * 24 // 20, "little or no band in rows 456-479")
                self.assertLess(bottom, 640 * 24, "no textured strip over the band")

    def test_each_part_of_the_scene_is_on_screen(self):
        expected = [
            # (part, first row, last row + 1 where it may show)
            ("ground strip", BAND_TOP, 480),
            ("hills", HILL_TOP, HILL_BOTTOM),
            ("melody sprites", 0, 480),
        ]
        for part, y0, y1 in expected:
            own = self.scene.own[part]
            if not own:
                self.fail("the %s share every colour with other pictures; "
                          "cannot find them on screen" % part)
            for i, picture in enumerate(self.pictures):
                with self.subTest(part=part, screenshot=i):
                    self.assertGreater(picture.count(own, y0, y1), 20,
                                       "no %s in rows %d-%d" % (part, y0, y1 - 1))

    def test_sky_shows_behind_the_scene(self):
        for i, picture in enumerate(self.pictures):
            with self.subTest(screenshot=i):
                self.assertGreater(picture.count({self.scene.sky}, 0, BAND_TOP), 640 * 20)
                if self.scene.sky not in self.scene.used(("ground strip", "tiles")):
                    self.assertEqual(picture.count({self.scene.sky}, BAND_TOP, 480), 0,
                                     "sky colour in the ground rows")


if __name__ == "__main__":
    unittest.main()
