// capture_options: halcyra-capture's command line.
#include "capture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Turns halcyra-capture's argument list into a CaptureOptions. It exits with status 2 through
// Capture_Fail on the first bad argument, and with status 0 after printing the usage text.
// Capture_ParseOptions tries each argument first as a flag, then as an option that takes the next
// argument, and each value's range is checked as it is read. After the loop the mode is settled,
// the options are checked against each other, and unset sizes and the worker count are filled in,
// in that order. Capture_PrintLimits prints the bounds the parsers enforce.
static const char* const kUsage =
    "usage: halcyra-capture MODE [options]\n"
    "modes:\n"
    "  --at T1,T2,...  --out DIR     DIR/frame-<seconds>.png for each time given\n"
    "  --all --out DIR               every frame as DIR/frame-NNNNNN.png\n"
    "  --video FILE.mp4              the show with its music, H.264/AAC (needs ffmpeg)\n"
    "  --sheet FILE.png              a contact sheet, one labelled frame every --every seconds\n"
    "  --frame-count                 the number of frames of the whole show at --fps\n"
    "  --limits                      the bounds of the options' values, one option a line\n"
    "options:\n"
    "  --fps F          frames per second of the capture clock (default 60)\n"
    "  --size WxH       picture size (default 640x480; 1280x720 for --video;\n"
    "                   one tile of the sheet, 240x180)\n"
    "  --from S --to S  limit the capture to part of the show (seconds)\n"
    "  --columns N      tiles per line of the sheet (default 4)\n"
    "  --every S        seconds between the sheet's tiles (default 7)\n"
    "  --workers N      rendering processes (default: one per core)\n"
    "  --frames A-B     only frames A to B of the clock, both included, frame k being\n"
    "                   the show at k / F s (--all, --video; instead of --from, --to)\n"
    "  --no-sound       the video without its music\n"
    "  --lossless       the video's pictures without loss (H.264 at quantizer 0)\n"
    "  --join LIST      with --video: its pictures copied, not rendered, from the videos\n"
    "                   of an ffmpeg concat list, with the music of their frames (--frames\n"
    "                   or --from, --to): how scripts/render-farm.sh joins its parts\n"
    "  --help           this text\n"
    "The show's assets/ folder is looked for in the working directory, then in the program's\n"
    "folder and the two above it, then in the data folder installed with it.\n";

// Every parse error in this file ends here: the tool's name first, a newline after, and exit
// status 2, so callers never see it return.
void Capture_Fail(const char* format, ...) {
    fprintf(stderr, "halcyra-capture: ");
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fprintf(stderr, "\n");
    exit(2);
}

// ---------------------------------------------------------------------------
// Values.

// A finite number, the whole text; false otherwise.
static bool _Capture_Number(const char* text, double* value) {
    // errno is cleared first because strtod sets it only on overflow or underflow, and a stale
    // value would reject a good number.
    char* end = nullptr;
    errno = 0;
    *value = strtod(text, &end);
    // end != text rejects empty or non-numeric text, !*end rejects trailing text such as "3s", and
    // isfinite rejects "inf" and "nan", which strtod accepts.
    return end != text && !*end && !errno && std::isfinite(*value);
}

static double _Capture_Seconds(const char* option, const char* text) {
    double value;
    if (!_Capture_Number(text, &value) || value < 0)
        Capture_Fail("%s takes a number of seconds not below 0", option);
    return value;
}

static int _Capture_Count(const char* option, const char* text, int low, int high) {
    int value = 0;
    char tail = 0;
    // The extra %c catches trailing text: "4" fills one field and passes, while "4x" fills two and
    // fails.
    if (sscanf(text, "%d%c", &value, &tail) != 1 || value < low || value > high)
        Capture_Fail("%s takes %d to %d: %s", option, low, high, text);
    return value;
}

static double _Capture_Rate(const char* text) {
    double value;
    if (!_Capture_Number(text, &value) || value < kCaptureLeastFps || value > kCaptureMostFps)
        Capture_Fail("--fps takes %g to %g frames per second", kCaptureLeastFps, kCaptureMostFps);
    return value;
}

static void _Capture_Size(const char* text, CaptureOptions* o) {
    char tail = 0;
    // Both sides go straight into o, but any rejection exits, so a half-checked size never
    // survives: "640x480" fills two fields, "640x480p" fills three and fails.
    if (sscanf(text, "%dx%d%c", &o->width, &o->height, &tail) != 2 ||
        o->width < kCaptureLeastSide || o->height < kCaptureLeastSide ||
        o->width > kCaptureMostSide || o->height > kCaptureMostSide)
        Capture_Fail("--size takes WxH, %d to %d pixels each: %s", kCaptureLeastSide,
                     kCaptureMostSide, text);
}

// FIRST-LAST, frame numbers of the clock.
static void _Capture_FrameRange(const char* text, CaptureOptions* o) {
    char tail = 0;
    // "10-20" gives frames 10 to 20, "20-10" fails because LAST is below FIRST, and "-5-10" reads
    // FIRST as -5 and fails.
    if (sscanf(text, "%ld-%ld%c", &o->firstFrame, &o->lastFrame, &tail) != 2 || o->firstFrame < 0 ||
        o->lastFrame < o->firstFrame || o->lastFrame > kCaptureMostFrames)
        Capture_Fail("--frames takes FIRST-LAST, 0 <= FIRST <= LAST <= %ld: %s", kCaptureMostFrames,
                     text);
}

// Comma-separated times; an empty one is not a number either.
static std::vector<double> _Capture_Times(const std::string& list) {
    std::vector<double> times;
    size_t start = 0;
    // Testing start <= size rather than < size makes a trailing comma yield one more empty item,
    // which is rejected. "1,2" yields 1 and then 2, after which start is 4; "1," fails on its
    // empty second item; "" fails on its only item.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        times.push_back(_Capture_Seconds("--at", list.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return times;
}

// ---------------------------------------------------------------------------
// Options.

static void _Capture_SetMode(CaptureOptions* o, CaptureMode mode, const char* name) {
    // Only one mode may be given, so a repeated mode option such as "--at 1 --at 2" fails too.
    if (o->mode != ModeNone)
        Capture_Fail("%s: choose one of --at, --all, --video, --sheet, --frame-count, --limits",
                     name);
    o->mode = mode;
}

// One option without a value; false when there is no such option.
static bool _Capture_ParseFlag(CaptureOptions* o, const std::string& option) {
    if (option == "--all")
        _Capture_SetMode(o, ModeAll, "--all");
    else if (option == "--frame-count")
        _Capture_SetMode(o, ModeFrameCount, "--frame-count");
    else if (option == "--limits")
        _Capture_SetMode(o, ModeLimits, "--limits");
    else if (option == "--no-sound")
        o->sound = false;
    else if (option == "--lossless")
        o->lossless = true;
    else
        return false;
    return true;
}

// One option that takes a value; false when there is no such option.
static bool _Capture_ParseValue(CaptureOptions* o, const std::string& option, const char* value) {
    if (option == "--at") {
        _Capture_SetMode(o, ModeAt, "--at");
        o->at = _Capture_Times(value);
    } else if (option == "--video" || option == "--sheet") {
        // --video and --sheet both set out, as --out does, so whichever comes last on the line
        // wins.
        _Capture_SetMode(o, option == "--video" ? ModeVideo : ModeSheet, option.c_str());
        o->out = value;
    } else if (option == "--out") {
        o->out = value;
    } else if (option == "--fps") {
        o->fps = _Capture_Rate(value);
    } else if (option == "--size") {
        _Capture_Size(value, o);
    } else if (option == "--from") {
        o->from = _Capture_Seconds("--from", value);
    } else if (option == "--to") {
        o->to = _Capture_Seconds("--to", value);
    } else if (option == "--columns") {
        o->columns = _Capture_Count("--columns", value, 1, kCaptureMostColumns);
    } else if (option == "--every") {
        o->every = _Capture_Seconds("--every", value);
        // _Capture_Seconds accepts 0, so a spacing of zero between tiles is refused here.
        if (o->every <= 0) Capture_Fail("%s takes seconds above 0", "--every");
    } else if (option == "--frames") {
        _Capture_FrameRange(value, o);
    } else if (option == "--join") {
        o->join = value;
    } else if (option == "--workers") {
        o->workers = _Capture_Count("--workers", value, 1, kCaptureMostWorkers);
    } else {
        return false;
    }
    return true;
}

// A video given a list of parts is their join: the one place --join is read
// as an option rather than through the mode.
static void _Capture_SettleMode(CaptureOptions* o) {
    if (o->join.empty()) return;
    // A --join without --video fails with the message shared with --no-sound and --lossless.
    if (o->mode != ModeVideo)
        Capture_Fail("%s", "--no-sound, --lossless and --join are for --video");
    o->mode = ModeJoin;
}

// What no single option can check.
static void _Capture_CheckOptions(const CaptureOptions& o) {
    switch (o.mode) {
        case ModeNone:
            // Capture_Fail never returns, so this case does not fall through.
            Capture_Fail("%s", "no mode: give --at, --all, --video, --sheet, --frame-count or "
                               "--limits (see --help)");
        case ModeAt:
        case ModeAll:
            if (o.out.empty())
                Capture_Fail("%s needs --out DIR", o.mode == ModeAt ? "--at" : "--all");
            break;
        case ModeVideo:
        case ModeJoin:
            // Only names too short to hold ".mp4" are refused; the extension itself is not
            // checked.
            if (o.out.size() < 4) Capture_Fail("%s", "--video needs FILE.mp4");
            break;
        case ModeSheet:
        case ModeFrameCount:
        case ModeLimits: break;
    }
    // A negative --to means it was not given, so the order check applies only to a given --to.
    if (o.to >= 0 && o.to < o.from) Capture_Fail("%s", "--to is before --from");
    // A non-negative firstFrame marks --frames as given, while --from counts only above 0, so
    // "--from 0" passes alongside --frames.
    if (o.firstFrame >= 0 && (o.from > 0 || o.to >= 0))
        Capture_Fail("%s", "--frames or --from, --to: not both");
    if (o.firstFrame >= 0 && o.mode != ModeAll && o.mode != ModeVideo && o.mode != ModeJoin)
        Capture_Fail("%s", "--frames is for --all and --video");
    // This check comes before the general one below, which would also catch the join mode, so that
    // the join gets its own message.
    if ((!o.sound || o.lossless) && o.mode == ModeJoin)
        Capture_Fail("%s",
                     "--join copies the pictures and adds the music: no --lossless, --no-sound");
    if ((!o.sound || o.lossless) && o.mode != ModeVideo)
        Capture_Fail("%s", "--no-sound, --lossless and --join are for --video");
}

static void _Capture_FillDefaults(CaptureOptions* o) {
    const bool video = o->mode == ModeVideo || o->mode == ModeJoin;
    if (o->width == 0) {
        // A --size sets both sides, so a zero width alone means no size was given.
        o->width = video ? 1280 : o->mode == ModeSheet ? 240 : 640;
        o->height = video ? 720 : o->mode == ModeSheet ? 180 : 480;
    }
    // Only a rendered video is checked, because the join copies its pictures. 4:2:0 pictures halve
    // both sides, so 641x480 fails.
    if (o->mode == ModeVideo && (o->width % 2 || o->height % 2))
        Capture_Fail("%s", "--video needs an even width and height");
    if (o->workers == 0) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf gives -1 when the count is unknown, and then one worker is used; 8 cores give 8
        // workers, and 128 cores are capped at 64.
        o->workers = cores > 0 ? (int)std::min(cores, 64L) : 1;
    }
}

CaptureOptions Capture_ParseOptions(int argc, char** argv) {
    CaptureOptions o;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Help exits at its own position, so a bad argument before it still fails first.
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            exit(0);
        }
        // Flags are tried first so that they never consume the next argument as a value.
        if (_Capture_ParseFlag(&o, a)) continue;
        if (a.compare(0, 2, "--") != 0)
            Capture_Fail("unexpected argument: %s (see --help)", argv[i]);
        // The next argument is taken as the value even when it starts with "--", so "--out --all"
        // sets out to "--all".
        if (i + 1 >= argc) Capture_Fail("%s needs a value", argv[i]);
        // ++i consumes the value, so the error names argv[i - 1], the option itself.
        if (!_Capture_ParseValue(&o, a, argv[++i]))
            Capture_Fail("unknown option %s (see --help)", argv[i - 1]);
    }
    // The order matters: the checks need the settled join mode, and the defaults depend on the
    // final mode.
    _Capture_SettleMode(&o);
    _Capture_CheckOptions(o);
    _Capture_FillDefaults(&o);
    return o;
}

void Capture_PrintLimits() {
    // Each line holds an option and its least and most values, taken from the constants the
    // parsers check against.
    printf("--fps %g %g\n", kCaptureLeastFps, kCaptureMostFps);
    printf("--size %d %d\n", kCaptureLeastSide, kCaptureMostSide);
    printf("--frames 0 %ld\n", kCaptureMostFrames);
    printf("--columns 1 %d\n", kCaptureMostColumns);
    printf("--workers 1 %d\n", kCaptureMostWorkers);
}
