/*
 * Pins the table values the decoder relies on: step sizes that rise strictly from 7 to 32767, and
 * sample index adjustments for each code size.
 */
#include "SWFBase/SWFParse/AdpcmTables.h"

#include <gtest/gtest.h>

TEST(AdpcmTables, StepSizesRiseFrom7To32767)
{
    EXPECT_EQ(stepsizeTable[0], 7);
    EXPECT_EQ(stepsizeTable[8], 16);
    EXPECT_EQ(stepsizeTable[kAdpcmStepCount - 1], 32767);
    for (int i = 1; i < kAdpcmStepCount; ++i)
        EXPECT_LT(stepsizeTable[i - 1], stepsizeTable[i]) << i;
}

TEST(AdpcmTables, IndexAdjustmentsByCodeSize)
{
    // table is the code size minus 2, and code is the magnitude without its sign bit.
    struct Case { int table; int code; int adjust; };
    const Case cases[] = {{0, 0, -1}, {0, 1, 2},  {1, 1, -1}, {1, 3, 4},  {2, 3, -1},
                          {2, 7, 8},  {3, 7, -1}, {3, 8, 1},  {3, 15, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(indexTables[c.table][c.code], c.adjust) << c.table << "/" << c.code;
}
