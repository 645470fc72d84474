// The show's command line: every option, times as seconds and bar:beat, and
// the refusals.
#include "options.h"
#include "show_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds all three outputs of one Options_Parse call so a test can check them together.
struct Parsed {
    OptionsResult result;
    ShowOptions options;
    std::string error;
};

// Prepends a program name so the test lists hold only what follows it on a command line. args is
// taken by value, so the caller's list is unchanged, and argc comes from the vector's size.
Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "halcyra");
    Parsed p;
    p.result = Options_Parse((int)args.size(), args.data(), &p.options, &p.error);
    return p;
}

TEST(Options, EachOptionSetsItsField) {
    // --from 30 means 30 seconds. The show runs about 9.33 rows per second (1048 rows in 112.29
    // s), so 30 s is row 280.
    Parsed p = Parse({"--edit", "--window", "640x480", "--from", "30", "--score", "/tmp/score"});
    ASSERT_EQ(p.result, OptionsRun) << p.error;
    EXPECT_TRUE(p.options.edit);
    EXPECT_TRUE(p.options.window);
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 480);
    EXPECT_TRUE(p.options.from);
    EXPECT_EQ(p.options.fromRow, 280);
    EXPECT_EQ(p.options.scoreDir, "/tmp/score");
    EXPECT_FALSE(p.options.fullscreen);

    // Reusing p shows that a second parse starts from fresh defaults, with edit and window false
    // again. --from=5:1 is bar 5, beat 1, which is row (5 - 1) * 16 = 64.
    p = Parse({"--fullscreen", "--from=5:1"});
    ASSERT_EQ(p.result, OptionsRun) << p.error;
    EXPECT_TRUE(p.options.fullscreen);
    EXPECT_FALSE(p.options.window);
    EXPECT_EQ(p.options.fromRow, 64);
    EXPECT_FALSE(p.options.edit);
}

TEST(Options, WindowSizeIsOptional) {
    // Without a size the window is 1280x720, and what follows stays an option.
    Parsed p = Parse({"--window", "--from", "1:2"});
    ASSERT_EQ(p.result, OptionsRun) << p.error;
    EXPECT_TRUE(p.options.window);
    EXPECT_EQ(p.options.width, 1280);
    EXPECT_EQ(p.options.height, 720);
    // Bar 1, beat 2 is row 4, because each beat spans 4 rows.
    EXPECT_EQ(p.options.fromRow, 4);

    p = Parse({"--window=800x600"});
    ASSERT_EQ(p.result, OptionsRun) << p.error;
    EXPECT_EQ(p.options.width, 800);
    EXPECT_EQ(p.options.height, 600);

    // A bare --window at the end of the line also takes the default size rather than asking for a
    // value.
    p = Parse({"--window"});
    ASSERT_EQ(p.result, OptionsRun) << p.error;
    EXPECT_EQ(p.options.width, 1280);
}

TEST(Options, Help) {
    // Help is returned even after another valid option.
    EXPECT_EQ(Parse({"--help"}).result, OptionsHelp);
    EXPECT_EQ(Parse({"--edit", "-h"}).result, OptionsHelp);
    // The usage text must name every option.
    for (const char* option : {"--window", "--fullscreen", "--from", "--edit", "--score"})
        EXPECT_NE(std::string(kOptionsUsage).find(option), std::string::npos) << option;
}

TEST(Options, Times) {
    // The seconds cases multiply by about 9.33 and round: 12.5 s gives 116.67, so 117, and 0.05 s
    // gives 0.47, so 0. Bar:beat cases give (bar - 1) * 16 + (beat - 1) * 4, so 18:3 is 272 + 8 =
    // 280 and 66:2 is 1040 + 4 = 1044.
    struct Case {
        const char* text;
        int row;
    } cases[] = {
        {"0", 0},    {"30", 280},   {"60", 560},    {"12.5", 117}, // 116.67 rounds to 117
        {"0.05", 0}, {"1:1", 0},    {"1:2", 4},     {"1:4", 12},
        {"2:1", 16}, {"18:3", 280}, {"66:2", 1044},
    };
    for (const Case& c : cases) {
        int row = -1;
        std::string error;
        // row starts at -1, so a parse that succeeds without writing it fails the row check.
        EXPECT_TRUE(Options_ParseTime(c.text, &row, &error)) << c.text << ": " << error;
        EXPECT_EQ(row, c.row) << c.text;
    }
}

TEST(Options, BarBeatTextsStartAtTheirRowsBeat) {
    // The show's bar:beat of a row, written and read back, is the row's beat.
    for (int row : {0, 3, 4, 15, 16, 280, 1047}) {
        int bar = 0, beat = 0;
        ShowTime_BarBeat(row, &bar, &beat);
        int parsed = -1;
        std::string error;
        const std::string text = std::to_string(bar) + ":" + std::to_string(beat);
        ASSERT_TRUE(Options_ParseTime(text.c_str(), &parsed, &error)) << error;
        // A row inside a beat reads back as that beat's first row. For example, row 15 is bar 1,
        // beat 4, which parses to row 12.
        EXPECT_EQ(parsed, row / kShowRowsPerBeat * kShowRowsPerBeat) << text;
    }
}

// Each case needs only a substring of the error text. Times accept only plain non-negative
// decimals or bar:beat with bars and beats from 1, and beats up to 4. Exponents, nan, a second
// dot, a fractional beat and values past the show are refused.
TEST(Options, Refusals) {
    struct Case {
        std::vector<const char*> args;
        const char* error; // a part of the reason
    } cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"-x"}, "unknown option"},
        {{"30"}, "unknown option \"30\""},
        {{"--from"}, "--from needs a value"},
        {{"--score"}, "--score needs a value"},
        {{"--edit", "--score="}, "--score needs a folder"},
        {{"--from", "-3"}, "time \"-3\""},
        {{"--from", "abc"}, "time \"abc\""},
        {{"--from", ""}, "time \"\""},
        {{"--from", "1e3"}, "time \"1e3\""},
        {{"--from", "nan"}, "time \"nan\""},
        {{"--from", "1.2.3"}, "time \"1.2.3\""},
        {{"--from", "99999999"}, "too far"},
        {{"--from", "0:1"}, "from 1"},
        {{"--from", "1:0"}, "from 1"},
        {{"--from", "1:5"}, "a bar has 4 beats"},
        {{"--from", "2:1.5"}, "bar and beat"},
        {{"--from", ":1"}, "bar and beat"},
        {{"--from", "3:"}, "bar and beat"},
        {{"--window=1280"}, "WIDTHxHEIGHT"},
        {{"--window=x720"}, "WIDTHxHEIGHT"},
        {{"--window", "640x"}, "WIDTHxHEIGHT"},
        {{"--window", "0x480"}, "16 to 16384"},
        {{"--window", "640x99999"}, "16 to 16384"},
        {{"--window", "--fullscreen"}, "exclude each other"},
        {{"--edit=yes"}, "--edit takes no value"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--score", "/tmp"}, "add --edit"},
    };
    // The joined arguments are printed on failure so the failing case can be read off.
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_EQ(p.result, OptionsRefused) << line;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << line << "-> " << p.error;
    }
}

// The parse is refused at --bogus after a valid --from. fromRow must still read 77, so options may
// only be written once the whole line is accepted.
TEST(Options, RefusalLeavesOptionsUntouched) {
    ShowOptions options;
    options.fromRow = 77;
    std::string error;
    const char* args[] = {"halcyra", "--from", "10", "--bogus"};
    EXPECT_EQ(Options_Parse(4, args, &options, &error), OptionsRefused);
    EXPECT_EQ(options.fromRow, 77);
}

} // namespace
