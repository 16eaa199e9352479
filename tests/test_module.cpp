#include <gtest/gtest.h>
#include "module/module.h"
TEST(Placeholder, Builds) { EXPECT_EQ(notes[0], 1712); }
