// demo: the show's director. One global Demo, `demo`, loads the assets,
// starts the sync on the music and lets the keyframe tracks pick the scene
// and the caption of every frame.
//
// Scenes, chosen by the "scene" track (DemoScene): 1 the cube city with its
// traffic and the racer ship (demo_city.cpp, demo_racer.cpp), 2 the ship alone
// as a spinning wireframe (demo_racer.cpp), 0 the map under the targeting
// overlay (demo_map.cpp); 99 ends the show, any other value draws only the
// background and the caption.
//
// The show's own random generator lives here too: sixteen 32-bit linear
// congruential lanes advanced together and handed out one word per draw.
// The city and the map reseed it from "cube:rseed" at the start of every
// frame that draws them, so both stand still however often they are drawn.
//
// Everything Demo::Init makes (music, textures, model, palette, cameras,
// menu) lives until the process ends. Nothing here allocates per frame.
#pragma once

#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Music;
struct Font;
struct Image;
struct Palette;
struct Scene;
struct Mesh;
struct Menu;

// The values of the "scene" track: the scene drawn, or the show's end. Any
// other value draws only the background and the caption.
enum DemoScene { DemoSceneMap = 0, DemoSceneCity = 1, DemoSceneWire = 2, DemoSceneEnd = 99 };

// The row at which the show ends: the first row from 0 on at which the
// "scene" track's integer value (Rocket_ToInt) is DemoSceneEnd, read from the
// track as it stands, edited keys included. The live show draws the frame of
// its first update at or past that row and ends before the next update.
// HUGE_VAL when the track never gets there. With a key that is not a step
// the track may pass through DemoSceneEnd between two frames, and a show
// whose frames step over that stretch does not end there.
double Demo_EndRow();

// Caption table, picked by "target:text_index" modulo kDemoTextCount.
enum { kDemoTextCount = 12 };
extern const char* const texts[kDemoTextCount];

// The caption at a row as Demo::DrawTextOverlay prints it, from the
// "target:text_" tracks: none when the index is below 0; otherwise the
// table's text, the upper-left corner of its first character and the height
// of its characters on the logical screen (whole numbers, y up), how many of
// its characters are shown (the rest still to be typed) and its colour's
// palette index.
struct DemoCaption {
    int index; // the track's value; the text is texts[index % kDemoTextCount]
    const char* text;
    float x, y, size;
    int16_t shown;
    uint8_t color;
};
bool Demo_CaptionAtRow(double row, DemoCaption* caption);

// The show's asset files, relative to the working directory.
extern const char* const kDemoMusicPath;
extern const char* const kDemoTexturePath;
extern const char* const kDemoModelPath;

class Demo {
  public:
    Demo();

    Music* music;
    Font* font;
    Image* texture;
    Palette* palette;
    int32_t currentScene;
    uint32_t randState[16];
    uint32_t randIndex;
    Camera* cubeCamera;
    Camera* wireCamera;
    Scene* racerScene;
    Mesh* racerMesh;
    Menu* menu;
    float carOffset;
    float blipSize;

    // Director.
    void Init();
    void Update();
    void Draw();
    void DrawTextOverlay();
    bool WantQuit() const;
    void DoFog();

    // Random generator.
    void RandSeed(int32_t seed);
    float RandFloat(float low, float high);
    int32_t RandInt(int32_t low, int32_t high);

    // Cube city and traffic (demo_city.cpp).
    void CubeScene();
    void QuadCubes();
    void DrawCubes(float x, float z, float size, int depth);
    void DrawCars();
    void DrawCarLine(vec3 start, vec3 direction, float length, int count, bool reverse);

    // Map and targeting overlay (demo_map.cpp).
    void MapUpdate();
    void MapScene();
    void QuadTreeTest();
    void DrawRectangle(int16_t x, int16_t y, int16_t w, int16_t h, uint32_t color, int depth);
    void DrawTargetingOverlay();

    // Racer and wireframe (demo_racer.cpp).
    void DrawRacer();
    void DrawRacerWire();
    void WireScene();

  private:
    uint32_t _RandWord();
};

extern Demo demo;

// What a frame leaves behind in the show besides its picture. Demo::Update
// moves the traffic (carOffset) and the blips (blipSize) and reads the scene
// (currentScene); Demo::Draw records the scene (currentScene), draws from the
// generator (randState, randIndex) and aims the city's camera (the record
// cubeCamera points to; the wireframe's camera is only read). Nothing else
// outlasts a frame: the module-level values a draw sets (the city's colours
// and plan, the map's recursion_depth) are set afresh before every use,
// and the sync row belongs to the sync controller. Kept before an update and
// a draw and put back after them, it leaves the show as if that frame had not
// been made (the host's frame between two frames, host.h).
struct DemoFrameState {
    int32_t currentScene;
    uint32_t randState[16];
    uint32_t randIndex;
    float carOffset;
    float blipSize;
    Camera cubeCamera;
};
DemoFrameState Demo_KeepFrameState(const Demo& d);
void Demo_PutBackFrameState(Demo& d, const DemoFrameState& kept);

// Where Demo::Update and Demo::MapUpdate take the time since the previous
// update from: ruvo_GetDeltaTime unless replaced (the host's frame clock and
// tests step time themselves); null restores it.
typedef float (*DemoDeltaTimeSource)();
void Demo_SetDeltaTimeSource(DemoDeltaTimeSource source);

float Demo_GetDeltaTime();

// A check for the tests: with it on, the GL state is looked at before each
// frame and after each module's draw in it (the city, the traffic, the
// racer, the overlay, the wireframe, the map, the caption): every draw must
// leave it at rest (ruvo-gl: ruvo_glRestingStateProblem) with no GL error.
// Off by default, when it costs nothing.
void Demo_SetGLStateCheck(bool on);
// The first departure seen since the check was switched on, such as "after
// the racer: GL_NORMAL_ARRAY enabled"; "" when there was none.
const char* Demo_GLStateProblem();
// Looks at the GL state when the check is on; `after` names the draw.
void Demo_CheckGLState(const char* after);
