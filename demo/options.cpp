// options: the show's command line.
#include "options.h"

#include "demo.h"
#include "show_time.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns the command line into a ShowOptions value. Options_Parse walks the arguments, splits
// "--name=value" and hands times to Options_ParseTime and window sizes to Options_ParseSize; both
// of those rest on one digits-only counter. Each parser writes its outputs only on success and
// sets *error otherwise, so a refused line leaves the caller's options and numbers as they were.
const char* const kOptionsUsage =
    "usage: halcyra [OPTION...]\n"
    "Without options the show plays full screen from the start.\n"
    "  --window [WxH]  play in a window (default 1280x720)\n"
    "  --fullscreen    play full screen (also with --edit)\n"
    "  --from TIME     start at TIME: seconds (30, 12.5) or bar:beat from 1:1\n"
    "  --edit          the workbench: in a window, the show with a status line,\n"
    "                  the track editor on the score, keys as listed below\n"
    "  --score DIR     the score folder the workbench watches\n"
    "  --help          this text\n";

// Far beyond any show: keeps every row and its seconds well inside int.
static const int kMostRows = 1 << 24;

// A whole number of the whole text, digits only; false otherwise.
static bool _Options_Count(const char* text, size_t length, long* value) {
    // Empty text fails here, as in ":1" or "5:". So does text of more than nine digits, which
    // keeps v below a billion so it fits any long.
    if (length == 0 || length > 9) return false;
    long v = 0;
    for (size_t i = 0; i < length; i++) {
        // Signs, blanks and dots fail, so "+5" or "1.5" is not a count.
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

bool Options_ParseTime(const char* text, int* row, std::string* error) {
    const std::string quoted = std::string("\"") + text + "\"";
    const char* colon = strchr(text, ':');
    // A colon anywhere makes the text bar:beat. A second colon, as in "5:1:2", lands in the beat
    // text and fails the digit test.
    if (colon) {
        long bar, beat;
        if (!_Options_Count(text, (size_t)(colon - text), &bar) ||
            !_Options_Count(colon + 1, strlen(colon + 1), &beat) || bar < 1 || beat < 1) {
            *error = "time " + quoted + ": bar and beat are whole numbers from 1, as 5:1";
            return false;
        }
        // Beat 5 would reach into the next bar, so it is refused rather than carried over.
        if (beat > kShowBeatsPerBar) {
            *error = "time " + quoted + ": a bar has 4 beats";
            return false;
        }
        // Bars up to kMostRows / 16 = 1048576 keep the row below kMostRows.
        if (bar > kMostRows / kShowRowsPerBar) {
            *error = "time " + quoted + ": too far";
            return false;
        }
        *row = (int)((bar - 1) * kShowRowsPerBar + (beat - 1) * kShowRowsPerBeat);
        // The row was set just above: "5:1" gives (5 - 1) * 16 + 0 * 4 = 64, and "2:3" gives 16 +
        // 2 * 4 = 24.
        return true;
    }
    char* end = nullptr;
    errno = 0;
    // Empty text skips strtod and leaves end null. The !*text test below comes first, so end is
    // never read in that case.
    const double seconds = *text ? strtod(text, &end) : 0.0;
    // Only digits and dots pass strspn, so signs, exponents, blanks, "inf" and "nan" are refused.
    // A second dot, as in "1.2.3", stops strtod and leaves *end on it.
    if (!*text || *end || errno == ERANGE || !std::isfinite(seconds) ||
        strspn(text, "0123456789.") != strlen(text)) {
        *error = "time " + quoted + ": seconds (30, 12.5) or bar:beat (5:1)";
        return false;
    }
    // At the 9.333 rows a second of show_time.h, "12.5" is 116.67 rows, and lround below makes
    // that row 117.
    const double rows = ShowTime_RowAt(seconds);
    if (rows > (double)kMostRows) {
        *error = "time " + quoted + ": too far";
        return false;
    }
    *row = (int)lround(rows);
    return true;
}

bool Options_ParseSize(const char* text, int* width, int* height, std::string* error) {
    // The split is at the first "x", so "1280x720x2" leaves "720x2" as the height text, which
    // fails the digit test.
    const char* x = strchr(text, 'x');
    long w = 0, h = 0;
    if (!x || !_Options_Count(text, (size_t)(x - text), &w) ||
        !_Options_Count(x + 1, strlen(x + 1), &h)) {
        *error = std::string("window size \"") + text + "\": WIDTHxHEIGHT, as 1280x720";
        return false;
    }
    if (w < 16 || h < 16 || w > 16384 || h > 16384) {
        *error = std::string("window size \"") + text + "\": each side 16 to 16384 pixels";
        return false;
    }
    *width = (int)w;
    *height = (int)h;
    return true;
}

// A size after --window: digits, "x", digits.
static bool _Options_LooksLikeSize(const char* text) {
    // Only a word that starts with a digit and holds an "x" is taken as the size, so "--window
    // --edit" keeps --edit as an option. A word such as "8x" is taken and then refused by
    // Options_ParseSize.
    return text && *text >= '0' && *text <= '9' && strchr(text, 'x');
}

OptionsResult Options_Parse(int argc, const char* const* argv, ShowOptions* options,
                            std::string* error) {
    // Parsing goes into a local copy that is stored only at the end, so help and refusals leave
    // *options untouched.
    ShowOptions o;
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        const char* value = nullptr;
        const size_t equals = name.find('=');
        // Only names starting with "--" split at "=". So "-h=1" stays whole and is refused as an
        // unknown option.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = argv[i] + equals + 1;
            name.resize(equals);
        }
        // The value of an option that needs one: after "=" or the next argument.
        const auto needValue = [&]() -> const char* {
            if (value) return value;
            // Taking the next argument moves i past it, so the loop does not read that value again
            // as an option.
            if (i + 1 < argc) return argv[++i];
            *error = name + " needs a value";
            return nullptr;
        };
        const auto noValue = [&]() {
            if (!value) return true;
            *error = name + " takes no value";
            return false;
        };
        // Help ends parsing at once: later arguments are not checked, while earlier ones already
        // were.
        if (name == "--help" || name == "-h") {
            if (!noValue()) return OptionsRefused;
            return OptionsHelp;
        } else if (name == "--window") {
            o.window = true;
            if (!value && i + 1 < argc && _Options_LooksLikeSize(argv[i + 1])) value = argv[++i];
            if (value && !Options_ParseSize(value, &o.width, &o.height, error))
                return OptionsRefused;
        } else if (name == "--fullscreen") {
            if (!noValue()) return OptionsRefused;
            o.fullscreen = true;
        } else if (name == "--from") {
            // Repeated options are not refused: the last --from, --window size or --score wins.
            const char* time = needValue();
            if (!time || !Options_ParseTime(time, &o.fromRow, error)) return OptionsRefused;
            o.from = true;
        } else if (name == "--edit") {
            if (!noValue()) return OptionsRefused;
            o.edit = true;
        } else if (name == "--score") {
            const char* dir = needValue();
            if (!dir) return OptionsRefused;
            // An empty value, as in "--score=", is refused here. By contrast, "--from=" reaches
            // Options_ParseTime, which refuses empty text.
            if (!*dir) {
                *error = "--score needs a folder";
                return OptionsRefused;
            }
            o.scoreDir = dir;
        } else {
            *error = "unknown option \"" + std::string(argv[i]) + "\"";
            return OptionsRefused;
        }
    }
    // Conflicts are checked after the loop, so the order of the options on the line does not
    // matter.
    if (o.window && o.fullscreen) {
        *error = "--window and --fullscreen exclude each other";
        return OptionsRefused;
    }
    if (!o.scoreDir.empty() && !o.edit) {
        *error = "--score is for the workbench: add --edit";
        return OptionsRefused;
    }
    *options = o;
    return OptionsRun;
}
