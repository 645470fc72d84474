// capture_worker: one rendering process of halcyra-capture. It starts the
// show through its host on the offscreen backend and the frame clock, and
// draws its share of the frames: frame n of the capture is drawn by worker
// n % workers, which makes every update of the show up to its own frames and
// draws only those. PNG modes write the files here; the video and the sheet
// take the pixels back through the worker's pipe.
#define GL_GLEXT_PROTOTYPES
#include "capture.h"

#include "demo.h"
#include "host.h"
#include "show_time.h"

#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-font.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

size_t Capture_FrameBytes(const CaptureOptions& o) {
    return (size_t)o.width * o.height * (o.mode == ModeVideo ? 3 : 6) / 2;
}

static void _Capture_WorkerSignal(int) {
    Capture_RemovePending();
    _exit(130);
}

// ---------------------------------------------------------------------------
// Starting the show.

// The tool's own standard error while the show starts.
static int realStderr_ = -1;

// Demo::Init ends the process when the show cannot start: its reason, kept
// by the platform, then reaches the tool's standard error.
static void _Capture_ReportStartFailure() {
    const char* reason = Platform_StartFailure();
    if (reason[0] && realStderr_ >= 0) Capture_WriteAll(realStderr_, reason, strlen(reason));
}

// The show's loading log (standard output) and its warnings (standard error)
// stay out of the tool's output.
static void _Capture_StartShow(const CaptureOptions& o) {
    const char* problem = nullptr;
    if (!Host_OpenOffscreen(o.width, o.height, &problem)) {
        fprintf(stderr, "halcyra-capture: no offscreen GL: %s\n", problem);
        _exit(3);
    }
    fflush(stdout);
    fflush(stderr);
    realStderr_ = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
    atexit(_Capture_ReportStartFailure);
    Host_StartOnFrameClock(o.fps);
    fflush(stderr);
    if (realStderr_ >= 0) dup2(realStderr_, STDERR_FILENO);
}

// ---------------------------------------------------------------------------
// Pictures.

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
    snprintf(text, sizeof text, "%.1f s  row %.0f", seconds, ShowTime_RowAt(seconds));
    Font_Print(demo.font, 0xFFFFFFFF, 3, 11, 9, text);
}

// The framebuffer as RGB rows, top row first (GL reads the bottom row first);
// for a video, as GL's own RGBA rows, bottom first, which the conversion to
// the encoder's format reads without a copy.
struct Picture {
    int width, height;
    std::vector<uint8_t> readback, rgb;
};

static Picture _Capture_NewPicture(int width, int height) {
    const size_t pixels = (size_t)width * height;
    return {width, height, std::vector<uint8_t>(pixels * 4), std::vector<uint8_t>(pixels * 3)};
}

static void _Capture_ReadPicture(Picture* p, bool forVideo) {
    if (forVideo) {
        glReadPixels(0, 0, p->width, p->height, GL_RGBA, GL_UNSIGNED_BYTE, p->readback.data());
        return;
    }
    const size_t rowBytes = (size_t)p->width * 3;
    glReadPixels(0, 0, p->width, p->height, GL_RGB, GL_UNSIGNED_BYTE, p->readback.data());
    for (int y = 0; y < p->height; y++)
        memcpy(&p->rgb[(size_t)y * rowBytes], &p->readback[(size_t)(p->height - 1 - y) * rowBytes],
               rowBytes);
}

// GL's RGBA rows, bottom first, to planar 4:2:0 YCbCr (BT.601, video range)
// top first, the encoder's own format: the conversion is spread over the
// workers and the pipes carry half the bytes.
static void _Capture_ToI420(const uint8_t* rgba, int width, int height, uint8_t* out) {
    uint8_t* yPlane = out;
    uint8_t* uPlane = out + (size_t)width * height;
    uint8_t* vPlane = uPlane + (size_t)(width / 2) * (height / 2);
    const auto row = [&](int y) { return rgba + (size_t)(height - 1 - y) * width * 4; };
    for (int y = 0; y < height; y++) {
        const uint8_t* c = row(y);
        uint8_t* luma = yPlane + (size_t)y * width;
        for (int x = 0; x < width; x++, c += 4)
            luma[x] = (uint8_t)(((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16);
    }
    for (int y = 0; y < height / 2; y++) {
        const uint8_t* upper = row(2 * y);
        const uint8_t* lower = row(2 * y + 1);
        for (int x = 0; x < width / 2; x++) {
            const uint8_t* a = upper + 8 * x;
            const uint8_t* b = lower + 8 * x;
            const int r = a[0] + a[4] + b[0] + b[4];
            const int g = a[1] + a[5] + b[1] + b[5];
            const int bl = a[2] + a[6] + b[2] + b[6];
            const size_t i = (size_t)y * (width / 2) + x;
            uPlane[i] = (uint8_t)(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
            vPlane[i] = (uint8_t)(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
        }
    }
}

// ---------------------------------------------------------------------------
// The frames.

// A PNG mode's frame: its file, and one byte to the parent saying whether it
// was written.
static void _Capture_WriteFrame(const CaptureFrame& frame, size_t n, const Picture& p, int out,
                                CaptureWorkerReport* report) {
    const double cpu0 = Capture_CpuSeconds();
    const bool ok = Capture_WritePicture(frame.path, p.rgb.data(), p.width, p.height);
    report->encodeCpu += Capture_CpuSeconds() - cpu0;
    if (!ok && report->failed < 0) report->failed = (int32_t)n;
    const uint8_t done = ok ? 1 : 0;
    if (!Capture_WriteAll(out, &done, 1)) _exit(4);
}

// The video's and the sheet's frame: its pixels down the pipe.
static void _Capture_SendFrame(const CaptureOptions& o, const Picture& p,
                               std::vector<uint8_t>* video, int out, CaptureWorkerReport* report) {
    const std::vector<uint8_t>* send = &p.rgb;
    if (o.mode == ModeVideo) {
        const double cpu0 = Capture_CpuSeconds();
        _Capture_ToI420(p.readback.data(), p.width, p.height, video->data());
        report->renderCpu += Capture_CpuSeconds() - cpu0;
        send = video;
    }
    if (!Capture_WriteAll(out, send->data(), send->size())) _exit(4);
}

void Capture_RunWorker(const CaptureOptions& o, const std::vector<CaptureFrame>& frames,
                       size_t first, int out) {
    signal(SIGINT, _Capture_WorkerSignal);
    signal(SIGTERM, _Capture_WorkerSignal);
    signal(SIGPIPE, SIG_DFL);
    _Capture_StartShow(o);
    Picture picture = _Capture_NewPicture(o.width, o.height);
    std::vector<uint8_t> video(o.mode == ModeVideo ? Capture_FrameBytes(o) : 0);
    CaptureWorkerReport report = {0, 0, -1};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (size_t n = first; n < frames.size(); n += (size_t)o.workers) {
        const double cpu0 = Capture_CpuSeconds();
        Host_DrawFrameAt(frames[n].seconds);
        if (o.mode == ModeSheet) _Capture_Label(o.width, o.height, frames[n].seconds);
        _Capture_ReadPicture(&picture, o.mode == ModeVideo);
        report.renderCpu += Capture_CpuSeconds() - cpu0;
        if (!frames[n].path.empty())
            _Capture_WriteFrame(frames[n], n, picture, out, &report);
        else
            _Capture_SendFrame(o, picture, &video, out, &report);
    }
    if (!Capture_WriteAll(out, &report, sizeof report)) _exit(4);
    _exit(0);
}
