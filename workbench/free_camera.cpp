// free_camera: the free camera over the paused city (see free_camera.h).
#include "free_camera.h"

#include "demo.h"
#include "rocket_tracks.h"
#include "workbench.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-controller.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-system.h"

#include <algorithm>
#include <cmath>

// atan2f and asinf return radians; multiplying by kDegrees gives the degrees the view's yaw and
// pitch are held in.
static const float kDegrees = 57.29578f;
// World units a key moves the camera; degrees a pixel of drag turns it.
static const float kStep = 2.0f;
static const float kTurn = 0.25f;

void FreeCamera_FromScore(FreeCamera* camera, int row) {
    CityCamera& v = camera->view;
    v = City_CameraAtRow(row);
    const float d[3] = {v.tx - v.x, v.ty - v.y, v.tz - v.z};
    camera->distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // In mode 0 the angles come from the direction to the target: camera at the origin and target
    // at (0, 0, 10) give yaw 0 and pitch 0; target at (0, -10, 0) gives pitch asinf(1), 90
    // degrees.
    if (v.mode == 0 && camera->distance > 0.0f) {
        v.yaw = atan2f(d[0], d[2]) * kDegrees;
        v.pitch = asinf(-d[1] / camera->distance) * kDegrees;
    }
    // A target on the camera itself becomes a distance of 1, so FreeCamera_Values still places a
    // target off the camera.
    if (camera->distance <= 0.0f) camera->distance = 1.0f;
}

// The looking direction, as the rotations mode derives it.
static vec3 _FreeCamera_Direction(const CityCamera& v) {
    return Camera_RotationDirection(vec3{v.pitch, v.yaw, 0.0f});
}

CityCamera FreeCamera_Values(const FreeCamera* camera) {
    CityCamera v = camera->view;
    const vec3 d = _FreeCamera_Direction(v);
    // The target is put back at the same distance along the view's direction, so moving or turning
    // carries it with the camera.
    v.tx = v.x + d.x * camera->distance;
    v.ty = v.y + d.y * camera->distance;
    v.tz = v.z + d.z * camera->distance;
    return v;
}

bool FreeCamera_Fly(FreeCamera* camera, int key) {
    CityCamera& v = camera->view;
    const vec3 d = _FreeCamera_Direction(v);
    // Along the ground: forward without its height, and right of it.
    float fx = d.x, fz = d.z;
    const float flat = sqrtf(fx * fx + fz * fz);
    // Looking straight up or down leaves no ground direction: flat is 0, fx and fz stay 0, and "a"
    // and "d" do not move.
    if (flat > 0.0f) {
        fx /= flat;
        fz /= flat;
    }
    float move[3] = {0, 0, 0};
    switch (key) {
        case 'w': move[0] = d.x, move[1] = d.y, move[2] = d.z; break;
        case 's': move[0] = -d.x, move[1] = -d.y, move[2] = -d.z; break;
        // "a" and "d" move at right angles to the flattened forward, in opposite directions, and
        // never change the height.
        case 'a': move[0] = fz, move[2] = -fx; break;
        case 'd': move[0] = -fz, move[2] = fx; break;
        case 'r': move[1] = 1; break;
        case 'v': move[1] = -1; break;
        default: return false;
    }
    // Each key moves kStep world units; "w" and "s" follow the full view, height included.
    v.x += move[0] * kStep;
    v.y += move[1] * kStep;
    v.z += move[2] * kStep;
    return true;
}

void FreeCamera_Look(FreeCamera* camera, vec2 cursor, bool held) {
    // A turn needs the button held at this update and the previous one, so the first frame of a
    // drag only records the cursor and the view does not jump. 40 pixels to the right lower yaw by
    // 10 degrees.
    if (held && camera->dragging) {
        camera->view.yaw -= (cursor.x - camera->cursor.x) * kTurn;
        camera->view.pitch += (cursor.y - camera->cursor.y) * kTurn;
        // Pitch stays within 89 degrees either way.
        camera->view.pitch = std::max(-89.0f, std::min(89.0f, camera->view.pitch));
    }
    camera->dragging = held;
    camera->cursor = cursor;
}

// The city's camera source while a free camera flies: the started
// workbench's, set only while it flies.
static const FreeCamera* source_ = nullptr;

static CityCamera _FreeCamera_Source() {
    return FreeCamera_Values(source_);
}

static bool _FreeCamera_InTheCity() {
    return Rocket_Int(scene) == DemoSceneCity;
}

void FreeCamera_Stop(Workbench* wb) {
    if (!wb->camera.flying) return;
    wb->camera.flying = false;
    // The source is cleared only when it is this workbench's camera.
    if (source_ == &wb->camera) {
        City_SetCameraSource(nullptr);
        source_ = nullptr;
    }
    Workbench_Note(wb, "the score's camera", kStatusDoneColor);
}

void FreeCamera_Toggle(Workbench* wb, const WorkbenchKey&) {
    if (wb->camera.flying) {
        FreeCamera_Stop(wb);
        return;
    }
    if (!wb->paused || !_FreeCamera_InTheCity()) {
        Workbench_Refuse(wb, "free camera: pause in the city scene first");
        return;
    }
    FreeCamera_FromScore(&wb->camera, Workbench_Row());
    wb->camera.flying = true;
    // Not dragging yet, so a button already held at the start does not turn the view on the first
    // update.
    wb->camera.dragging = false;
    source_ = &wb->camera;
    City_SetCameraSource(_FreeCamera_Source);
    Workbench_Note(wb, "free camera: w a s d, r v up and down, drag to look; c keys it, f leaves",
                   kStatusDoneColor);
}

void FreeCamera_Move(Workbench* wb, const WorkbenchKey& k) {
    // Keys other than the flying ones do nothing here.
    FreeCamera_Fly(&wb->camera, k.key);
}

void FreeCamera_Update(Workbench* wb) {
    if (!wb->camera.flying) return;
    // Called each frame: playing on or leaving the city ends the flight and gives the city back
    // the score's camera.
    if (!wb->paused || !_FreeCamera_InTheCity()) {
        FreeCamera_Stop(wb);
        return;
    }
    const WiiController* pad = ruvo_GetController(0);
    // Controller 0's cursor and whether its A button is held drive the look.
    FreeCamera_Look(&wb->camera, pad->cursorPosition, WiiController_ButtonHeld(pad, ButtonA));
}
