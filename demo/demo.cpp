// demo: the director (start-up, update, draw, captions, the show's end) and
// the show's random generator. The scenes are demo_city, demo_map and
// demo_racer.
//
// Every value comes from the compiled-in tracks (rocket_tracks), read at the
// one row Rocket_UpdateRow set for this update. The traffic's only state is
// carOffset, the blips' only state is blipSize.
#include "demo.h"
#include "show_time.h"

#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "rocket/track.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-menu.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-scene.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-system.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const kDemoMusicPath = "assets/radio_tekno.ogg";
const char* const kDemoTexturePath = "assets/wipeout_texture.png";
const char* const kDemoModelPath = "assets/wipeout.fbx";

const char* const texts[kDemoTextCount] = {
    "HALCYRA_",
    "Present day\nPresent time_",
    ">>> SPEEDING DETECTED >>>",
    "+++ TRACKING FUGITIVE +++",
    "[UNIT IN PURSUIT]",
    "Model: KORA\nYear: 2025\nManufacturer: Ruvo-Core\n\nRegister ID: QXRTV 140625\nOwner: "
    "quillmoth",
    "[LICENSE TERMINATED]",
    "<< TARGET LOST >>",
    "Code by\nquillmoth_",
    "using C++\nand ruvo-core_",
    "Music by\nVesperko_",
    "for KORA\n2025_",
};

Demo demo;

// ---------------------------------------------------------------------------
// Random generator: sixteen lanes word = word * multiplier + increment.

static const uint32_t kLaneMultiplier[16] = {
    0xC87A59DD, 0xBCE7C14D, 0x814CF765, 0xB0542685, 0xA3376ED5, 0xA33770FD, 0xC104B60D, 0x49CF21D5,
    0x751B9695, 0x751B99B5, 0x8CF31ABD, 0x89DC3E5D, 0x89DC40A5, 0x4E417475, 0xA7AADB3D, 0xF52747E5,
};
static const uint32_t kLaneIncrement[16] = {
    8346591, 18134761, 12345, 234567, 14567, 12345, 123123, 11223345,
    123131,  83851,    14567, 134567, 34567, 32145, 123093, 12345,
};

Demo::Demo()
    : music(nullptr), font(nullptr), texture(nullptr), palette(nullptr), currentScene(0),
      randState(), randIndex(0), cubeCamera(nullptr), wireCamera(nullptr), racerScene(nullptr),
      racerMesh(nullptr), menu(nullptr), carOffset(0), blipSize(0) {
    RandSeed(0);
}

void Demo::RandSeed(int32_t seed) {
    randIndex = 0;
    randState[0] = (uint32_t)seed * 0x7D98EF89u + 0x5D36B172u;
    for (int k = 0; k < 15; k++) randState[k + 1] = randState[k] * 0x8CF31ABDu + 14567u;
}

uint32_t Demo::_RandWord() {
    if (randIndex >= 16) {
        for (int i = 0; i < 16; i++)
            randState[i] = randState[i] * kLaneMultiplier[i] + kLaneIncrement[i];
        randIndex = 0;
    }
    return randState[randIndex++];
}

float Demo::RandFloat(float low, float high) {
    const uint32_t bits = (_RandWord() >> 9) | 0x3F800000u;
    float f;
    memcpy(&f, &bits, sizeof f);
    f -= 1.0f;
    return (high - low) * f + low;
}

// High below low keeps the unsigned arithmetic: the divisor becomes very
// large and the result is low plus the mixed word. No caller does this.
int32_t Demo::RandInt(int32_t low, int32_t high) {
    if (high == low) return 0;
    const uint32_t v = _RandWord();
    const uint32_t x = v ^ (v >> 24);
    return (int32_t)((uint32_t)low + x % ((uint32_t)high - (uint32_t)low));
}

// ---------------------------------------------------------------------------
// Director.

DemoFrameState Demo_KeepFrameState(const Demo& d) {
    DemoFrameState kept;
    kept.currentScene = d.currentScene;
    memcpy(kept.randState, d.randState, sizeof kept.randState);
    kept.randIndex = d.randIndex;
    kept.carOffset = d.carOffset;
    kept.blipSize = d.blipSize;
    kept.cubeCamera = d.cubeCamera ? *d.cubeCamera : Camera();
    return kept;
}

void Demo_PutBackFrameState(Demo& d, const DemoFrameState& kept) {
    d.currentScene = kept.currentScene;
    memcpy(d.randState, kept.randState, sizeof d.randState);
    d.randIndex = kept.randIndex;
    d.carOffset = kept.carOffset;
    d.blipSize = kept.blipSize;
    if (d.cubeCamera) *d.cubeCamera = kept.cubeCamera;
}

static DemoDeltaTimeSource deltaTimeSource_ = nullptr;

void Demo_SetDeltaTimeSource(DemoDeltaTimeSource source) {
    deltaTimeSource_ = source;
}

float Demo_GetDeltaTime() {
    return deltaTimeSource_ ? deltaTimeSource_() : ruvo_GetDeltaTime();
}

static bool glStateCheck_ = false;
static char glStateProblem_[320];

void Demo_SetGLStateCheck(bool on) {
    glStateCheck_ = on;
    glStateProblem_[0] = '\0';
}

const char* Demo_GLStateProblem() {
    return glStateProblem_;
}

void Demo_CheckGLState(const char* after) {
    if (!glStateCheck_ || glStateProblem_[0]) return;
    const char* problem = ruvo_glRestingStateProblem();
    if (problem[0]) snprintf(glStateProblem_, sizeof glStateProblem_, "%s: %s", after, problem);
}

// Start-up failures the show cannot play through: the reason goes to
// standard error, where it is seen whatever the log level, and the process
// ends with a failure status, releasing the audio device as a normal exit does
// (Platform_FailStart, which also keeps the reason for an exit handler).
[[noreturn]] static void _Demo_StartFailure(const char* path, const char* reason) {
    char line[1024];
    snprintf(line, sizeof line, "halcyra: cannot start: \"%s\" %s\n", path, reason);
    Platform_FailStart(line);
}

// A file the show needs must open and begin with its format's mark.
static void _Demo_CheckFile(const char* path, const char* mark, const char* wrongKind) {
    FILE* f = fopen(path, "rb");
    if (!f) _Demo_StartFailure(path, strerror(errno));
    char head[32] = {};
    const size_t length = strlen(mark);
    const size_t got = fread(head, 1, length, f);
    fclose(f);
    if (got < length || memcmp(head, mark, length) != 0) _Demo_StartFailure(path, wrongKind);
}

// While a loader runs, its assertions are answered "go on" and the first one
// is kept as the reason, so a broken file stops the show with a message
// instead of a console prompt.
static char loadProblem_[200];
static bool _Demo_CatchAssert(const char*, unsigned, const char* message, void*) {
    if (!loadProblem_[0]) snprintf(loadProblem_, sizeof loadProblem_, "%s", message);
    return true;
}
static void _Demo_CatchBegin() {
    loadProblem_[0] = '\0';
    Assert_SetHandler(_Demo_CatchAssert, nullptr);
}
static const char* _Demo_CatchEnd(const char* fallback) {
    Assert_SetHandler(nullptr, nullptr);
    return loadProblem_[0] ? loadProblem_ : fallback;
}

// The software renderer compiles a shader the first time it draws with a new
// set of GL state: some 60 ms for the city's first frame, a hitch on the show's
// first beat. Every scene and the caption font are drawn once before the music
// starts, into the frame the first Draw clears.
static void _Demo_WarmUp(Demo& d) {
    d.CubeScene();
    ruvo_InitOrthoProjection();
    d.DrawTargetingOverlay();
    d.WireScene();
    d.MapScene();
    ruvo_InitOrthoProjection();
    glDisable(GL_DEPTH_TEST);
    Font_Print(d.font, 0xFFFFFFFF, 0, 0, 8, "_");
    glFinish();
}

void Demo::Init() {
    carOffset = 0;
    blipSize = 0;

    // A missing or broken music file stops the show. Without an audio device
    // there is nothing to play the music on, so it is not decoded at all: the
    // show then plays silently on the platform's clock.
    _Demo_CheckFile(kDemoMusicPath, "OggS", "is not Ogg Vorbis");
    if (Platform_HasAudio()) {
        _Demo_CatchBegin();
        music = ruvo_LoadOgg(kDemoMusicPath);
        const char* musicProblem = _Demo_CatchEnd("cannot be decoded");
        if (!music) _Demo_StartFailure(kDemoMusicPath, musicProblem);
    }

    font = Font_GetDebugFont();
    // A missing or damaged texture does not stop the show: the image loader
    // falls back to its checkerboard, which the ship then wears.
    _Demo_CatchBegin();
    texture = ruvo_LoadImage(kDemoTexturePath, 0);
    const char* textureProblem = _Demo_CatchEnd("cannot be decoded");
    if (texture && texture->fallback)
        fprintf(stderr, "halcyra: \"%s\" %.*s; the ship wears the checkerboard\n", kDemoTexturePath,
                (int)strcspn(textureProblem, "\n"), textureProblem);

    _Demo_CheckFile(kDemoModelPath, "", "");
    _Demo_CatchBegin();
    racerScene = ruvo_LoadFBX(kDemoModelPath);
    const char* modelProblem = _Demo_CatchEnd("is not a model the FBX reader accepts");
    if (!racerScene) _Demo_StartFailure(kDemoModelPath, modelProblem);
    Node* ship = Scene_GetNode(racerScene, "ship");
    if (!ship) _Demo_StartFailure(kDemoModelPath, "has no node named \"ship\"");
    racerMesh = ship->mesh;
    Scene_SetAllMaterialTextures(racerScene, texture);

    palette = Palette_Create(islandColors, 17);
    cubeCamera = Camera_CreateDefault();
    wireCamera = Camera_CreateDefault();
    menu = Menu_CreateDefault();

    // A demo runs without a pointer over its picture.
    if (glutGetWindow()) glutSetCursor(GLUT_CURSOR_NONE);

    if (!Rocket_Init(music, (float)kShowBeatsPerMinute, kShowRowsPerBeat)) ruvo_DoProgramExit();
    _Demo_WarmUp(*this);
    Rocket_StartSync();
    currentScene = DemoSceneCity;
}

void Demo::Update() {
    Rocket_UpdateRow();
    const float spacing = Rocket_Float(car_line_length) / Rocket_Float(car_amount);
    carOffset += Rocket_Float(car_speed) * Demo_GetDeltaTime();
    // Wrapped, not reduced once: the first delta time spans the whole start-up
    // and carries the offset over many spacings.
    if (spacing > 0.0f && carOffset > spacing) carOffset = fmodf(carOffset, spacing);
    MapUpdate();
    // The scene is read here as well as in Draw: a window that is covered or
    // minimised is not drawn, and the show must still end at its time.
    currentScene = Rocket_Int(scene);
}

void Demo::Draw() {
    const Color4f clear = Palette_GetColor4f(palette, (uint8_t)Rocket_Int(fog_color));
    glClearColor(clear.red, clear.green, clear.blue, 1.0f);
    // The stencil too, though nothing uses it: a depth buffer that shares its
    // words with a stencil buffer is then cleared whole, not depth bits by
    // depth bits (a tenth of a software renderer's frame).
    ruvo_glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    Demo_CheckGLState("before the frame");

    const int s = Rocket_Int(scene);
    currentScene = s;
    switch (s) {
        case DemoSceneCity:
            CubeScene();
            if (Rocket_Bool(cube_target_overlay)) {
                ruvo_InitOrthoProjection();
                DrawTargetingOverlay();
                Demo_CheckGLState("after the targeting overlay");
            }
            break;
        case DemoSceneWire:
            WireScene();
            Demo_CheckGLState("after the wireframe");
            break;
        case DemoSceneMap:
            MapScene();
            Demo_CheckGLState("after the map");
            break;
        default: break;
    }
    DrawTextOverlay();
    Demo_CheckGLState("after the caption");
}

bool Demo_CaptionAtRow(double row, DemoCaption* caption) {
    const auto whole = [row](const sync_track* track) {
        return Rocket_ToInt(sync_get_val(track, row));
    };
    caption->index = whole(target_text_index);
    if (caption->index < 0) return false;
    caption->text = texts[caption->index % kDemoTextCount];
    caption->x = (float)whole(target_text_x);
    caption->y = (float)whole(target_text_y);
    caption->size = (float)whole(target_text_size);
    caption->shown = (int16_t)whole(target_text_length);
    caption->color = (uint8_t)whole(target_text_color);
    return true;
}

void Demo::DrawTextOverlay() {
    DemoCaption caption;
    if (!Demo_CaptionAtRow(Rocket_GetRow(), &caption)) return;
    ruvo_InitOrthoProjection();
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    const uint32_t color = Palette_GetColor(palette, caption.color);
    Font_SetLineLimitOnce(caption.shown);
    Font_Print(font, color, caption.x, caption.y, caption.size, caption.text);
    glPopMatrix();
}

bool Demo::WantQuit() const {
    return currentScene == DemoSceneEnd;
}

static bool _Demo_EndsAt(double row) {
    return Rocket_ToInt(sync_get_val(scene, row)) == DemoSceneEnd;
}

double Demo_EndRow() {
    if (_Demo_EndsAt(0.0)) return 0.0; // also before the first key
    const sync_track* t = scene;
    for (int i = 0; i < t->num_keys; i++) {
        const track_key& key = t->keys[i];
        const double from = key.row > 0 ? (double)key.row : 0.0;
        if (_Demo_EndsAt(from)) return from;
        if (key.type == KEY_STEP || i + 1 == t->num_keys || t->keys[i + 1].row <= from) continue;
        // Between two keys that are not a step the value moves one way: the
        // rows of the end are one stretch, whose start is found by halving
        // between a row before it and one in it or past it.
        const bool rising = t->keys[i + 1].value > key.value;
        const auto reached = [&](double row) {
            const double v = sync_get_val(t, row);
            return rising ? v >= DemoSceneEnd : v < DemoSceneEnd + 1;
        };
        double before = from, after = t->keys[i + 1].row;
        if (!reached(after)) continue;
        for (int k = 0; k < 64; k++) {
            const double middle = before + (after - before) / 2;
            if (middle <= before || middle >= after) break;
            (reached(middle) ? after : before) = middle;
        }
        if (_Demo_EndsAt(after)) return after;
    }
    return HUGE_VAL;
}

void Demo::DoFog() {}
