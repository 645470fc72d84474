// halcyra-capture: the show rendered offscreen to pictures and to video.
//
// Runs without any display server: every worker process starts the show
// through its host (host.h) on the offscreen backend, an EGL context of its
// own on Mesa's surfaceless platform drawing into a framebuffer object. Time
// is the show's frame clock: frame k at F frames a second shows the show at
// k / F seconds, after every update the live show would have made by then.
// No music plays. See --help.
//
// Workers are forked processes, each with its own copy of the show's global
// state (capture_worker.cpp). PNG modes have the workers write the files; the
// video and the sheet take the frames back in order through one pipe per
// worker, the video on to ffmpeg.
#include "capture.h"

#include "demo.h"
#include "host.h"
#include "show_time.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Where the capture goes, with the directory checked.
struct Output {
    std::string path;   // absolute
    std::string ffmpeg; // the encoder's path, video only
};

// The processes of a capture and what came back from them.
struct Run {
    std::chrono::steady_clock::time_point start;
    std::vector<int> pipes; // one per worker: frames, then its report
    pid_t encoder = -1;
    int encoderIn = -1;
    std::string temp; // the video as ffmpeg writes it
    bool failed = false;
    std::string problem;
    double renderCpu = 0, encodeCpu = 0;
};

// Every child, the encoder last, for the signal handler.
static std::vector<pid_t> children_;
static pid_t encoder_ = -1;

static double _Capture_Elapsed(const Run& run) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
}

// The first problem is the one reported.
static void _Capture_Stop(Run* run, const std::string& problem) {
    if (run->failed) return;
    run->failed = true;
    run->problem = problem;
}

// ---------------------------------------------------------------------------
// The output and the frames.

// Outputs are resolved before the assets are looked for, which may change
// directory.
static Output _Capture_CheckOutput(CaptureOptions* options) {
    const CaptureOptions& o = *options;
    const bool video = o.mode == ModeVideo || o.mode == ModeJoin;
    Output out;
    if (o.mode == ModeFrameCount) {
        Capture_FindAssets();
        return out;
    }
    out.path = Capture_Absolute(o.out);
    const std::string dir =
        o.mode == ModeAt || o.mode == ModeAll ? out.path : Capture_DirOf(out.path);
    if (!Capture_IsDir(dir)) Capture_Fail("no such directory: %s", dir.c_str());
    Capture_CheckWritable(dir);
    if (video) {
        out.ffmpeg = Capture_FindProgram("ffmpeg");
        if (out.ffmpeg.empty())
            Capture_Fail("%s", "ffmpeg not found on PATH (Debian package ffmpeg)");
    }
    if (o.mode == ModeJoin) {
        options->join = Capture_Absolute(o.join);
        if (access(o.join.c_str(), R_OK) != 0)
            Capture_Fail("cannot read the list of parts: %s", o.join.c_str());
    }
    Capture_FindAssets();
    if (video && access(kDemoMusicPath, R_OK) != 0)
        Capture_Fail("cannot read the music: %s", kDemoMusicPath);
    return out;
}

// The show ends at the first frame at or past its end row, which is also its
// number of frames; the live show draws that frame's update no more. A show
// without an end is cut past the last frame number --frames takes.
static long _Capture_ShowFrames(double fps) {
    const double endRow = Demo_EndRow();
    for (long k = 0;; k++)
        if (ShowTime_RowAt((double)k / fps) >= endRow || k > kCaptureMostFrames) return k;
}

static std::vector<CaptureFrame> _Capture_AtFrames(const CaptureOptions& o,
                                                   const std::string& out) {
    std::vector<CaptureFrame> frames;
    char name[64];
    for (double t : o.at) {
        if (t < o.from || (o.to >= 0 && t > o.to)) continue;
        snprintf(name, sizeof name, "/frame-%.3f.png", t);
        frames.push_back({t, out + name});
    }
    std::stable_sort(
        frames.begin(), frames.end(),
        [](const CaptureFrame& a, const CaptureFrame& b) { return a.seconds < b.seconds; });
    return frames;
}

// Frames k / fps with from <= k / fps < to, or those of --frames before the
// show's end; files only for --all.
static std::vector<CaptureFrame> _Capture_ClockFrames(const CaptureOptions& o, double to,
                                                      long showFrames, const std::string& out) {
    long first = (long)ceil(o.from * o.fps - 1e-6), end = first;
    while ((double)end / o.fps < to - 1e-9) end++;
    if (o.firstFrame >= 0) {
        first = o.firstFrame;
        end = std::min(o.lastFrame + 1, showFrames);
    }
    std::vector<CaptureFrame> frames;
    char name[64];
    for (long k = first; k < end; k++) {
        std::string path;
        if (o.mode == ModeAll) {
            snprintf(name, sizeof name, "/frame-%06ld.png", k);
            path = out + name;
        }
        frames.push_back({(double)k / o.fps, path});
    }
    return frames;
}

// The contact sheet's gap around each tile, and its most pixels: 768 MB of
// picture, a long sheet of the whole show at a tile a tenth of a second.
static const int kSheetGap = 2;
static const double kSheetMostPixels = 1 << 28;

// Times past the show's end are refused, so that no value makes the capture
// play on without end; the sheet's tiles must fit its most pixels.
static void _Capture_CheckSpan(const CaptureOptions& o, double showSeconds, double to) {
    if (o.from >= showSeconds)
        Capture_Fail("--from %g s is not before the show's end at %.2f s", o.from, showSeconds);
    for (double t : o.at)
        if (t > showSeconds)
            Capture_Fail("--at %g s is past the show's end at %.2f s", t, showSeconds);
    if (o.mode != ModeSheet) return;
    const double tiles = std::ceil((to - o.from) / o.every);
    const double columns = std::min((double)o.columns, tiles);
    const double lines = std::ceil(tiles / columns);
    const double pixels = (columns * (o.width + kSheetGap) + kSheetGap) *
                          (lines * (o.height + kSheetGap) + kSheetGap);
    if (pixels > kSheetMostPixels)
        Capture_Fail("a sheet of %.0f tiles of %dx%d has more than %.0f pixels "
                     "(a longer --every or a smaller --size)",
                     tiles, o.width, o.height, kSheetMostPixels);
}

static std::vector<CaptureFrame> _Capture_PlanFrames(const CaptureOptions& o,
                                                     const std::string& out) {
    const long showFrames = _Capture_ShowFrames(o.fps);
    const double showSeconds = (double)showFrames / o.fps;
    const double to = o.to >= 0 ? std::min(o.to, showSeconds) : showSeconds;
    _Capture_CheckSpan(o, showSeconds, to);
    std::vector<CaptureFrame> frames;
    if (o.mode == ModeAt) {
        frames = _Capture_AtFrames(o, out);
    } else if (o.mode == ModeSheet) {
        for (double t = o.from; t < to; t += o.every) frames.push_back({t, ""});
    } else {
        frames = _Capture_ClockFrames(o, to, showFrames, out);
    }
    if (frames.empty())
        Capture_Fail("no frames %s (the show has %ld at %g a second)",
                     o.firstFrame >= 0 ? "in --frames" : "between --from and --to", showFrames,
                     o.fps);
    return frames;
}

// ---------------------------------------------------------------------------
// The processes.

// Interrupted: the workers remove what they were writing, ffmpeg is stopped at
// once (it would otherwise close its file off), and the video's temporary file
// goes once nobody writes it any more.
static void _Capture_ParentSignal(int) {
    for (pid_t pid : children_)
        if (pid > 0) kill(pid, pid == encoder_ ? SIGKILL : SIGTERM);
    for (pid_t pid : children_)
        if (pid > 0) waitpid(pid, nullptr, 0);
    Capture_RemovePending();
    _exit(130);
}

// The software renderer's own threads share the cores with the workers.
static void _Capture_ShareCores(int workers) {
    if (getenv("LP_NUM_THREADS")) return;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const long threads = std::max(0L, cores / workers);
    setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
}

static void _Capture_StartWorkers(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                                  Run* run) {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, _Capture_ParentSignal);
    signal(SIGTERM, _Capture_ParentSignal);
    fflush(stdout);
    fflush(stderr);
    run->start = std::chrono::steady_clock::now();
    _Capture_ShareCores(o.workers);
    for (int w = 0; w < o.workers; w++) {
        int fd[2];
        if (pipe(fd) != 0) Capture_Fail("cannot make a pipe: %s", strerror(errno));
        fcntl(fd[0], F_SETPIPE_SZ, 1 << 20);
        const pid_t pid = fork();
        if (pid < 0) Capture_Fail("cannot start a worker: %s", strerror(errno));
        if (pid == 0) {
            close(fd[0]);
            for (int earlier : run->pipes) close(earlier);
            Capture_RunWorker(o, frames, (size_t)w, fd[1]);
        }
        close(fd[1]);
        run->pipes.push_back(fd[0]);
        children_.push_back(pid);
    }
}

static std::string _Capture_Format(const char* format, double value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

// ffmpeg's command line: the raw 4:2:0 frames from its standard input, or
// the pictures of the joined parts as they are, and the music from the first
// frame's time in; H.264 and AAC in MP4 out.
static std::vector<std::string> _Capture_EncoderArguments(const CaptureOptions& o,
                                                          const std::vector<CaptureFrame>& frames,
                                                          const std::string& file) {
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    const std::string rate = _Capture_Format("%g", o.fps);
    const std::string from = _Capture_Format("%.6f", frames.front().seconds);
    const std::string length = _Capture_Format("%.6f", (double)frames.size() / o.fps);
    std::vector<std::string> args = {"ffmpeg",    "-nostdin", "-hide_banner",
                                     "-loglevel", "error",    "-y"};
    const auto add = [&args](std::initializer_list<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
    };
    // in: the pictures, then the music
    const bool join = o.mode == ModeJoin;
    if (join)
        add({"-f", "concat", "-safe", "0", "-i", o.join});
    else
        add({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-framerate", rate, "-i",
             "pipe:0"});
    if (o.sound) add({"-ss", from, "-i", kDemoMusicPath});
    // out: both for the length of the pictures
    add({"-map", "0:v"});
    if (o.sound) add({"-map", "1:a"});
    add({"-t", length});
    // video: BT.601 in video range, as the workers convert it. The fastest
    // preset at quality 23 keeps closer to the frames than a slower one at 18
    // does (50 against 49 dB PSNR on the city), for half the encoder's time
    // and a tenth more bytes. Every encode opens on a key frame, which lets
    // parts be joined without encoding them again.
    if (join)
        add({"-c:v", "copy"});
    else
        add({"-c:v", "libx264", "-preset", "ultrafast", o.lossless ? "-qp" : "-crf",
             o.lossless ? "0" : "23", "-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace",
             "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m"});
    // sound and container
    if (o.sound) add({"-c:a", "aac", "-b:a", "192k"});
    add({"-movflags", "+faststart", "-f", "mp4", file});
    return args;
}

// The encoder writes the video under a temporary name, fed through a pipe.
static void _Capture_StartEncoder(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                                  const Output& out, Run* run) {
    run->temp = Capture_TempName(out.path);
    Capture_SetPending(run->temp);
    int fd[2];
    if (pipe(fd) != 0) Capture_Fail("cannot make a pipe: %s", strerror(errno));
    fcntl(fd[1], F_SETPIPE_SZ, 1 << 20);
    const std::vector<std::string> arguments = _Capture_EncoderArguments(o, frames, run->temp);
    std::vector<char*> args;
    for (const std::string& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[0], 0);
    posix_spawn_file_actions_addclose(&actions, fd[1]);
    for (int p : run->pipes) posix_spawn_file_actions_addclose(&actions, p);
    const int err =
        posix_spawn(&run->encoder, out.ffmpeg.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd[0]);
    if (err != 0) Capture_Fail("cannot start ffmpeg: %s", strerror(err));
    encoder_ = run->encoder;
    children_.push_back(run->encoder);
    run->encoderIn = fd[1];
}

// ---------------------------------------------------------------------------
// Collecting the frames.

// The contact sheet: tiles in lines of `columns`, a gap around each.
struct Sheet {
    int columns = 0, width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
static Sheet _Capture_NewSheet(const CaptureOptions& o, size_t frames) {
    Sheet sheet;
    if (o.mode != ModeSheet) return sheet;
    sheet.columns = std::min(o.columns, (int)frames);
    const int lines = ((int)frames + sheet.columns - 1) / sheet.columns;
    sheet.width = sheet.columns * (o.width + kSheetGap) + kSheetGap;
    sheet.height = lines * (o.height + kSheetGap) + kSheetGap;
    sheet.rgb.assign((size_t)sheet.width * sheet.height * 3, 40);
    return sheet;
}

static void _Capture_PlaceTile(Sheet* sheet, size_t n, const uint8_t* tile, int width, int height) {
    const int x = kSheetGap + (int)(n % (size_t)sheet->columns) * (width + kSheetGap);
    const int y = kSheetGap + (int)(n / (size_t)sheet->columns) * (height + kSheetGap);
    for (int line = 0; line < height; line++)
        memcpy(&sheet->rgb[((size_t)(y + line) * sheet->width + x) * 3],
               &tile[(size_t)line * width * 3], (size_t)width * 3);
}

// Frame n from its worker: a PNG mode's word that the file is written, or
// the pixels, on to the encoder or into the sheet.
static void _Capture_TakeFrame(const CaptureOptions& o, const CaptureFrame& frame, size_t n,
                               std::vector<uint8_t>* picture, Sheet* sheet, Run* run) {
    const int from = run->pipes[n % run->pipes.size()];
    if (o.mode == ModeAt || o.mode == ModeAll) {
        uint8_t done = 0;
        if (!Capture_ReadAll(from, &done, 1))
            _Capture_Stop(run, "a worker stopped");
        else if (!done)
            _Capture_Stop(run, "cannot write " + frame.path);
    } else if (!Capture_ReadAll(from, picture->data(), picture->size())) {
        _Capture_Stop(run, "a worker stopped");
    } else if (o.mode == ModeVideo) {
        if (!Capture_WriteAll(run->encoderIn, picture->data(), picture->size()))
            _Capture_Stop(run, "ffmpeg stopped taking frames");
    } else {
        _Capture_PlaceTile(sheet, n, picture->data(), o.width, o.height);
    }
}

static void _Capture_Progress(size_t done, size_t total, double elapsed, bool final) {
    const double fps = elapsed > 0 ? (double)done / elapsed : 0;
    const double left = fps > 0 ? (double)(total - done) / fps : 0;
    fprintf(stderr, "\rhalcyra-capture: %zu/%zu frames  %.1f fps  %.0f s left   %s", done, total,
            fps, left, final ? "\n" : "");
}

// Every frame in order, with the progress at most twice a second.
static void _Capture_Collect(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                             Sheet* sheet, Run* run) {
    const bool pixels = o.mode == ModeVideo || o.mode == ModeSheet;
    std::vector<uint8_t> picture(pixels ? Capture_FrameBytes(o) : 0);
    double lastProgress = 0;
    for (size_t n = 0; n < frames.size() && !run->failed; n++) {
        _Capture_TakeFrame(o, frames[n], n, &picture, sheet, run);
        const double elapsed = _Capture_Elapsed(*run);
        const bool last = n + 1 == frames.size();
        if (!run->failed && (elapsed - lastProgress > 0.5 || last)) {
            _Capture_Progress(n + 1, frames.size(), elapsed, last);
            lastProgress = elapsed;
        }
    }
}

// ---------------------------------------------------------------------------
// Endings.

// The workers' figures, then their ends; after a failure they are stopped.
static void _Capture_EndWorkers(Run* run) {
    for (size_t w = 0; w < run->pipes.size() && !run->failed; w++) {
        CaptureWorkerReport report;
        if (!Capture_ReadAll(run->pipes[w], &report, sizeof report)) {
            _Capture_Stop(run, "a worker stopped");
        } else {
            run->renderCpu += report.renderCpu;
            run->encodeCpu += report.encodeCpu;
        }
    }
    for (size_t w = 0; w < run->pipes.size(); w++) {
        if (run->failed) kill(children_[w], SIGTERM);
        close(run->pipes[w]);
        int status = 0;
        waitpid(children_[w], &status, 0);
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            _Capture_Stop(run, "a worker stopped");
    }
}

static double _Capture_UsageSeconds(const rusage& usage) {
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
           (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
}

// The encoder's end, and the video under its final name when all went well.
static void _Capture_EndEncoder(const std::string& out, Run* run) {
    close(run->encoderIn);
    if (run->failed) kill(run->encoder, SIGTERM);
    int status = 0;
    rusage usage = {};
    wait4(run->encoder, &status, 0, &usage);
    run->encodeCpu += _Capture_UsageSeconds(usage);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) _Capture_Stop(run, "ffmpeg failed");
    if (!run->failed && rename(run->temp.c_str(), out.c_str()) != 0)
        _Capture_Stop(run, "cannot write " + out + ": " + strerror(errno));
    if (run->failed) unlink(run->temp.c_str());
    Capture_SetPending("");
}

static void _Capture_WriteSheet(const Sheet& sheet, const std::string& out, Run* run) {
    if (run->failed) return;
    const double cpu0 = Capture_CpuSeconds();
    if (!Capture_WritePicture(out, sheet.rgb.data(), sheet.width, sheet.height))
        _Capture_Stop(run, "cannot write " + out);
    run->encodeCpu += Capture_CpuSeconds() - cpu0;
}

// The closing figures on standard error, the files made on standard output.
static void _Capture_Report(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                            const Run& run, const std::string& out) {
    const double elapsed = _Capture_Elapsed(run);
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const double floorSeconds = (run.renderCpu + run.encodeCpu) / (double)cores;
    const double span = (double)frames.size() / o.fps;
    const double count = (double)frames.size();
    fprintf(stderr,
            "halcyra-capture: %zu frames at %dx%d in %.2f s with %d workers: %.1f fps, "
            "capture/show time %.2f, floor %.2f s (ratio %.2f; CPU per frame: render %.1f ms, "
            "encode %.1f ms, %ld cores)\n",
            frames.size(), o.width, o.height, elapsed, o.workers, count / elapsed,
            o.mode == ModeVideo || o.mode == ModeAll ? elapsed / span : 0.0, floorSeconds,
            floorSeconds > 0 ? elapsed / floorSeconds : 0.0, 1000 * run.renderCpu / count,
            1000 * run.encodeCpu / count, cores);
    if (o.mode == ModeAt)
        for (const CaptureFrame& f : frames) printf("%s\n", f.path.c_str());
    else
        printf("%s\n", out.c_str());
}

// The parts' pictures and the music into one video, with no workers.
static int _Capture_Join(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                         const Output& out) {
    Run run;
    run.start = std::chrono::steady_clock::now();
    signal(SIGINT, _Capture_ParentSignal);
    signal(SIGTERM, _Capture_ParentSignal);
    _Capture_StartEncoder(o, frames, out, &run);
    _Capture_EndEncoder(out.path, &run);
    if (run.failed) {
        fprintf(stderr, "halcyra-capture: %s\n", run.problem.c_str());
        return 1;
    }
    fprintf(stderr, "halcyra-capture: %zu frames joined with the music in %.2f s\n", frames.size(),
            _Capture_Elapsed(run));
    printf("%s\n", out.path.c_str());
    return 0;
}

// The frames drawn by the workers and taken back in order: PNG files, the
// video's pictures through the encoder, or the sheet's tiles.
static int _Capture_Render(CaptureOptions o, const std::vector<CaptureFrame>& frames,
                           const Output& out) {
    o.workers = (int)std::min((size_t)o.workers, frames.size());
    Run run;
    _Capture_StartWorkers(o, frames, &run);
    if (o.mode == ModeVideo) _Capture_StartEncoder(o, frames, out, &run);
    Sheet sheet = _Capture_NewSheet(o, frames.size());
    _Capture_Collect(o, frames, &sheet, &run);
    _Capture_EndWorkers(&run);
    if (o.mode == ModeVideo) _Capture_EndEncoder(out.path, &run);
    if (o.mode == ModeSheet) _Capture_WriteSheet(sheet, out.path, &run);
    if (run.failed) {
        fprintf(stderr, "\nhalcyra-capture: %s\n", run.problem.c_str());
        return 1;
    }
    _Capture_Report(o, frames, run, out.path);
    return 0;
}

int main(int argc, char** argv) {
    CaptureOptions o = Capture_ParseOptions(argc, argv);
    if (o.mode == ModeLimits) {
        Capture_PrintLimits();
        return 0;
    }
    const Output out = _Capture_CheckOutput(&o);
    if (o.mode == ModeFrameCount) {
        printf("%ld\n", _Capture_ShowFrames(o.fps));
        return 0;
    }
    const std::vector<CaptureFrame> frames = _Capture_PlanFrames(o, out.path);
    return o.mode == ModeJoin ? _Capture_Join(o, frames, out) : _Capture_Render(o, frames, out);
}
