// Logger levels, exact output and the 255-character cut of the formatting forms.
#include "ruvo/ruvo-log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LevelCase {
    int level;
    bool info, warning, error;
};

class LogLevelTest : public ::testing::TestWithParam<LevelCase> {
  protected:
    // Level 1 is put back after each row because the StartLevel test expects 1 and would otherwise
    // see the last row's level 4.
    void TearDown() override { Log_SetLevel(1); }
};

// The expected text follows the call order: the three plain lines first, then the three formatted
// ones, each kept only if the row lets its kind through.
TEST_P(LogLevelTest, EachLevelLetsItsLinesThrough) {
    const LevelCase c = GetParam();
    Log_SetLevel(c.level);
    LogCapture log;
    Log_Info("i\n");
    Log_Warning("w\n");
    Log_Error("e\n");
    Log_InfoF("%s\n", "I");
    Log_WarningF("%s\n", "W");
    Log_ErrorF("%s\n", "E");
    std::string expected;
    if (c.info) expected += "i\n";
    if (c.warning) expected += "w\n";
    if (c.error) expected += "e\n";
    if (c.info) expected += "I\n";
    if (c.warning) expected += "W\n";
    if (c.error) expected += "E\n";
    EXPECT_EQ(log.text, expected);
}

// Level 3 is the only row that passes error lines; level 4 lets the same lines through as level 2,
// so the levels are not a rising threshold.
INSTANTIATE_TEST_SUITE_P(Levels, LogLevelTest,
                         ::testing::Values(LevelCase{0, false, false, false},
                                           LevelCase{1, true, false, false},
                                           LevelCase{2, true, true, false},
                                           LevelCase{3, true, true, true},
                                           LevelCase{4, true, true, false}));

TEST(Log, StartLevelIsOneAndTextIsPrintedUnchanged) {
    EXPECT_EQ(Log_GetLevel(), 1);
    LogCapture log;
    Log_Info("no prefix, no line end");
    // The unformatted form does no substitution, so "%d" reaches the output as written.
    Log_Info("%d stays literal");
    EXPECT_EQ(log.text, "no prefix, no line end%d stays literal");
}

TEST(Log, FormattedLinesAreCutTo255Characters) {
    LogCapture log;
    std::string longText(400, 'x');
    Log_InfoF("%s", longText.c_str());
    EXPECT_EQ(log.text, std::string(255, 'x'));
    // The 400-character argument leaves 255 characters in the shared buffer with the terminator at
    // index 255.
    EXPECT_EQ(ruvo_GetPrintfBuffer()[255], '\0');
}

// This test relies on the start level 1: the error line is filtered out before formatting, so the
// buffer still holds "kept" from the info call.
TEST(Log, FilteredFormattingLeavesTheSharedBufferAlone) {
    Log_InfoF("%s", "kept");
    LogCapture log;
    Log_ErrorF("%s", "dropped");
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "kept");
    EXPECT_EQ(log.text, "");
}

TEST(Log, PrintIgnoresTheLevel) {
    Log_SetLevel(0);
    LogCapture log;
    // Level 0 blocks every kind of line in the suite above, yet this call still writes.
    _Log_Print("always");
    Log_SetLevel(1);
    EXPECT_EQ(log.text, "always");
}

} // namespace
