// host: the show's start-up, its clocks and its frames, in the window or
// offscreen.
#include "host.h"

#include "demo.h"
#include "show_time.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-offscreen.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-system.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const char* kPath = "demo/host";

// The picture's place in the frame: the logical screen, or its letterbox in
// the offscreen framebuffer.
static PlatformViewport view_ = {0, 0, 0, 0};
// The offscreen framebuffer's size; 0 without one.
static int frameWidth_ = 0, frameHeight_ = 0;

// The frame clock: its rate, the next frame to update, the reading the sync
// controller takes, and the time of the last update.
static bool onFrameClock_ = false;
static double framesPerSecond_ = 60.0;
static long nextFrame_ = 0;
static double frameSeconds_ = 0.0;
static double lastUpdateSeconds_ = 0.0;
static float frameDelta_ = 0.0f;

// ---------------------------------------------------------------------------
// Start-up.

static PlatformViewport _Host_LogicalScreen() {
    return {0, 0, ruvo_GetScreenWidth(), ruvo_GetScreenHeight()};
}

// The frame log's note: the controller's, then the whole row the show
// stands on and the row's show time, so that what reads the log need not
// know the show's tempo.
static void _Host_FrameNote(char* text, size_t size) {
    Rocket_FrameNote(text, size);
    const size_t length = strlen(text);
    if (length == 0) return;
    const double row = Rocket_GetRow();
    snprintf(text + length, size - length, " %d %.6f", ShowTime_WholeRow(row),
             ShowTime_SecondsAt(row));
}

static void _Host_StartShow() {
    glViewport(view_.x, view_.y, view_.width, view_.height);
    ruvo_InitOrthoProjection();
    glClearColor(0.4f, 0.4f, 0.39f, 1.0f);
    demo.Init();
    Platform_SetFrameNote(_Host_FrameNote);
}

// The installed data folder relative to the program's folder, one path for
// each layout the build's install rules know, separated by ':'. The build
// computes them (packaging/); a build without them looks in the first
// places only.
#ifndef HALCYRA_INSTALLED_DATA
#define HALCYRA_INSTALLED_DATA ""
#endif

static bool _Host_HasAssets(const std::string& folder) {
    struct stat s;
    return stat((folder + "/assets").c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The folder that holds `path`: "/" for a path right under the root.
static std::string _Host_Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An absolute path with its "." and ".." parts taken out, as text: the
// program's folder is a real one (/proc/self/exe), so ".." is its parent.
static std::string _Host_Normal(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string normal;
    for (const std::string& part : parts) normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

// The installed data folders for a program in `folder`, one a layout.
static std::vector<std::string> _Host_InstalledData(const std::string& folder) {
    std::vector<std::string> places;
    const std::string installed = HALCYRA_INSTALLED_DATA;
    size_t start = 0;
    while (start < installed.size()) {
        size_t colon = installed.find(':', start);
        if (colon == std::string::npos) colon = installed.size();
        if (colon > start)
            places.push_back(_Host_Normal(folder + "/" + installed.substr(start, colon - start)));
        start = colon + 1;
    }
    return places;
}

std::vector<std::string> Host_AssetPlaces(const std::string& program, const std::string& cwd) {
    std::vector<std::string> places = {cwd};
    const auto add = [&places](const std::string& place) {
        for (const std::string& known : places)
            if (known == place) return;
        places.push_back(place);
    };
    if (program.empty() || program[0] != '/') return places;
    const std::string folder = _Host_Parent(program);
    std::string up = folder;
    for (int k = 0; k < 3; k++) {
        add(up);
        if (up == "/") break;
        up = _Host_Parent(up);
    }
    for (const std::string& place : _Host_InstalledData(folder)) add(place);
    return places;
}

std::string Host_FirstAssetPlace(const std::vector<std::string>& places) {
    for (const std::string& place : places)
        if (_Host_HasAssets(place)) return place;
    return "";
}

// The installed data folder the assets were found in; "" for any other place.
static std::string installedData_;

bool Host_FindAssets(std::vector<std::string>* looked) {
    char cwd[PATH_MAX], exe[PATH_MAX];
    const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = length > 0 ? std::string(exe, (size_t)length) : "";
    const std::vector<std::string> places = Host_AssetPlaces(program, here);
    if (looked) *looked = places;
    const std::string found = Host_FirstAssetPlace(places);
    installedData_.clear();
    if (found.empty()) return false;
    if (!program.empty())
        for (const std::string& place : _Host_InstalledData(_Host_Parent(program)))
            if (place == found) installedData_ = found;
    return found == here || chdir(found.c_str()) == 0;
}

std::string Host_InstalledDataFolder() {
    return installedData_;
}

void Host_Start() {
    view_ = _Host_LogicalScreen();
    _Host_StartShow();
}

bool Host_OpenOffscreen(int width, int height, const char** problem) {
    if (!Offscreen_CreateContext(problem)) return false;
    if (!Host_ResizeOffscreen(width, height)) {
        if (problem) *problem = "cannot make a framebuffer of that size";
        return false;
    }
    return true;
}

bool Host_ResizeOffscreen(int width, int height) {
    if (width != frameWidth_ || height != frameHeight_) {
        if (!Offscreen_CreateFramebuffer(width, height)) return false;
        frameWidth_ = width;
        frameHeight_ = height;
    }
    // The window's letterbox: the 4:3 picture centred in the frame.
    view_ = Platform_Letterbox(width, height, ruvo_GetScreenWidth(), ruvo_GetScreenHeight());
    glViewport(view_.x, view_.y, view_.width, view_.height);
    return true;
}

// ---------------------------------------------------------------------------
// The frame clock, as the sync controller and the traffic read it.

static double _Host_FrameClock() {
    return frameSeconds_;
}

static float _Host_FrameDelta() {
    return frameDelta_;
}

// Frame 0 next, the clock at 0, and the frame clock the one the sync
// controller and the traffic read.
static void _Host_ResetFrameClock() {
    nextFrame_ = 0;
    frameSeconds_ = 0.0;
    lastUpdateSeconds_ = -1.0 / framesPerSecond_;
    Rocket_SetClock(_Host_FrameClock);
    Demo_SetDeltaTimeSource(_Host_FrameDelta);
}

void Host_StartOnFrameClock(double framesPerSecond) {
    RUVO_ASSERT(framesPerSecond > 0, kPath, "The frame clock needs frames per second above 0");
    framesPerSecond_ = framesPerSecond;
    onFrameClock_ = true;
    _Host_ResetFrameClock();
    if (frameWidth_ == 0) view_ = _Host_LogicalScreen();
    _Host_StartShow();
    // With an audio device open the show would follow its music instead.
    RUVO_ASSERT(!demo.music, kPath, "The frame clock runs without music");
}

// ---------------------------------------------------------------------------
// Stepping and drawing.

static void _Host_UpdateAt(double seconds) {
    frameSeconds_ = seconds;
    frameDelta_ = (float)(seconds - lastUpdateSeconds_);
    lastUpdateSeconds_ = seconds;
    demo.Update();
}

bool Host_Ended() {
    return demo.WantQuit();
}

void Host_Update() {
    if (onFrameClock_) {
        _Host_UpdateAt((double)nextFrame_ / framesPerSecond_);
        nextFrame_++;
        return;
    }
    demo.Update();
}

void Host_Draw() {
    demo.Draw();
}

// A look aside: the show updated to a time between two frames and drawn, then
// put back as it was (all a frame leaves behind, demo.h), so the run goes on
// as if it had not been drawn. The sync row stays at the aside's time until
// the next update sets it.
static void _Host_DrawAside(double seconds) {
    const DemoFrameState kept = Demo_KeepFrameState(demo);
    const double keptUpdate = lastUpdateSeconds_;
    _Host_UpdateAt(seconds);
    demo.Draw();
    Demo_PutBackFrameState(demo, kept);
    lastUpdateSeconds_ = keptUpdate;
}

void Host_DrawFrameAt(double seconds) {
    const double frames = seconds * framesPerSecond_;
    const long nearest = llround(frames);
    const bool onFrame = fabs(frames - (double)nearest) < 1e-6;
    const long last = onFrame ? nearest : (long)floor(frames);
    while (nextFrame_ <= last) Host_Update();
    glViewport(view_.x, view_.y, view_.width, view_.height);
    if (onFrame)
        demo.Draw();
    else
        _Host_DrawAside(seconds);
}

void Host_Rewind() {
    _Host_ResetFrameClock();
    Rocket_SetRow(0);
    demo.currentScene = DemoSceneCity;
}

void Host_HoldAtRow(double row) {
    frameSeconds_ = ShowTime_SecondsAt(row);
    Rocket_UpdateRow();
}
