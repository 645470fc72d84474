// demo_city: scene 1 of the show, the cube city and its traffic. The city's
// and the traffic's Demo methods (CubeScene, QuadCubes, DrawCubes, DrawCars,
// DrawCarLine) are declared with Demo in demo.h; this header has what the
// city offers besides them.
//
// The city is made every frame by splitting one square of "cube:area_w" into
// quarters, "cube:recursion" levels deep, with the show's generator reseeded
// from "cube:rseed": the same track values give the same city. The laying out
// (City_LayOut) is one function that the drawing and the score's checks
// (choreography.h) both call, so the buildings they see are the same. Its
// module-level values cubecol, cubecol2 and iconColor are set at the start
// of every city frame; its drawing state (the boxes laid out, which of them
// are in view, the batches, drawBox.h) is one record for the process, reused
// every frame, nothing in it outliving a frame. Nothing is allocated per
// frame. World units, y up, buildings on the plane y = 0.
#pragma once

#include "drawBox.h"

#include "ruvo/ruvo-gl.h"

#include <cstdint>

struct sync_track;
class Demo;

// The values the city is laid out from, as the "cube:" tracks give them.
struct CityPlan {
    int seed;            // "cube:rseed": the generator's seed
    int depth;           // "cube:recursion": levels of quartering
    float area;          // "cube:area_w": the side of the whole square
    int splitRange;      // "cube:rand_range": a block stays whole 1 time in this many
    float streetSize;    // "cube:street_size"
    float streetSizeMul; // "cube:street_sizemul" (City_StreetWidth)
    int iconRange;       // "cube:icon_range": a roof shows its icon 1 time in this many
    float heightRand;    // "cube:height_rand": up to this much added at random
    float heightBase;    // "cube:height_base"
    float heightMult;    // "cube:height_mult": added once a level a block stopped early
};
// The tracks' values at a row, read as the city reads them.
CityPlan City_PlanAtRow(double row);
bool City_SamePlan(const CityPlan& a, const CityPlan& b);
// The buildings a plan makes, in the order the city lays them out: the first
// `capacity` of them into out (none when it is 0); returns how many the plan
// makes. The generator is reseeded from the plan's seed and left as the
// city's frame leaves it (a generator of its own leaves the show's alone).
int City_LayOut(const CityPlan& plan, Demo* generator, Building* out, int capacity);

// The street between the blocks a split at `depth` makes, in a city (or the
// map, demo_map.cpp) split from `top` levels: "cube:street_size" plus
// "cube:street_sizemul" once at the top split and once more each level down,
// so the streets widen towards the small blocks.
float City_StreetWidth(float streetSize, float streetSizeMul, int top, int depth);

// Which of the city's buildings and cars are drawn: by default only those
// that may reach a pixel, leaving out the ones wholly outside the camera's
// view or hidden behind the walls drawn before them, and leaving out the
// faces turned away from the eye where the others hide them; all of them
// with every face (the same picture, more slowly); or, to check the first, those that may reach a
// pixel and then, last, the ones left out, counting the samples they add.
enum CityCulling { CityDrawInView, CityDrawAll, CityDrawLeftOutLast };
void City_SetViewCulling(CityCulling culling);
// Buildings and cars the city drew in its last frame (the ones left out and
// drawn last not counted).
int City_BoxesDrawn();
// The samples the boxes left out added when drawn last (CityDrawLeftOutLast):
// 0 when leaving them out changed no pixel.
uint32_t City_LeftOutSamples();

// The city camera's values for a frame, as the camera tracks give them: its
// mode (0 looks from the eye at the target, 1 turns by yaw and pitch), eye,
// lens (vertical field of view in degrees), target and angles in degrees.
struct CityCamera {
    int mode;
    float x, y, z;
    float fov;
    float tx, ty, tz;
    float yaw, pitch;
};
// The camera tracks' values at a row, evaluated as the show reads them.
CityCamera City_CameraAtRow(double row);
// Where the city takes its camera from each frame: the camera tracks at the
// sync row unless a source is set. A source (the workbench's free camera)
// gives the values for the frame; null puts the tracks back.
typedef CityCamera (*CityCameraSource)();
void City_SetCameraSource(CityCameraSource source);
// The camera the city draws this frame, from the source in force.
CityCamera City_Camera();
// A camera record aimed as the city aims its camera at these values: mode,
// eye, lens, target and angles (its near and far planes stay as they are).
void City_AimCamera(Camera* camera, const CityCamera& values);

// The tracks of the camera's values (its mode aside), each with its value in
// CityCamera and the part of the camera it belongs to, which the camera's
// mode reads or not: mode 0 the target, mode 1 the angles.
enum CityCameraPart { CityCameraEye, CityCameraLens, CityCameraTarget, CityCameraAngle };
struct CityCameraTrack {
    const char* name; // "cube:camera_x"
    float CityCamera::*value;
    CityCameraPart part;
};
enum { kCityCameraTrackCount = 9 };
extern const CityCameraTrack kCityCameraTracks[kCityCameraTrackCount];
// Whether a camera in `mode` reads a part.
bool City_CameraReads(int mode, CityCameraPart part);
