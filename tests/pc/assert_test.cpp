// The interactive assertion: report format, "i" silences the site, anything
// else ends the process through the runtime's assertion failure.
#include "ruvo/ruvo-assert.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Runs one failing site `times` times with standard input taken from `input`.
void FailSiteWithInput(const char* input, int times) {
    FILE* in = tmpfile();
    fputs(input, in);
    rewind(in);
    // Replace standard input of this (child) process.
    dup2(fileno(in), 0);
    // All the calls fail at the same site, but standard input holds only one answer. A second
    // prompt would read end of input and end the process, so looping more than once checks that
    // the first answer stuck.
    for (int i = 0; i < times; ++i) RUVO_ASSERT(false, "source/test/site", "broken invariant");
}

// The answer carries leading spaces, so blanks before the "i" are still read as the ignore answer.
// The child can only reach exit(0) and print "went on" if the second and third failures never
// prompt.
TEST(AssertDeathTest, IgnoreAnswerSilencesTheSiteForTheRestOfTheRun) {
    // Under the threadsafe style, gtest re-executes the test binary for the child instead of only
    // forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FailSiteWithInput("  i\n", 3);
            fprintf(stderr, "went on");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "went on");
}

TEST(AssertDeathTest, EmptyLineEndsTheProcessAbnormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's stderr. It expects the runtime assertion's
    // message, which names the pc-assert source and the failed expression false.
    EXPECT_EXIT(FailSiteWithInput("\n", 1), ::testing::KilledBySignal(SIGABRT),
                "source/pc/pc-assert.*false");
}

TEST(AssertDeathTest, EndOfInputEndsTheProcessAbnormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no input at all, end of file is handled like an empty answer.
    EXPECT_EXIT(FailSiteWithInput("", 1), ::testing::KilledBySignal(SIGABRT), "false");
}

TEST(AssertDeathTest, AnyOtherAnswerEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An upper-case "I" is not the ignore answer, so the answer is compared case-sensitively.
    EXPECT_EXIT(FailSiteWithInput("I\n", 1), ::testing::KilledBySignal(SIGABRT), "false");
}

TEST(Assert, ReportNamesPathLineAndMessageAndPrompts) {
    // The report and the prompt both go to standard output, so capturing it lets the whole
    // exchange be compared.
    testing::internal::CaptureStdout();
    {
        AssertCapture capture;
        bool ignore = false;
        // The message is used as given, so its own newline plus the report's newline make the
        // blank line in the expected output.
        AssertFunctionPrint("source/pc/pc-platform", 42, &ignore, "message\n");
        AssertFunctionPrintf("rocket/track", 7, &ignore, "%s %d", "value", 3);
        ASSERT_EQ(capture.reports.size(), 2u);
        EXPECT_EQ(capture.reports[1], "rocket/track:7:value 3");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Assert failed! source/pc/pc-platform:42:message\n\n"
                   "Input i to ignore this assert. Input nothing to proceed to assert handler\n"
                   "Assert failed! rocket/track:7:value 3\n"
                   "Input i to ignore this assert. Input nothing to proceed to assert handler\n");
}

TEST(Assert, FormattedMessageIsCutTo255Characters) {
    testing::internal::CaptureStdout();
    AssertCapture capture;
    bool ignore = false;
    // A 300-character message comes back as its first 255 characters.
    AssertFunctionPrintf("p", 1, &ignore, "%s", std::string(300, 'm').c_str());
    // The captured output is read only to end the capture; the prompt text is checked elsewhere.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0], "p:1:" + std::string(255, 'm'));
}

TEST(Assert, PassingChecksReportNothing) {
    AssertCapture capture;
    // A true condition never reaches the report path, so nothing is captured and no input is read.
    RUVO_ASSERT(true, "p", "never");
    RUVO_ASSERTF(1 + 1 == 2, "p", "%s", "never");
    EXPECT_TRUE(capture.reports.empty());
}

} // namespace
