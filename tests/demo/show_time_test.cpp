// The show's musical time: seconds and rows both ways, the whole row a moved
// show stands on, bar:beat and the phrase.
#include "show_time.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ShowTime, SecondsAndRows) {
    // The controller takes the tempo as a float: the same value either way.
    EXPECT_EQ((double)(float)kShowBeatsPerMinute, kShowBeatsPerMinute);
    EXPECT_DOUBLE_EQ(ShowTime_RowsPerSecond(), 140.0 * 4 / 60);
    struct Case {
        double seconds, row, tolerance;
        const char* what;
    } cases[] = {
        {0, 0, 0, "the start"},
        {60, 560, 0, "a minute"},
        {60.0 / 140.0, 4, 1e-12, "one beat"},
        {60.0 / 140.0 * 16, 64, 1e-12, "one phrase"},
        {112.2857, 1048, 1e-3, "the show's last key"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ShowTime_RowAt(c.seconds), c.row, c.tolerance) << c.what;
        EXPECT_NEAR(ShowTime_SecondsAt(ShowTime_RowAt(c.seconds)), c.seconds, 1e-12) << c.what;
    }
    for (int row = 0; row <= 1048; row++)
        EXPECT_NEAR(ShowTime_RowAt(ShowTime_SecondsAt(row)), row, 1e-9) << row;
}

TEST(ShowTime, WholeRows) {
    struct Case {
        double row;
        int whole;
    } cases[] = {
        {0, 0},          {-0.0005, 0}, {312.5, 312}, {312.998, 312},
        {312.9995, 313}, {313, 313},   {313.9, 313}, {1047.9999, 1048},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowTime_WholeRow(c.row), c.whole) << c.row;
    // 33.5357 s is row 312.9999: the row a move to 313 comes back as.
    EXPECT_EQ(ShowTime_WholeRow(ShowTime_RowAt(33.5357)), 313);
    // Every row of the show, set and read back from the music a whole sample
    // at 44.1 kHz (or less) short, is still that row.
    for (int row = 0; row <= 1048; row++) {
        const double samples = floor(ShowTime_SecondsAt(row) * 44100.0) - 1;
        EXPECT_EQ(ShowTime_WholeRow(ShowTime_RowAt(samples / 44100.0)), row) << row;
    }
}

TEST(ShowTime, BarBeatOfRows) {
    struct Case {
        int row, bar, beat;
    } cases[] = {{0, 1, 1},  {3, 1, 1},    {4, 1, 2},     {15, 1, 4},
                 {16, 2, 1}, {280, 18, 3}, {1047, 66, 2}, {-5, 1, 1}};
    for (const Case& c : cases) {
        int bar = 0, beat = 0;
        ShowTime_BarBeat(c.row, &bar, &beat);
        EXPECT_EQ(bar, c.bar) << c.row;
        EXPECT_EQ(beat, c.beat) << c.row;
    }
}

TEST(ShowTime, PhrasesAreFourBars) {
    struct Case {
        int row, start;
    } cases[] = {{-1, 0}, {0, 0}, {63, 0}, {64, 64}, {280, 256}, {1047, 1024}};
    for (const Case& c : cases) EXPECT_EQ(ShowTime_PhraseStart(c.row), c.start) << c.row;
}
