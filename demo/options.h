// options: the show's command line.
//
// Without arguments the program does not read its command line at all and
// plays full screen as it always has; the options below are for working on
// the show. A time is seconds ("30", "12.5") or "bar:beat" counted from 1 as
// music software counts (bar 1 beat 1 is row 0; 4 beats a bar, 4 rows a
// beat). Every option also takes its value after "=" ("--from=5:1").
//
// Failure: an unknown option, a missing or malformed value or two options
// that exclude each other refuse the whole command line with a one-line
// reason; the program then prints the usage and ends with status 2.
#pragma once

#include <string>

struct ShowOptions {
    bool window = false; // play in a window of width x height
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool from = false; // start at fromRow
    int fromRow = 0;
    bool edit = false;    // the workbench
    std::string scoreDir; // the score folder the workbench watches; empty: the source tree's
};

enum OptionsResult {
    OptionsRun,     // play with the options
    OptionsHelp,    // --help: print the usage, end with status 0
    OptionsRefused, // print the reason and the usage, end with status 2
};

// The usage, as --help prints it.
extern const char* const kOptionsUsage;

// Reads argv[1] to argv[argc - 1] into *options; on OptionsRefused *error
// holds the reason.
OptionsResult Options_Parse(int argc, const char* const* argv, ShowOptions* options,
                            std::string* error);

// A time as the row it starts at: seconds are rounded to the nearest row.
// False, with the reason in *error, for anything else than a time from 0 on.
bool Options_ParseTime(const char* text, int* row, std::string* error);
// "WxH", each side 16 to 16384 pixels.
bool Options_ParseSize(const char* text, int* width, int* height, std::string* error);
