// demo: the director, the show's random generator, the cube city and its
// traffic.
//
// Every value comes from the compiled-in tracks (rocket_tracks), read at the
// one row Rocket_UpdateRow set for this update. The city is rebuilt from the
// generator every frame; the traffic's only state is carOffset, the blips'
// only state is blipSize.
// Occlusion queries (GL 1.5) for the check of the boxes left out.
#define GL_GLEXT_PROTOTYPES
#include "demo.h"

#include "drawBox.h"
#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "rocket/track.h"
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-menu.h"
#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-occlusion.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-scene.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-system.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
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

    if (!Rocket_Init(music, kDemoBeatsPerMinute, kDemoRowsPerBeat)) ruvo_DoProgramExit();
    _Demo_WarmUp(*this);
    Rocket_StartSync();
    currentScene = 1;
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

void Demo::DrawTextOverlay() {
    const int index = Rocket_Int(target_text_index);
    if (index < 0) return;
    ruvo_InitOrthoProjection();
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    const uint32_t color = Palette_GetColor(palette, (uint8_t)Rocket_Int(target_text_color));
    Font_SetLineLimitOnce((int16_t)Rocket_Int(target_text_length));
    Font_Print(font, color, (float)Rocket_Int(target_text_x), (float)Rocket_Int(target_text_y),
               (float)Rocket_Int(target_text_size), texts[index % kDemoTextCount]);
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

// ---------------------------------------------------------------------------
// Cube city.

static Color4f cubecol, cubecol2, iconColor;
static int recursion_depth;

// The city's drawing state for the frame being drawn, handed to the drawing
// functions (drawBox.h says how the boxes are batched). Demo::CubeScene gives
// it the camera's eye and view; without them (a city or traffic drawn on its
// own) every face of every box is drawn.
enum { kMaxBuildings = 4096, kMaxCars = 4096, kBatchCorners = 16384, kMostOccluders = 256 };
struct CityFrame {
    // Where Demo::DrawCubes stands: its translations, applied to the
    // buildings' vertices instead of the model-view matrix.
    vec3 origin;
    // The camera's eye in the city's frame (eyeAt), or null.
    const vec3* eye;
    vec3 eyeAt;
    // With an eye, the boxes that may reach a pixel are drawn, as `culling`
    // says: not those wholly outside the camera's view volume (in the city's
    // frame) or hidden behind the walls drawn before them.
    DemoCulling culling;
    Frustum view;
    OcclusionBuffer hidden;
    bool occluding; // whether the depth picture is kept and asked
    // The boxes left out, when they are to be drawn last.
    int leftOutBuildings[kMaxBuildings];
    int leftOutBuildingCount;
    CarBox leftOutCars[kMaxCars];
    int leftOutCarCount;
    uint32_t leftOutSamples;
    BuildingLook look;
    // With an eye, the buildings laid out, drawn nearest first once the whole
    // city is: the hidden walls behind then fail the depth test.
    Building buildings[kMaxBuildings];
    int buildingCount;
    struct Nearness {
        float distance; // squared, on the ground
        int index;      // in buildings
    } order[kMaxBuildings];
    // Walls, plain roofs and cars; icon roofs.
    QuadBatch walls, roofs;
    BoxVertex wallCorners[kBatchCorners], roofCorners[kBatchCorners];
    // The frame Demo::DrawCarLine draws a lane in: the lanes along X are the
    // lanes along Z moved to laneOrigin and turned a quarter about Y.
    vec3 laneOrigin;
    bool laneAlongX;
    // Buildings and cars drawn since the frame began.
    int boxesDrawn;
};
// One for the process, reused every frame: nothing in it outlives a frame.
static CityFrame city_;
static DemoCulling culling_ = DemoDrawInView;

void Demo_SetViewCulling(DemoCulling culling) {
    culling_ = culling;
}

int Demo_CityBoxesDrawn() {
    return city_.boxesDrawn;
}

uint32_t Demo_CityLeftOutSamples() {
    return city_.leftOutSamples;
}

// The camera's eye turned back into the city's frame, which is turned by
// `turn` degrees about Y.
static void _Demo_SeeCityFrom(CityFrame& city, vec3 eye, float turn) {
    const float c = cosf(Deg2Rad(turn)), s = sinf(Deg2Rad(turn));
    city.eyeAt = {c * eye.x - s * eye.z, eye.y, s * eye.x + c * eye.z};
    city.eye = &city.eyeAt;
    // The model-view matrix is the city's frame now.
    float clip[16];
    ruvo_GetClipMatrix(clip);
    city.view = Frustum_FromMatrix(clip);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    Occlusion_Begin(&city.hidden, clip, viewport[2], viewport[3]);
    city.occluding = true;
    city.culling = culling_;
    city.leftOutBuildingCount = 0;
    city.leftOutCarCount = 0;
    city.leftOutSamples = 0;
}

// Whether a box is drawn now: always without an eye or when all are;
// otherwise when it may reach a pixel.
static bool _Demo_Drawn(const CityFrame& city, vec3 lo, vec3 hi) {
    if (!city.eye || city.culling == DemoDrawAll) return true;
    return !Frustum_BoxOutside(city.view, lo, hi) &&
           !(city.occluding && Occlusion_BoxHidden(&city.hidden, lo, hi));
}

// The boxes left out, drawn after all others and counted by the samples that
// pass the depth test: none, when leaving them out changed no pixel.
static void _Demo_DrawLeftOut(CityFrame& city) {
    if (city.culling != DemoDrawLeftOutLast) return;
    GLuint query;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    for (int i = 0; i < city.leftOutBuildingCount; i++)
        IconCubeAt(city.look, city.buildings[city.leftOutBuildings[i]], city.eye, &city.walls,
                   &city.roofs);
    for (int i = 0; i < city.leftOutCarCount; i++)
        ColorCubeAt(city.leftOutCars[i], city.eye, &city.walls);
    QuadBatch_Draw(&city.walls);
    QuadBatch_Draw(&city.roofs);
    glEndQuery(GL_SAMPLES_PASSED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &city.leftOutSamples);
    glDeleteQueries(1, &query);
}

void Demo::CubeScene() {
    Camera_SetMode(cubeCamera, (uint32_t)Rocket_Int(cube_camera_mode));
    Camera_SetRotations(cubeCamera, Rocket_Float(cube_camera_pitch), Rocket_Float(cube_camera_yaw),
                        0);
    cubeCamera->fovY = Rocket_Float(cube_camera_fov);
    Camera_SetPosition(cubeCamera, Rocket_Float(cube_camera_x), Rocket_Float(cube_camera_y),
                       Rocket_Float(cube_camera_z));
    cubeCamera->target = {Rocket_Float(cube_camera_tx), Rocket_Float(cube_camera_ty),
                          Rocket_Float(cube_camera_tz)};
    cubeCamera->up = {0, 1, 0};
    Camera_Apply(cubeCamera);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);

    iconColor = Palette_GetColor4f(palette, (uint8_t)Rocket_Int(cube_icon_color_s));
    cubecol = Palette_GetColor4f(palette, (uint8_t)Rocket_Int(cube_color_start));
    cubecol2 = Palette_GetColor4f(palette, (uint8_t)Rocket_Int(cube_color_end));

    glPushMatrix();
    const float turn = Rocket_Float(cube_rotate_y);
    glRotatef(turn, 0, 1, 0);
    _Demo_SeeCityFrom(city_, cubeCamera->position, turn);
    city_.boxesDrawn = 0;
    QuadCubes();
    Demo_CheckGLState("after the city");
    DrawCars();
    Demo_CheckGLState("after the traffic");
    _Demo_DrawLeftOut(city_);
    city_.eye = nullptr;
    DrawRacer();
    Demo_CheckGLState("after the racer");
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
}

// The buildings laid out for an eye and in view, nearest first.
using Nearness = CityFrame::Nearness;

static void _Demo_DrawBuildings(CityFrame& city) {
    const vec3 eye = *city.eye;
    // Each building by its distance from the eye, ties in the order laid
    // out, so the order of drawing never depends on what is left out.
    float tallest = 0.0f;
    for (int i = 0; i < city.buildingCount; i++) {
        const Building& b = city.buildings[i];
        const float dx = b.origin.x - eye.x, dz = b.origin.z - eye.z;
        city.order[i] = {dx * dx + dz * dz, i};
        tallest = fmaxf(tallest, b.origin.y + b.height);
    }
    // Seen from well above the tallest roof, every building shows its roof
    // over the ones before it: the depth picture would hide next to nothing
    // for its cost.
    city.occluding = eye.y < 1.25f * tallest;
    std::sort(city.order, city.order + city.buildingCount,
              [](const Nearness& a, const Nearness& b) {
                  return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
              });
    for (int i = 0; i < city.buildingCount; i++) {
        const int index = city.order[i].index;
        const Building& b = city.buildings[index];
        const float h = b.size / 2.0f;
        const vec3 lo = {b.origin.x - h, b.origin.y, b.origin.z - h};
        const vec3 hi = {b.origin.x + h, b.origin.y + b.height, b.origin.z + h};
        if (!_Demo_Drawn(city, lo, hi)) {
            if (city.culling == DemoDrawLeftOutLast)
                city.leftOutBuildings[city.leftOutBuildingCount++] = index;
            continue;
        }
        // Its walls and plain roof hide what is behind them: the quads just
        // appended, unless the batch was drawn in between. The nearest
        // buildings hide the most; farther ones are not worth their cost.
        const int first = city.walls.count;
        IconCubeAt(city.look, b, city.eye, &city.walls, &city.roofs);
        if (!city.occluding || city.boxesDrawn >= kMostOccluders) {
            city.boxesDrawn++;
            continue;
        }
        for (int q = first; q < city.walls.count; q += 4) {
            const BoxVertex* v = &city.walls.vertices[q];
            const vec3 corners[4] = {{v[0].x, v[0].y, v[0].z},
                                     {v[1].x, v[1].y, v[1].z},
                                     {v[2].x, v[2].y, v[2].z},
                                     {v[3].x, v[3].y, v[3].z}};
            Occlusion_AddQuad(&city.hidden, corners);
        }
        city.boxesDrawn++;
    }
}

// The city's batches ready for a frame.
static void _Demo_StartBatches(CityFrame& city) {
    if (!city.walls.vertices) {
        QuadBatch_Init(&city.walls, city.wallCorners, kBatchCorners);
        QuadBatch_Init(&city.roofs, city.roofCorners, kBatchCorners);
    }
}

void Demo::QuadCubes() {
    RandSeed(Rocket_Int(cube_rseed));
    recursion_depth = Rocket_Int(cube_recursion);
    glPushMatrix();
    city_.origin = {0, 0, 0};
    city_.look = {cubecol, cubecol2, iconColor, font};
    city_.buildingCount = 0;
    _Demo_StartBatches(city_);
    DrawCubes(0, 0, Rocket_Float(cube_area_w), recursion_depth);
    if (city_.eye) _Demo_DrawBuildings(city_);
    QuadBatch_Draw(&city_.walls);
    QuadBatch_Draw(&city_.roofs);
    glPopMatrix();
}

// A building of the city: laid out to be drawn later when seen from an eye
// (and there is room), drawn at once, walls and roof, without one.
static void _Demo_PlaceBuilding(CityFrame& city, const Building& building) {
    if (!city.eye)
        IconCubeAt(city.look, building, nullptr, nullptr, nullptr);
    else if (city.buildingCount < kMaxBuildings)
        city.buildings[city.buildingCount++] = building;
    else
        IconCubeAt(city.look, building, city.eye, &city.walls, &city.roofs);
}

void Demo::DrawCubes(float x, float z, float size, int depth) {
    const int n = Rocket_Int(cube_rand_range);
    const int split = RandInt(0, n);
    city_.origin.x += x;
    city_.origin.z += z;
    const float street = Rocket_Float(cube_street_size) +
                         (float)(recursion_depth - (depth - 1)) * Rocket_Float(cube_street_sizemul);
    const float s = size - street;
    if (n != 0 && depth - 1 > 0 && split != 0) {
        const float q = s / 4.0f;
        const float half = s / 2.0f;
        DrawCubes(-q, -q, half, depth - 1);
        DrawCubes(-q, q, half, depth - 1);
        DrawCubes(q, q, half, depth - 1);
        DrawCubes(q, -q, half, depth - 1);
    } else {
        const int m = Rocket_Int(cube_icon_range);
        const bool showIcon = m == 0 || RandInt(0, m) == 0;
        const IconSymbol icon = (IconSymbol)(128 + RandInt(0, 27));
        const float f = RandFloat(0.0f, 1.0f);
        const float height =
            f * Rocket_Float(cube_height_rand) +
            (Rocket_Float(cube_height_base) + (float)(depth - 1) * Rocket_Float(cube_height_mult));
        _Demo_PlaceBuilding(city_, {city_.origin, s, height, icon, showIcon});
    }
    city_.origin.x -= x;
    city_.origin.z -= z;
}

// ---------------------------------------------------------------------------
// Traffic.

void Demo::DrawCarLine(vec3 start, vec3 direction, float length, int count, bool reverse) {
    const Color4f white = Palette_GetColor4f(palette, 0);
    const Color4f red = Palette_GetColor4f(palette, 12);
    const Color4f side = Palette_GetColor4f(palette, 4);
    const float step = length / (float)count;
    vec3 p = {start.x, start.y, reverse ? start.z - carOffset : start.z + carOffset};
    CarBox car = {{0, 0, 0},
                  city_.laneAlongX,
                  Rocket_Float(car_width),
                  Rocket_Float(car_height),
                  Rocket_Float(car_length),
                  reverse ? red : white,
                  reverse ? white : red,
                  side,
                  side};
    const vec3 lane = city_.laneOrigin;
    _Demo_StartBatches(city_);
    // The car's half-widths along the world's axes.
    const vec3 half = {car.alongX ? car.c : car.a, car.b, car.alongX ? car.a : car.c};
    for (int k = 0; k < count; k++) {
        // Lane frame to world: (x, y, z) or, along X, (z, y, -x), then moved.
        const vec3 o = {lane.x + (car.alongX ? p.z : p.x), lane.y + p.y,
                        lane.z + (car.alongX ? -p.x : p.z)};
        car.origin = o;
        if (_Demo_Drawn(city_, {o.x - half.x, o.y - half.y, o.z - half.z},
                        {o.x + half.x, o.y + half.y, o.z + half.z})) {
            ColorCubeAt(car, city_.eye, &city_.walls);
            city_.boxesDrawn++;
        } else if (city_.culling == DemoDrawLeftOutLast && city_.leftOutCarCount < kMaxCars) {
            city_.leftOutCars[city_.leftOutCarCount++] = car;
        }
        p.x += step * direction.x;
        p.y += step * direction.y;
        p.z += step * direction.z;
    }
    QuadBatch_Draw(&city_.walls);
}

// The lane frame for the lanes that follow: along Z from the origin, or
// along X from `origin`.
static void _Demo_SetLane(CityFrame& city, bool alongX, vec3 origin) {
    city.laneAlongX = alongX;
    city.laneOrigin = origin;
}

void Demo::DrawCars() {
    const int n = Rocket_Int(car_line_amount);
    const float between = Rocket_Float(car_line_between);
    const float sx = Rocket_Float(car_line_start_x);
    const float sz = Rocket_Float(car_line_start_z);
    const float side = Rocket_Float(car_between_side);
    const float y = Rocket_Float(car_line_y);
    if (n <= 0) return;
    const vec3 along = {0, 0, 1};
    _Demo_SetLane(city_, false, {0, 0, 0});
    for (int i = 0; i < n; i++) {
        const float x = sx + (float)i * between;
        DrawCarLine({x, y, sz}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount),
                    false);
        DrawCarLine({x + side, y, sz}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount),
                    true);
    }
    const float cx = Rocket_Float(car_line_start_x);
    for (int j = 0; j < n; j++) {
        const float z = sz + (float)j * between;
        const float ly = Rocket_Float(car_line_y) + Rocket_Float(car_between_y);
        _Demo_SetLane(city_, true, {cx, ly, z});
        DrawCarLine({0, 0, 0}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount), false);
        _Demo_SetLane(city_, true, {cx, ly, z + side});
        DrawCarLine({0, 0, 0}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount), true);
    }
    _Demo_SetLane(city_, false, {0, 0, 0});
}
