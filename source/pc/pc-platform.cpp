// pc-platform: audio device, GLUT window, timer-driven phases and the clock.
#include "ruvo/pc-platform.h"
#include "ruvo/pc-input.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-splash.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static const char* kPath = "source/pc/pc-platform";
// One update every 16 ms, about 62.5 updates a second.
static const int kTickMs = 16;

struct ScreenMode {
    int width, height;
    float aspect;
};
// Indexed by the screen mode. Entries 0 and 1 are both 854 by 480 at 16:9; entry 2 is the
// fallback.
static const ScreenMode kScreenModes[] = {
    {854, 480, 16.0f / 9.0f},
    {854, 480, 16.0f / 9.0f},
    {640, 480, 4.0f / 3.0f},
};
static const uint32_t kScreenModeCount = sizeof kScreenModes / sizeof kScreenModes[0];
static const uint32_t kFallbackScreenMode = 2;

// The logical screen is fixed; it is set here too so that offscreen users of the
// engine (tests, capture) see it without a window.
static Platform platformPC = {nullptr, 640, 480, 4.0f / 3.0f, 0.0f, 0.0f, 0};
// The reference size for letterboxing, set only by Platform_SetScreenMode.
static int windowWidth, windowHeight;
static int openingWidth, openingHeight; // 0: the screen mode's size
static ApplicationCallback initCall, updateCall, drawCall;
// The GLUT time read this tick and the time when the previous tick ended; their difference is the
// delta.
static int glutElapsedMS, glutElapsedStartMS;
static float startUpDeltaTimeMs; // seconds, despite the name
// Seconds for which A has been held without a break.
static float aHoldTimer;
static bool showHoldAMessage;
static float splashProgress;
// Both stay null when the audio device could not be opened, which Platform_HasAudio and
// Platform_Exit depend on.
static ALCdevice* device;
static ALCcontext* context;
static WiiController glutController;
// The frame log (RUVO_FRAME_LOG): open while the variable names a writable
// file; the note provider adds its text to each line.
static FILE* frameLog_;
static PlatformFrameNote frameNote_;
static uint32_t frameLogCount_;
static double frameLogUpdate_; // clock reading at the start of the last main-loop tick

WiiController* Platform_GetController() {
    return &glutController;
}
Platform* Platform_GetSingleton() {
    return &platformPC;
}
bool Platform_HasAudio() {
    return context != nullptr;
}

float Platform_GetDeltaTime() {
    // Worked example: a tick read at 1032 ms after a tick that ended at 1016 ms gives 0.016.
    platformPC.deltaTime = (float)(glutElapsedMS - glutElapsedStartMS) / 1000.0f;
    return platformPC.deltaTime;
}

float Platform_GetElapsedSeconds() {
    platformPC.elapsedSeconds = (float)glutElapsedMS / 1000.0f;
    return platformPC.elapsedSeconds;
}

uint32_t Platform_GetElapsedUpdates() {
    return platformPC.elapsedUpdates;
}

double Platform_GetClockSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void Platform_SetFrameNote(PlatformFrameNote note) {
    frameNote_ = note;
}

static void _Platform_OpenFrameLog() {
    const char* path = getenv("RUVO_FRAME_LOG");
    // Returns when the variable is unset or empty, or when a log is already open, so at most one
    // file is ever opened.
    if (!path || !*path || frameLog_) return;
    frameLog_ = fopen(path, "w");
    if (!frameLog_) {
        fprintf(stderr, "RUVO_FRAME_LOG: cannot write \"%s\"\n", path);
        return;
    }
    // One line a frame, kept even when the process is killed.
    setvbuf(frameLog_, nullptr, _IOLBF, 0);
    fputs("# frame update_s swap_s note\n", frameLog_);
}

static void _Platform_LogFrame() {
    if (!frameLog_) return;
    char note[96] = "";
    if (frameNote_) frameNote_(note, sizeof note);
    // Writes lines such as "12 3.456789 3.472000 text": the frame number, the update start, the
    // time after the swap, and the note.
    fprintf(frameLog_, "%u %.6f %.6f %s\n", frameLogCount_++, frameLogUpdate_,
            Platform_GetClockSeconds(), note);
}

// Worked example: a 1280 by 720 window with a 640 by 480 reference has scales of 2 and 1.5. The
// smaller, 1.5, gives a 960 by 720 view at x 160, y 0, with bars left and right.
PlatformViewport Platform_Letterbox(int width, int height, int referenceWidth,
                                    int referenceHeight) {
    float w = (float)width, h = (float)height;
    float scaleX = w / (float)referenceWidth, scaleY = h / (float)referenceHeight;
    float scale = scaleX < scaleY ? scaleX : scaleY;
    float viewWidth = (float)referenceWidth * scale;
    float viewHeight = scale * (float)referenceHeight;
    PlatformViewport v;
    v.x = w > viewWidth ? (int)((w - viewWidth) * 0.5f) : 0;
    v.y = h > viewHeight ? (int)((h - viewHeight) * 0.5f) : 0;
    v.width = (int)viewWidth;
    v.height = (int)viewHeight;
    return v;
}

void Platform_SetScreenMode(uint32_t screenMode) {
    if (screenMode >= kScreenModeCount) {
        // An unknown mode would leave the window and both projections degenerate.
        Log_InfoF("Invalid screen mode %u, falling back to screen mode %u\n", screenMode,
                  kFallbackScreenMode);
        screenMode = kFallbackScreenMode;
    }
    windowWidth = kScreenModes[screenMode].width;
    windowHeight = kScreenModes[screenMode].height;
    platformPC.aspectRatio = kScreenModes[screenMode].aspect;
}

void Platform_GetWindowSize(int* width, int* height) {
    *width = windowWidth;
    *height = windowHeight;
}

void Platform_SetOpeningWindowSize(int width, int height) {
    openingWidth = width;
    openingHeight = height;
}

static void onWindowSizeChange(int width, int height) {
    // The viewport keeps the screen mode's shape inside whatever size the window is given.
    PlatformViewport v = Platform_Letterbox(width, height, windowWidth, windowHeight);
    glViewport(v.x, v.y, v.width, v.height);
}

static void _Platform_OpenAudio() {
    Log_Info("Setting up OpenAL Audio Device.\n");
    device = alcOpenDevice(nullptr);
    if (!device) {
        Log_Error("Failed to open OpenAL device\n");
        return;
    }
    Log_Info("Setting up OpenAL Audio Contex.\n");
    context = alcCreateContext(device, nullptr);
    // On any failure, everything made so far is released and both globals are left null.
    if (alcGetError(device) != ALC_NO_ERROR || !context) {
        Log_Error("Failed to create OpenAL context\n");
        if (context) alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        return;
    }
    if (alcMakeContextCurrent(context)) {
        Log_Info("OpenAL context created\n");
    } else {
        Log_Error("Failed to make OpenAL context current\n");
        alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
    }
}

// Steps shared by the end of every tick, whatever the phase.
static void _Platform_EndTick() {
    // Measures the next delta from this tick's time and counts one update, whatever the phase.
    WiiController_StartFrame(&glutController);
    glutElapsedStartMS = glutElapsedMS;
    platformPC.elapsedUpdates += 1;
    glutPostRedisplay();
}

static void RenderLoop() {
    if (drawCall) drawCall();
    glFlush();
    glutSwapBuffers();
    // Logged after the swap, so the line's second clock reading is the time after the swap.
    _Platform_LogFrame();
}

// The hold-A phase draws nothing of its own and only swaps.
static void RenderAHold() {
    glFlush();
    glutSwapBuffers();
}

static void RenderSplash() {
    splashProgress = DrawSplashScreen(startUpDeltaTimeMs, showHoldAMessage, aHoldTimer);
    glFlush();
    glutSwapBuffers();
}

static void UpdateLoop(int value) {
    glutElapsedMS = glutGet(GLUT_ELAPSED_TIME);
    if (frameLog_) frameLogUpdate_ = Platform_GetClockSeconds();
    if (updateCall) updateCall();
    // Registered after updateCall has run, so each gap between updates is the 16 ms plus the
    // update's own time.
    glutTimerFunc(kTickMs, UpdateLoop, value);
    _Platform_EndTick();
}

static void _Platform_EnterLoop(int value) {
    // The hand-over point: from here on every redisplay draws through drawCall and every tick runs
    // UpdateLoop.
    glutDisplayFunc(RenderLoop);
    glutTimerFunc(kTickMs, UpdateLoop, value);
}

// The hold-A rule: true once A has been held for a whole second.
static bool _Platform_HoldA() {
    // Worked example: with 0.016 s ticks, A must stay held for 63 ticks in a row (1.008 s). Any
    // tick without A starts the count again.
    if (WiiController_ButtonHeld(&glutController, ButtonA)) {
        aHoldTimer += startUpDeltaTimeMs;
        return aHoldTimer >= 1.0f;
    }
    aHoldTimer = 0.0f;
    return false;
}

// Either re-arms the calling phase or hands over to the main loop; the shared end of tick runs in
// both cases.
static void _Platform_StartUpTick(int value, void (*self)(int), bool handOver) {
    if (handOver)
        _Platform_EnterLoop(value);
    else
        glutTimerFunc(kTickMs, self, value);
    _Platform_EndTick();
}

static void _Platform_ReadStartUpClock() {
    glutElapsedMS = glutGet(GLUT_ELAPSED_TIME);
    startUpDeltaTimeMs = (float)(glutElapsedMS - glutElapsedStartMS) / 1000.0f;
}

static void UpdateAHold(int value) {
    _Platform_ReadStartUpClock();
    _Platform_StartUpTick(value, UpdateAHold, _Platform_HoldA());
}

static void UpdateSplash(int value) {
    _Platform_ReadStartUpClock();
    // When hold-A was requested, only holding A ends the splash, whatever the progress. Otherwise
    // the splash ends once DrawSplashScreen reports progress above 1.
    bool handOver = showHoldAMessage ? _Platform_HoldA() : splashProgress > 1.0f;
    _Platform_StartUpTick(value, UpdateSplash, handOver);
}

void Platform_Init(const char* platformName, uint32_t screenMode, ApplicationCallback init,
                   ApplicationCallback update, ApplicationCallback draw, uint32_t flags) {
    RUVO_ASSERT(init, kPath, "Need to provide init callback before system init on PC");
    RUVO_ASSERT(update, kPath, "Need to provide update callback before system init on PC");
    RUVO_ASSERT(draw, kPath, "Need to provide draw callback before system init on PC");
    initCall = init;
    updateCall = update;
    drawCall = draw;
    platformPC.platformName = platformName;
    platformPC.screenWidth = 640;
    platformPC.screenHeight = 480;
    Platform_SetScreenMode(screenMode);

    _Platform_OpenAudio();
    _Platform_OpenFrameLog();

    Log_Info("GlutInit\n");
    // glutInit gets an empty argument list, so no command-line option reaches GLUT.
    int argc = 0;
    char* argv[] = {nullptr};
    glutInit(&argc, argv);
    Log_Info("glutInitDisplayMode\n");
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    // The opening size affects only the window's first size. The letterbox reference stays the
    // screen mode's size.
    const bool opening = openingWidth > 0 && openingHeight > 0;
    glutInitWindowSize(opening ? openingWidth : windowWidth,
                       opening ? openingHeight : windowHeight);
    glutCreateWindow("Press 2 to write Rocket tracks");
    if (flags & FlagFullScreen) glutFullScreen();

    // Registered after glutCreateWindow, because GLUT attaches these callbacks to the current
    // window.
    glutKeyboardFunc(keyboardDown);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(specialKeyDown);
    glutSpecialUpFunc(specialKeyUp);
    glutMouseFunc(mouseKey);
    glutMotionFunc(mouseMove);
    glutPassiveMotionFunc(mouseMove);
    glutReshapeFunc(onWindowSizeChange);

    bool splash = flags & FlagSplashScreen, holdA = flags & FlagPauseUntilA;
    if (splash || holdA) {
        aHoldTimer = 0.0f;
        showHoldAMessage = holdA;
    }
    // The splash takes the display first even when hold-A is also set; the hold-A rule is then
    // applied inside UpdateSplash.
    if (splash) {
        splashProgress = 0.0f;
        glutDisplayFunc(RenderSplash);
    } else {
        glutDisplayFunc(holdA ? RenderAHold : RenderLoop);
    }

    // The controller is reset before initCall, so init sees no inputs held.
    WiiController_Init(&glutController, 0);
    WiiController_ZeroAllInputs(&glutController);
    WiiController_StartFrame(&glutController);

    if (initCall) initCall();

    // Starting from 0 makes the first delta cover the whole time since GLUT started.
    glutElapsedStartMS = 0;
    platformPC.elapsedUpdates = 0;
    glutTimerFunc(kTickMs, splash ? UpdateSplash : holdA ? UpdateAHold : UpdateLoop, 0);
    glutMainLoop();
}

void Platform_DoProgramExit() {
    Log_Info("DoProgramExit\n");
    Platform_Exit(0);
}

static char startFailure_[1024];

void Platform_FailStart(const char* reason) {
    // Keeps a copy, truncated to 1023 characters, that Platform_StartFailure returns even after
    // the caller's string is gone.
    snprintf(startFailure_, sizeof startFailure_, "%s", reason);
    fputs(reason, stderr);
    fflush(stdout);
    fflush(stderr);
    Platform_Exit(EXIT_FAILURE);
}

const char* Platform_StartFailure() {
    return startFailure_;
}

void Platform_Exit(int status) {
    // Releases the current context before it is destroyed. exit never returns, so this function
    // never returns either.
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    exit(status);
}
