// free_camera: a camera the demo-maker flies through the city while the show
// is paused, from the view in force: "w" "s" along the view, "a" "d"
// sideways along the ground, "r" "v" up and down, dragging with the left
// button turns it. The city draws from it (City_SetCameraSource) while it
// flies; "c" then keys the camera tracks with its values.
#pragma once

#include "demo_city.h"

#include "ruvo/ruvo-math.h"

struct Workbench;
struct WorkbenchKey;

struct FreeCamera {
    bool flying;
    CityCamera view; // the values the camera tracks would take for it
    float distance;  // the target's distance, for a camera that looks at a point
    vec2 cursor;     // where the drag stood at the last update
    bool dragging;
};

// The camera in force at a row, as a free camera would fly it: a camera that
// looks at a point gets the angles of its direction.
void FreeCamera_FromScore(FreeCamera* camera, int row);
// Its values as the camera tracks would give them, in the camera's mode: the
// target from the angles and the distance.
CityCamera FreeCamera_Values(const FreeCamera* camera);
// Moves it for a flying key ("w" "a" "s" "d" "r" "v"); false for others.
bool FreeCamera_Fly(FreeCamera* camera, int key);
// Turns it while the left button drags.
void FreeCamera_Look(FreeCamera* camera, vec2 cursor, bool held);

// The commands, and the update that ends the flight when the show plays on
// or leaves the city.
void FreeCamera_Toggle(Workbench* wb, const WorkbenchKey& key);
void FreeCamera_Move(Workbench* wb, const WorkbenchKey& key);
void FreeCamera_Update(Workbench* wb);
void FreeCamera_Stop(Workbench* wb);
