// demo_city: scene 1, the cube city and its traffic: the Demo methods
// CubeScene, QuadCubes, DrawCubes, DrawCars and DrawCarLine (declared with
// Demo in demo.h) and the city's own drawing state.
//
// Every value comes from the compiled-in tracks (rocket_tracks), read at the
// one row Rocket_UpdateRow set for this update. The city is rebuilt from the
// show's generator every frame; the traffic's only state is Demo::carOffset.
// Occlusion queries (GL 1.5) for the check of the boxes left out.
#define GL_GLEXT_PROTOTYPES
#include "demo_city.h"

#include "demo.h"
#include "drawBox.h"
#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-occlusion.h"
#include "ruvo/ruvo-palette.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

float City_StreetWidth(float streetSize, float streetSizeMul, int top, int depth) {
    return streetSize + (float)(top - (depth - 1)) * streetSizeMul;
}

// ---------------------------------------------------------------------------
// Cube city.

// Set at the start of every city frame, read by every building.
static Color4f cubecol, cubecol2, iconColor;

// The city's drawing state for the frame being drawn, handed to the drawing
// functions (drawBox.h says how the boxes are batched). Demo::CubeScene gives
// it the camera's eye and view; without them (a city or traffic drawn on its
// own) every face of every box is drawn.
enum { kMaxBuildings = 4096, kMaxCars = 4096, kBatchCorners = 16384, kMostOccluders = 256 };
struct CityFrame {
    // Where Demo::DrawCubes stands: its translations, applied to the
    // buildings' vertices instead of the model-view matrix.
    vec3 origin;
    // The values the frame's city is laid out from.
    CityPlan plan;
    // The camera's eye in the city's frame (eyeAt), or null.
    const vec3* eye;
    vec3 eyeAt;
    // With an eye, the boxes that may reach a pixel are drawn, as `culling`
    // says: not those wholly outside the camera's view volume (in the city's
    // frame) or hidden behind the walls drawn before them.
    CityCulling culling;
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
static CityCulling culling_ = CityDrawInView;

void City_SetViewCulling(CityCulling culling) {
    culling_ = culling;
}

int City_BoxesDrawn() {
    return city_.boxesDrawn;
}

uint32_t City_LeftOutSamples() {
    return city_.leftOutSamples;
}

// The camera's eye turned back into the city's frame, which is turned by
// `turn` degrees about Y.
static void _City_SeeFrom(CityFrame& city, vec3 eye, float turn) {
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

// The eye the boxes leave their hidden faces out for: none when every face
// of every box is drawn.
static const vec3* _City_FacesFor(const CityFrame& city) {
    return city.culling == CityDrawAll ? nullptr : city.eye;
}

// Whether a box is drawn now: always without an eye or when all are;
// otherwise when it may reach a pixel.
static bool _City_Drawn(const CityFrame& city, vec3 lo, vec3 hi) {
    if (!city.eye || city.culling == CityDrawAll) return true;
    return !Frustum_BoxOutside(city.view, lo, hi) &&
           !(city.occluding && Occlusion_BoxHidden(&city.hidden, lo, hi));
}

// The boxes left out, drawn after all others and counted by the samples that
// pass the depth test: none, when leaving them out changed no pixel.
static void _City_DrawLeftOut(CityFrame& city) {
    if (city.culling != CityDrawLeftOutLast) return;
    GLuint query;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    for (int i = 0; i < city.leftOutBuildingCount; i++)
        IconCubeAt(city.look, city.buildings[city.leftOutBuildings[i]], _City_FacesFor(city),
                   &city.walls, &city.roofs);
    for (int i = 0; i < city.leftOutCarCount; i++)
        ColorCubeAt(city.leftOutCars[i], _City_FacesFor(city), &city.walls);
    QuadBatch_Draw(&city.walls);
    QuadBatch_Draw(&city.roofs);
    glEndQuery(GL_SAMPLES_PASSED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &city.leftOutSamples);
    glDeleteQueries(1, &query);
}

const CityCameraTrack kCityCameraTracks[kCityCameraTrackCount] = {
    {"cube:camera_x", &CityCamera::x, CityCameraEye},
    {"cube:camera_y", &CityCamera::y, CityCameraEye},
    {"cube:camera_z", &CityCamera::z, CityCameraEye},
    {"cube:camera_fov", &CityCamera::fov, CityCameraLens},
    {"cube:camera_tx", &CityCamera::tx, CityCameraTarget},
    {"cube:camera_ty", &CityCamera::ty, CityCameraTarget},
    {"cube:camera_tz", &CityCamera::tz, CityCameraTarget},
    {"cube:camera_yaw", &CityCamera::yaw, CityCameraAngle},
    {"cube:camera_pitch", &CityCamera::pitch, CityCameraAngle},
};

bool City_CameraReads(int mode, CityCameraPart part) {
    if (part == CityCameraTarget) return mode == 0;
    if (part == CityCameraAngle) return mode == 1;
    return true;
}

CityCamera City_CameraAtRow(double row) {
    auto at = [row](const sync_track* track) { return (float)sync_get_val(track, row); };
    CityCamera c;
    c.mode = Rocket_ToInt(sync_get_val(cube_camera_mode, row));
    c.x = at(cube_camera_x), c.y = at(cube_camera_y), c.z = at(cube_camera_z);
    c.fov = at(cube_camera_fov);
    c.tx = at(cube_camera_tx), c.ty = at(cube_camera_ty), c.tz = at(cube_camera_tz);
    c.yaw = at(cube_camera_yaw), c.pitch = at(cube_camera_pitch);
    return c;
}

static CityCameraSource cameraSource_ = nullptr;

void City_SetCameraSource(CityCameraSource source) {
    cameraSource_ = source;
}

CityCamera City_Camera() {
    return cameraSource_ ? cameraSource_() : City_CameraAtRow(Rocket_GetRow());
}

void City_AimCamera(Camera* camera, const CityCamera& values) {
    Camera_SetMode(camera, (uint32_t)values.mode);
    Camera_SetRotations(camera, values.pitch, values.yaw, 0);
    camera->fovY = values.fov;
    Camera_SetPosition(camera, values.x, values.y, values.z);
    camera->target = {values.tx, values.ty, values.tz};
    camera->up = {0, 1, 0};
}

void Demo::CubeScene() {
    City_AimCamera(cubeCamera, City_Camera());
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
    _City_SeeFrom(city_, cubeCamera->position, turn);
    city_.boxesDrawn = 0;
    QuadCubes();
    Demo_CheckGLState("after the city");
    DrawCars();
    Demo_CheckGLState("after the traffic");
    _City_DrawLeftOut(city_);
    city_.eye = nullptr;
    DrawRacer();
    Demo_CheckGLState("after the racer");
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
}

// The buildings laid out for an eye and in view, nearest first.
using Nearness = CityFrame::Nearness;

static void _City_DrawBuildings(CityFrame& city) {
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
        if (!_City_Drawn(city, lo, hi)) {
            if (city.culling == CityDrawLeftOutLast)
                city.leftOutBuildings[city.leftOutBuildingCount++] = index;
            continue;
        }
        // Its walls and plain roof hide what is behind them: the quads just
        // appended, unless the batch was drawn in between. The nearest
        // buildings hide the most; farther ones are not worth their cost.
        const int first = city.walls.count;
        IconCubeAt(city.look, b, _City_FacesFor(city), &city.walls, &city.roofs);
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
static void _City_StartBatches(CityFrame& city) {
    if (!city.walls.vertices) {
        QuadBatch_Init(&city.walls, city.wallCorners, kBatchCorners);
        QuadBatch_Init(&city.roofs, city.roofCorners, kBatchCorners);
    }
}

void Demo::QuadCubes() {
    city_.plan = City_PlanAtRow(Rocket_GetRow());
    RandSeed(city_.plan.seed);
    glPushMatrix();
    city_.origin = {0, 0, 0};
    city_.look = {cubecol, cubecol2, iconColor, font};
    city_.buildingCount = 0;
    _City_StartBatches(city_);
    DrawCubes(0, 0, city_.plan.area, city_.plan.depth);
    if (city_.eye) _City_DrawBuildings(city_);
    QuadBatch_Draw(&city_.walls);
    QuadBatch_Draw(&city_.roofs);
    glPopMatrix();
}

CityPlan City_PlanAtRow(double row) {
    const auto number = [row](const sync_track* track) { return (float)sync_get_val(track, row); };
    const auto whole = [row](const sync_track* track) {
        return Rocket_ToInt(sync_get_val(track, row));
    };
    CityPlan plan;
    plan.seed = whole(cube_rseed);
    plan.depth = whole(cube_recursion);
    plan.area = number(cube_area_w);
    plan.splitRange = whole(cube_rand_range);
    plan.streetSize = number(cube_street_size);
    plan.streetSizeMul = number(cube_street_sizemul);
    plan.iconRange = whole(cube_icon_range);
    plan.heightRand = number(cube_height_rand);
    plan.heightBase = number(cube_height_base);
    plan.heightMult = number(cube_height_mult);
    return plan;
}

bool City_SamePlan(const CityPlan& a, const CityPlan& b) {
    return a.seed == b.seed && a.depth == b.depth && a.area == b.area &&
           a.splitRange == b.splitRange && a.streetSize == b.streetSize &&
           a.streetSizeMul == b.streetSizeMul && a.iconRange == b.iconRange &&
           a.heightRand == b.heightRand && a.heightBase == b.heightBase &&
           a.heightMult == b.heightMult;
}

// One laying out of the city: the plan, the generator it draws from, where
// the split stands (moved by each split and moved back, so the origins are
// the same floats whoever lays out), and where each building goes.
struct CitySplit {
    const CityPlan* plan;
    Demo* generator;
    vec3 origin;
    void (*place)(const Building& building, void* user);
    void* user;
};

// The block of side `size` centred (x, z) from where the split stands,
// `depth` levels above the smallest: split into four, or one building.
static void _City_Split(CitySplit& at, float x, float z, float size, int depth) {
    const CityPlan& plan = *at.plan;
    Demo& generator = *at.generator;
    const int n = plan.splitRange;
    const int split = generator.RandInt(0, n);
    at.origin.x += x;
    at.origin.z += z;
    const float street = City_StreetWidth(plan.streetSize, plan.streetSizeMul, plan.depth, depth);
    const float s = size - street;
    if (n != 0 && depth - 1 > 0 && split != 0) {
        const float q = s / 4.0f;
        const float half = s / 2.0f;
        _City_Split(at, -q, -q, half, depth - 1);
        _City_Split(at, -q, q, half, depth - 1);
        _City_Split(at, q, q, half, depth - 1);
        _City_Split(at, q, -q, half, depth - 1);
    } else {
        const int m = plan.iconRange;
        const bool showIcon = m == 0 || generator.RandInt(0, m) == 0;
        const IconSymbol icon = (IconSymbol)(128 + generator.RandInt(0, 27));
        const float f = generator.RandFloat(0.0f, 1.0f);
        const float height =
            f * plan.heightRand + (plan.heightBase + (float)(depth - 1) * plan.heightMult);
        at.place({at.origin, s, height, icon, showIcon}, at.user);
    }
    at.origin.x -= x;
    at.origin.z -= z;
}

// A building of the city: laid out to be drawn later when seen from an eye
// (and there is room), drawn at once, walls and roof, without one.
static void _City_PlaceBuilding(const Building& building, void* user) {
    CityFrame& city = *(CityFrame*)user;
    if (!city.eye)
        IconCubeAt(city.look, building, nullptr, nullptr, nullptr);
    else if (city.buildingCount < kMaxBuildings)
        city.buildings[city.buildingCount++] = building;
    else
        IconCubeAt(city.look, building, _City_FacesFor(city), &city.walls, &city.roofs);
}

void Demo::DrawCubes(float x, float z, float size, int depth) {
    CitySplit at = {&city_.plan, this, city_.origin, _City_PlaceBuilding, &city_};
    _City_Split(at, x, z, size, depth);
    city_.origin = at.origin;
}

// Where City_LayOut puts the buildings.
struct CityList {
    Building* out;
    int capacity, count;
};

static void _City_List(const Building& building, void* user) {
    CityList& list = *(CityList*)user;
    if (list.count < list.capacity) list.out[list.count] = building;
    list.count++;
}

int City_LayOut(const CityPlan& plan, Demo* generator, Building* out, int capacity) {
    generator->RandSeed(plan.seed);
    CityList list = {out, capacity, 0};
    CitySplit at = {&plan, generator, {0, 0, 0}, _City_List, &list};
    _City_Split(at, 0, 0, plan.area, plan.depth);
    return list.count;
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
    _City_StartBatches(city_);
    // The car's half-widths along the world's axes.
    const vec3 half = {car.alongX ? car.c : car.a, car.b, car.alongX ? car.a : car.c};
    for (int k = 0; k < count; k++) {
        // Lane frame to world: (x, y, z) or, along X, (z, y, -x), then moved.
        const vec3 o = {lane.x + (car.alongX ? p.z : p.x), lane.y + p.y,
                        lane.z + (car.alongX ? -p.x : p.z)};
        car.origin = o;
        if (_City_Drawn(city_, {o.x - half.x, o.y - half.y, o.z - half.z},
                        {o.x + half.x, o.y + half.y, o.z + half.z})) {
            ColorCubeAt(car, _City_FacesFor(city_), &city_.walls);
            city_.boxesDrawn++;
        } else if (city_.culling == CityDrawLeftOutLast && city_.leftOutCarCount < kMaxCars) {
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
static void _City_SetLane(CityFrame& city, bool alongX, vec3 origin) {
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
    _City_SetLane(city_, false, {0, 0, 0});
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
        _City_SetLane(city_, true, {cx, ly, z});
        DrawCarLine({0, 0, 0}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount), false);
        _City_SetLane(city_, true, {cx, ly, z + side});
        DrawCarLine({0, 0, 0}, along, Rocket_Float(car_line_length), Rocket_Int(car_amount), true);
    }
    _City_SetLane(city_, false, {0, 0, 0});
}
