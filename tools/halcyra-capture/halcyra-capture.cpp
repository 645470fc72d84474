// halcyra-capture: the show rendered offscreen to pictures and to video.
//
// Runs without any display server: every worker process has an EGL context
// of its own on Mesa's surfaceless platform and draws into a framebuffer
// object. Time is the capture's own clock: frame k at F frames a second shows
// the show at k / F seconds, after every update the live show would have made
// by then (the sync row from the capture clock, the traffic and the blips
// advanced by 1 / F per update). No music plays. See --help.
//
// Workers are forked processes, each with its own copy of the show's global
// state; frame n of a capture is drawn by worker n % workers, which runs every
// update of the show up to its own frames and draws only those. PNG modes
// have the workers write the files; the video and the sheet take the frames
// back in order through one pipe per worker.
#define GL_GLEXT_PROTOTYPES
#include "demo.h"
#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "rocket/track.h"
#include "ruvo/pc-offscreen.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static const char* const kUsage =
    "usage: halcyra-capture MODE [options]\n"
    "modes:\n"
    "  --at T1,T2,...  --out DIR     DIR/frame-<seconds>.png for each time given\n"
    "  --all --out DIR               every frame as DIR/frame-NNNNNN.png\n"
    "  --video FILE.mp4              the show with its music, H.264/AAC (needs ffmpeg)\n"
    "  --sheet FILE.png              a contact sheet, one labelled frame every --every seconds\n"
    "options:\n"
    "  --fps F          frames per second of the capture clock (default 60)\n"
    "  --size WxH       picture size (default 640x480; 1280x720 for --video;\n"
    "                   one tile of the sheet, 240x180)\n"
    "  --from S --to S  limit the capture to part of the show (seconds)\n"
    "  --columns N      tiles per line of the sheet (default 4)\n"
    "  --every S        seconds between the sheet's tiles (default 7)\n"
    "  --workers N      rendering processes (default: one per core)\n"
    "  --help           this text\n"
    "Run from the build directory (or anywhere: the assets are looked for next to the program).\n";

static const double kRowsPerSecond = 140.0 / 60.0 * 4.0;
static const char* const kMusicFile = "assets/radio_tekno.ogg";

enum Mode { ModeNone, ModeAt, ModeAll, ModeVideo, ModeSheet };

struct Options {
    Mode mode = ModeNone;
    std::vector<double> at;
    std::string out;
    double fps = 60.0;
    int width = 0, height = 0;
    double from = 0.0, to = -1.0;
    int columns = 4;
    double every = 7.0;
    int workers = 0;
};

// One frame to capture: its time and where it goes.
struct Frame {
    double seconds;
    std::string path; // PNG modes only
};

[[noreturn]] static void _Capture_Fail(const char* format, const char* what) {
    fprintf(stderr, "halcyra-capture: ");
    fprintf(stderr, format, what);
    fprintf(stderr, "\n");
    exit(2);
}

static double _Capture_Number(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const double value = strtod(text, &end);
    if (end == text || *end || errno || !std::isfinite(value) || value < 0)
        _Capture_Fail("%s takes a number of seconds not below 0", option);
    return value;
}

static Options _Capture_ParseOptions(int argc, char** argv) {
    Options o;
    const auto setMode = [&](Mode m, const char* name) {
        if (o.mode != ModeNone)
            _Capture_Fail("%s: choose one of --at, --all, --video, --sheet", name);
        o.mode = m;
    };
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            exit(0);
        }
        if (a == "--all") {
            setMode(ModeAll, "--all");
            continue;
        }
        if (a.compare(0, 2, "--") != 0)
            _Capture_Fail("unexpected argument: %s (see --help)", argv[i]);
        if (i + 1 >= argc) _Capture_Fail("%s needs a value", argv[i]);
        const char* v = argv[++i];
        if (a == "--at") {
            setMode(ModeAt, "--at");
            std::string list = v;
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                o.at.push_back(_Capture_Number("--at", list.substr(start, comma - start).c_str()));
                start = comma + 1;
            }
        } else if (a == "--video") {
            setMode(ModeVideo, "--video");
            o.out = v;
        } else if (a == "--sheet") {
            setMode(ModeSheet, "--sheet");
            o.out = v;
        } else if (a == "--out") {
            o.out = v;
        } else if (a == "--fps") {
            o.fps = _Capture_Number("--fps", v);
            if (o.fps < 1 || o.fps > 240)
                _Capture_Fail("%s takes 1 to 240 frames per second", "--fps");
        } else if (a == "--size") {
            char tail = 0;
            if (sscanf(v, "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 16 ||
                o.height < 16 || o.width > 8192 || o.height > 8192)
                _Capture_Fail("--size takes WxH, 16 to 8192 pixels each: %s", v);
        } else if (a == "--from") {
            o.from = _Capture_Number("--from", v);
        } else if (a == "--to") {
            o.to = _Capture_Number("--to", v);
        } else if (a == "--columns") {
            char tail = 0;
            if (sscanf(v, "%d%c", &o.columns, &tail) != 1 || o.columns < 1 || o.columns > 64)
                _Capture_Fail("--columns takes 1 to 64: %s", v);
        } else if (a == "--every") {
            o.every = _Capture_Number("--every", v);
            if (o.every <= 0) _Capture_Fail("%s takes seconds above 0", "--every");
        } else if (a == "--workers") {
            char tail = 0;
            if (sscanf(v, "%d%c", &o.workers, &tail) != 1 || o.workers < 1 || o.workers > 64)
                _Capture_Fail("--workers takes 1 to 64: %s", v);
        } else {
            _Capture_Fail("unknown option %s (see --help)", argv[i - 1]);
        }
    }
    if (o.mode == ModeNone)
        _Capture_Fail("%s", "no mode: give --at, --all, --video or --sheet (see --help)");
    if ((o.mode == ModeAt || o.mode == ModeAll) && o.out.empty())
        _Capture_Fail("%s needs --out DIR", o.mode == ModeAt ? "--at" : "--all");
    if (o.mode == ModeVideo && o.out.size() < 4) _Capture_Fail("%s", "--video needs FILE.mp4");
    if (o.to >= 0 && o.to < o.from) _Capture_Fail("%s", "--to is before --from");
    if (o.width == 0) {
        o.width = o.mode == ModeVideo ? 1280 : o.mode == ModeSheet ? 240 : 640;
        o.height = o.mode == ModeVideo ? 720 : o.mode == ModeSheet ? 180 : 480;
    }
    if (o.mode == ModeVideo && (o.width % 2 || o.height % 2))
        _Capture_Fail("%s", "--video needs an even width and height");
    if (o.workers == 0) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        o.workers = cores > 0 ? (int)std::min(cores, 64L) : 1;
    }
    return o;
}

// ---------------------------------------------------------------------------
// Paths, files and the show's length.

static bool _Capture_IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string _Capture_Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

static std::string _Capture_DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The show reads its assets relative to the working directory: when they are
// not here, the directory of the program is tried.
static void _Capture_FindAssets() {
    if (_Capture_IsDir("assets")) return;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir = _Capture_DirOf(exe);
        for (int up = 0; up < 3; up++) {
            if (_Capture_IsDir(dir + "/assets") && chdir(dir.c_str()) == 0) return;
            dir = _Capture_DirOf(dir);
        }
    }
    _Capture_Fail("%s", "cannot find the show's assets/ (run from the build directory)");
}

// The show ends at the first frame whose scene is 99; the live show draws
// that frame's update no more.
static double _Capture_ShowSeconds(double fps) {
    for (long k = 0;; k++) {
        const double row = (double)k / fps * kRowsPerSecond;
        if ((int)floor(sync_get_val(scene, row)) == 99 || k > 3600L * 240) return (double)k / fps;
    }
}

static bool _Capture_WritePNG(const std::string& path, const uint8_t* rgb, int width, int height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) != 0;
}

// Files are written under a temporary name beside the final one and renamed
// when complete; an interrupted capture removes the one it was writing.
static char pendingPath_[PATH_MAX + 32];

static std::string _Capture_TempName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".part-" + std::to_string((long)getpid());
}

static void _Capture_SetPending(const std::string& path) {
    snprintf(pendingPath_, sizeof pendingPath_, "%s", path.c_str());
}

static bool _Capture_WriteFinal(const std::string& path, const uint8_t* rgb, int width,
                                int height) {
    const std::string temp = _Capture_TempName(path);
    _Capture_SetPending(temp);
    bool ok =
        _Capture_WritePNG(temp, rgb, width, height) && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    pendingPath_[0] = '\0';
    return ok;
}

// ---------------------------------------------------------------------------
// The worker: an offscreen context, the show, and its share of the frames.

static double captureSeconds_ = 0.0;
static float captureDelta_ = 0.0f;
static double _Capture_Clock() {
    return captureSeconds_;
}
static float _Capture_Delta() {
    return captureDelta_;
}

static double _Capture_CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static const char* _Capture_OpenContext(int width, int height) {
    const char* problem = nullptr;
    if (!Offscreen_CreateContext(&problem)) return problem;
    if (!Offscreen_CreateFramebuffer(width, height))
        return "cannot make a framebuffer of that size";
    return nullptr;
}

// The sheet's label: a dark strip along the tile's foot with the time and row.
static void _Capture_Label(int width, int height, double seconds) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f((float)width, 0);
    glVertex2f((float)width, 14);
    glVertex2f(0, 14);
    glEnd();
    char text[64];
    snprintf(text, sizeof text, "%.1f s  row %.0f", seconds, seconds * kRowsPerSecond);
    Font_Print(demo.font, 0xFFFFFFFF, 3, 11, 9, text);
}

static FILE* startLog_;
static int realStderr_ = -1;
// Demo::Init ends the process on a start failure: its reasons then reach the
// real standard error.
static void _Capture_ShowStartLog() {
    if (!startLog_) return;
    fflush(stderr);
    rewind(startLog_);
    char line[512];
    while (fgets(line, sizeof line, startLog_))
        if (write(realStderr_, line, strlen(line)) < 0) break;
}

// RGB rows, top first, to planar 4:2:0 YCbCr (BT.601, video range), the
// encoder's own format: the conversion is spread over the workers and the
// pipes carry half the bytes.
static void _Capture_ToI420(const uint8_t* rgb, int width, int height, uint8_t* out) {
    uint8_t* yPlane = out;
    uint8_t* uPlane = out + (size_t)width * height;
    uint8_t* vPlane = uPlane + (size_t)(width / 2) * (height / 2);
    for (int y = 0; y < height; y++) {
        const uint8_t* c = rgb + (size_t)y * width * 3;
        uint8_t* row = yPlane + (size_t)y * width;
        for (int x = 0; x < width; x++, c += 3)
            row[x] = (uint8_t)(((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16);
    }
    for (int y = 0; y < height / 2; y++)
        for (int x = 0; x < width / 2; x++) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    const uint8_t* c = rgb + ((size_t)(2 * y + dy) * width + 2 * x + dx) * 3;
                    r += c[0];
                    g += c[1];
                    b += c[2];
                }
            const size_t i = (size_t)y * (width / 2) + x;
            uPlane[i] = (uint8_t)(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            vPlane[i] = (uint8_t)(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
}

struct WorkerReport {
    double renderCpu; // drawing and reading back
    double encodeCpu; // PNG files written by the worker
    int32_t failed;   // index of a frame that could not be written, or -1
};

static void _Capture_WorkerSignal(int) {
    if (pendingPath_[0]) unlink(pendingPath_);
    _exit(130);
}

// Draws this worker's frames (every workers-th of the list from first on) and
// either writes them as PNG files or sends them down out, top row first, RGB.
[[noreturn]] static void _Capture_Worker(const Options& o, const std::vector<Frame>& frames,
                                         size_t first, int out, bool label) {
    signal(SIGINT, _Capture_WorkerSignal);
    signal(SIGTERM, _Capture_WorkerSignal);
    signal(SIGPIPE, SIG_DFL);
    const int width = o.width, height = o.height;
    if (const char* problem = _Capture_OpenContext(width, height)) {
        fprintf(stderr, "halcyra-capture: no offscreen GL: %s\n", problem);
        _exit(3);
    }
    // The live window's letterbox: the 4:3 picture centred in the frame.
    const PlatformViewport view = Platform_Letterbox(width, height, 640, 480);
    glViewport(view.x, view.y, view.width, view.height);
    ruvo_InitOrthoProjection();
    glClearColor(0.4f, 0.4f, 0.39f, 1.0f);
    Rocket_SetClock(_Capture_Clock);
    Demo_SetDeltaTimeSource(_Capture_Delta);
    captureSeconds_ = 0.0;
    // The show's loading log stays out of the tool's output; what it says on
    // standard error is kept aside and shown only when the show cannot start.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
    FILE* startLog = tmpfile();
    realStderr_ = dup(STDERR_FILENO);
    if (startLog) {
        startLog_ = startLog;
        dup2(fileno(startLog), STDERR_FILENO);
        atexit(_Capture_ShowStartLog);
    }
    demo.Init();
    startLog_ = nullptr;
    dup2(realStderr_, STDERR_FILENO);
    // No music plays here: the sync controller runs on the capture clock,
    // anchored at 0 by Demo::Init.
    RocketSync* sync = _Rocket_GetSingleton();
    sync->music = nullptr;
    sync->onClock = true;

    const size_t rowBytes = (size_t)width * 3;
    std::vector<uint8_t> readback(rowBytes * height), picture(rowBytes * height);
    std::vector<uint8_t> video(o.mode == ModeVideo ? (size_t)width * height * 3 / 2 : 0);
    WorkerReport report = {0, 0, -1};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Every update the live show makes, at k / fps; a frame between two grid
    // times gets one extra update at its own time, undone afterwards.
    long k = 0;
    double previous = -1.0 / o.fps;
    const auto update = [&](double seconds) {
        captureSeconds_ = seconds;
        captureDelta_ = (float)(seconds - previous);
        previous = seconds;
        demo.Update();
    };
    for (size_t n = first; n < frames.size(); n += (size_t)o.workers) {
        const double t = frames[n].seconds;
        const double steps = t * o.fps;
        const long onGrid = llround(steps);
        const bool exact = fabs(steps - (double)onGrid) < 1e-6;
        const long last = exact ? onGrid : (long)floor(steps);
        for (; k <= last; k++) update((double)k / o.fps);
        const float carOffset = demo.carOffset, blipSize = demo.blipSize;
        const double keepPrevious = previous;
        if (!exact) update(t);

        const double cpu0 = _Capture_CpuSeconds();
        glViewport(view.x, view.y, view.width, view.height);
        demo.Draw();
        if (label) _Capture_Label(width, height, t);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, readback.data());
        // GL reads the bottom row first.
        for (int y = 0; y < height; y++)
            memcpy(&picture[(size_t)y * rowBytes], &readback[(size_t)(height - 1 - y) * rowBytes],
                   rowBytes);
        const double cpu1 = _Capture_CpuSeconds();
        report.renderCpu += cpu1 - cpu0;

        if (!exact) {
            demo.carOffset = carOffset;
            demo.blipSize = blipSize;
            previous = keepPrevious;
        }
        if (!frames[n].path.empty()) {
            const bool ok = _Capture_WriteFinal(frames[n].path, picture.data(), width, height);
            report.encodeCpu += _Capture_CpuSeconds() - cpu1;
            if (!ok && report.failed < 0) report.failed = (int32_t)n;
            const uint8_t done = ok ? 1 : 0;
            if (write(out, &done, 1) != 1) _exit(4);
        } else {
            const std::vector<uint8_t>* send = &picture;
            if (o.mode == ModeVideo) {
                _Capture_ToI420(picture.data(), width, height, video.data());
                send = &video;
            }
            report.renderCpu += _Capture_CpuSeconds() - cpu1;
            size_t sent = 0;
            while (sent < send->size()) {
                const ssize_t w = write(out, send->data() + sent, send->size() - sent);
                if (w <= 0) _exit(4);
                sent += (size_t)w;
            }
        }
    }
    if (write(out, &report, sizeof report) != (ssize_t)sizeof report) _exit(4);
    _exit(0);
}

// ---------------------------------------------------------------------------
// The parent: workers, ffmpeg, progress and the figures.

static std::vector<pid_t> children_;

static pid_t encoder_ = -1;

// Interrupted: the workers remove what they were writing, ffmpeg is stopped at
// once (it would otherwise close its file off), and the video's temporary file
// goes once nobody writes it any more.
static void _Capture_ParentSignal(int) {
    for (pid_t pid : children_)
        if (pid > 0) kill(pid, pid == encoder_ ? SIGKILL : SIGTERM);
    for (pid_t pid : children_)
        if (pid > 0) waitpid(pid, nullptr, 0);
    if (pendingPath_[0]) unlink(pendingPath_);
    _exit(130);
}

static bool _Capture_ReadAll(int fd, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t r = read(fd, (uint8_t*)data + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += (size_t)r;
    }
    return true;
}

static bool _Capture_WriteAll(int fd, const void* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t w = write(fd, (const uint8_t*)data + sent, size - sent);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        sent += (size_t)w;
    }
    return true;
}

static std::string _Capture_FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string candidate =
            (colon > start ? list.substr(start, colon - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return "";
}

static void _Capture_Progress(size_t done, size_t total, double elapsed, bool final) {
    const double fps = elapsed > 0 ? (double)done / elapsed : 0;
    const double left = fps > 0 ? (double)(total - done) / fps : 0;
    fprintf(stderr, "\rhalcyra-capture: %zu/%zu frames  %.1f fps  %.0f s left   %s", done, total,
            fps, left, final ? "\n" : "");
}

int main(int argc, char** argv) {
    Options o = _Capture_ParseOptions(argc, argv);

    // Outputs are resolved before the assets are looked for elsewhere.
    std::string out = _Capture_Absolute(o.out);
    const std::string outDir = o.mode == ModeAt || o.mode == ModeAll ? out : _Capture_DirOf(out);
    if (!_Capture_IsDir(outDir)) _Capture_Fail("no such directory: %s", outDir.c_str());
    // A file is made and removed to learn whether the directory takes files.
    std::string probe = outDir + "/.halcyra-capture-XXXXXX";
    const int probeFd = mkstemp(&probe[0]);
    if (probeFd < 0) {
        const std::string reason = outDir + ": " + strerror(errno);
        _Capture_Fail("cannot write into directory %s", reason.c_str());
    }
    close(probeFd);
    unlink(probe.c_str());
    std::string ffmpeg;
    if (o.mode == ModeVideo) {
        ffmpeg = _Capture_FindProgram("ffmpeg");
        if (ffmpeg.empty()) _Capture_Fail("%s", "ffmpeg not found on PATH (Debian package ffmpeg)");
    }
    _Capture_FindAssets();
    if (o.mode == ModeVideo && access(kMusicFile, R_OK) != 0)
        _Capture_Fail("cannot read the music: %s", kMusicFile);

    const double showSeconds = _Capture_ShowSeconds(o.fps);
    const double to = o.to >= 0 ? std::min(o.to, showSeconds) : showSeconds;
    std::vector<Frame> frames;
    char name[64];
    if (o.mode == ModeAt) {
        for (double t : o.at) {
            if (t < o.from || (o.to >= 0 && t > o.to)) continue;
            snprintf(name, sizeof name, "/frame-%.3f.png", t);
            frames.push_back({t, out + name});
        }
        std::stable_sort(frames.begin(), frames.end(),
                         [](const Frame& a, const Frame& b) { return a.seconds < b.seconds; });
    } else if (o.mode == ModeSheet) {
        for (double t = o.from; t < to; t += o.every) frames.push_back({t, ""});
    } else {
        // Frames k / fps with from <= k / fps < to.
        for (long k = (long)ceil(o.from * o.fps - 1e-6); (double)k / o.fps < to - 1e-9; k++) {
            std::string path;
            if (o.mode == ModeAll) {
                snprintf(name, sizeof name, "/frame-%06ld.png", k);
                path = out + name;
            }
            frames.push_back({(double)k / o.fps, path});
        }
    }
    if (frames.empty()) _Capture_Fail("%s", "no frames between --from and --to");
    const int workers = (int)std::min((size_t)o.workers, frames.size());
    o.workers = workers;

    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, _Capture_ParentSignal);
    signal(SIGTERM, _Capture_ParentSignal);
    fflush(stdout);
    fflush(stderr);
    const auto start = std::chrono::steady_clock::now();

    // The software renderer's own threads share the cores with the workers.
    if (!getenv("LP_NUM_THREADS")) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const long threads = std::max(0L, cores / workers);
        setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
    }
    std::vector<int> pipes(workers);
    for (int w = 0; w < workers; w++) {
        int fd[2];
        if (pipe(fd) != 0) _Capture_Fail("cannot make a pipe: %s", strerror(errno));
        fcntl(fd[0], F_SETPIPE_SZ, 1 << 20);
        const pid_t pid = fork();
        if (pid < 0) _Capture_Fail("cannot start a worker: %s", strerror(errno));
        if (pid == 0) {
            close(fd[0]);
            for (int p = 0; p < w; p++) close(pipes[p]);
            _Capture_Worker(o, frames, (size_t)w, fd[1], o.mode == ModeSheet);
        }
        close(fd[1]);
        pipes[w] = fd[0];
        children_.push_back(pid);
    }

    // The encoder for the video: raw frames in on its standard input.
    int encoderIn = -1;
    pid_t encoder = -1;
    std::string temp;
    if (o.mode == ModeVideo) {
        temp = _Capture_TempName(out);
        _Capture_SetPending(temp);
        int fd[2];
        if (pipe(fd) != 0) _Capture_Fail("cannot make a pipe: %s", strerror(errno));
        fcntl(fd[1], F_SETPIPE_SZ, 1 << 20);
        char size[32], rate[32], from[32], length[32];
        snprintf(size, sizeof size, "%dx%d", o.width, o.height);
        snprintf(rate, sizeof rate, "%g", o.fps);
        snprintf(from, sizeof from, "%.6f", frames.front().seconds);
        snprintf(length, sizeof length, "%.6f", (double)frames.size() / o.fps);
        const char* args[] = {"ffmpeg",      "-nostdin",     "-hide_banner",
                              "-loglevel",   "error",        "-y",
                              "-f",          "rawvideo",     "-pix_fmt",
                              "yuv420p",     "-s",           size,
                              "-framerate",  rate,           "-i",
                              "pipe:0",      "-ss",          from,
                              "-i",          kMusicFile,     "-map",
                              "0:v",         "-map",         "1:a",
                              "-t",          length,         "-c:v",
                              "libx264",     "-preset",      "superfast",
                              "-crf",        "18",           "-pix_fmt",
                              "yuv420p",     "-color_range", "tv",
                              "-colorspace", "smpte170m",    "-color_primaries",
                              "smpte170m",   "-color_trc",   "smpte170m",
                              "-c:a",        "aac",          "-b:a",
                              "192k",        "-movflags",    "+faststart",
                              "-f",          "mp4",          temp.c_str(),
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fd[0], 0);
        posix_spawn_file_actions_addclose(&actions, fd[1]);
        for (int p : pipes) posix_spawn_file_actions_addclose(&actions, p);
        const int err = posix_spawn(&encoder, ffmpeg.c_str(), &actions, nullptr,
                                    const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fd[0]);
        if (err != 0) _Capture_Fail("cannot start ffmpeg: %s", strerror(err));
        encoder_ = encoder;
        children_.push_back(encoder);
        encoderIn = fd[1];
    }

    const size_t frameBytes = (size_t)o.width * o.height * (o.mode == ModeVideo ? 3 : 6) / 2;
    std::vector<uint8_t> picture(o.mode == ModeVideo || o.mode == ModeSheet ? frameBytes : 0);
    const int sheetColumns = std::min(o.columns, (int)frames.size());
    const int sheetLines = ((int)frames.size() + sheetColumns - 1) / sheetColumns;
    const int gap = 2;
    const int sheetWidth = sheetColumns * (o.width + gap) + gap;
    const int sheetHeight = sheetLines * (o.height + gap) + gap;
    std::vector<uint8_t> sheet(o.mode == ModeSheet ? (size_t)sheetWidth * sheetHeight * 3 : 0, 40);

    bool failed = false;
    std::string problem;
    double lastProgress = 0;
    for (size_t n = 0; n < frames.size() && !failed; n++) {
        const int from = pipes[n % (size_t)workers];
        if (o.mode == ModeAt || o.mode == ModeAll) {
            uint8_t done = 0;
            if (!_Capture_ReadAll(from, &done, 1)) {
                failed = true;
                problem = "a worker stopped";
            } else if (!done) {
                failed = true;
                problem = "cannot write " + frames[n].path;
            }
        } else if (!_Capture_ReadAll(from, picture.data(), frameBytes)) {
            failed = true;
            problem = "a worker stopped";
        } else if (o.mode == ModeVideo) {
            if (!_Capture_WriteAll(encoderIn, picture.data(), frameBytes)) {
                failed = true;
                problem = "ffmpeg stopped taking frames";
            }
        } else {
            const int x = gap + (int)(n % (size_t)sheetColumns) * (o.width + gap);
            const int y = gap + (int)(n / (size_t)sheetColumns) * (o.height + gap);
            for (int line = 0; line < o.height; line++)
                memcpy(&sheet[((size_t)(y + line) * sheetWidth + x) * 3],
                       &picture[(size_t)line * o.width * 3], (size_t)o.width * 3);
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!failed && (elapsed - lastProgress > 0.5 || n + 1 == frames.size())) {
            _Capture_Progress(n + 1, frames.size(), elapsed, n + 1 == frames.size());
            lastProgress = elapsed;
        }
    }

    // The workers' figures, then their ends.
    double renderCpu = 0, encodeCpu = 0;
    for (int w = 0; w < workers && !failed; w++) {
        WorkerReport report;
        if (!_Capture_ReadAll(pipes[w], &report, sizeof report)) {
            failed = true;
            problem = "a worker stopped";
        } else {
            renderCpu += report.renderCpu;
            encodeCpu += report.encodeCpu;
        }
    }
    for (int w = 0; w < workers; w++) {
        if (failed) kill(children_[w], SIGTERM);
        close(pipes[w]);
        int status = 0;
        waitpid(children_[w], &status, 0);
        if (!failed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            failed = true;
            problem = "a worker stopped";
        }
    }
    if (o.mode == ModeVideo) {
        close(encoderIn);
        if (failed) kill(encoder, SIGTERM);
        int status = 0;
        rusage usage = {};
        wait4(encoder, &status, 0, &usage);
        encodeCpu += (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
                     (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
        if (!failed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            failed = true;
            problem = "ffmpeg failed";
        }
        if (!failed && rename(temp.c_str(), out.c_str()) != 0) {
            failed = true;
            problem = "cannot write " + out + ": " + strerror(errno);
        }
        if (failed) unlink(temp.c_str());
        pendingPath_[0] = '\0';
    }
    if (!failed && o.mode == ModeSheet) {
        const double cpu0 = _Capture_CpuSeconds();
        if (!_Capture_WriteFinal(out, sheet.data(), sheetWidth, sheetHeight)) {
            failed = true;
            problem = "cannot write " + out;
        }
        encodeCpu += _Capture_CpuSeconds() - cpu0;
    }
    if (failed) {
        fprintf(stderr, "\nhalcyra-capture: %s\n", problem.c_str());
        return 1;
    }

    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const double floorSeconds = (renderCpu + encodeCpu) / (double)cores;
    const double span = (double)frames.size() / o.fps;
    fprintf(stderr,
            "halcyra-capture: %zu frames at %dx%d in %.2f s with %d workers: %.1f fps, "
            "capture/show time %.2f, floor %.2f s (ratio %.2f; CPU per frame: render %.1f ms, "
            "encode %.1f ms, %ld cores)\n",
            frames.size(), o.width, o.height, elapsed, workers, (double)frames.size() / elapsed,
            o.mode == ModeVideo || o.mode == ModeAll ? elapsed / span : 0.0, floorSeconds,
            floorSeconds > 0 ? elapsed / floorSeconds : 0.0,
            1000 * renderCpu / (double)frames.size(), 1000 * encodeCpu / (double)frames.size(),
            cores);
    if (o.mode == ModeAt)
        for (const Frame& f : frames) printf("%s\n", f.path.c_str());
    else
        printf("%s\n", out.c_str());
    return 0;
}
