// choreography: the score's rules against the show's own geometry, for the
// tests and the workbench alike.
//
// Row by row (each check one function of a row, any row of the show): the
// city camera never inside a building, the ship never through one, the ship
// in view while the camera looks at it, the caption on the screen. Over a
// passage: the crosshairs of the targeting overlay on the ship (a share of
// the passage's rows within a reach).
//
// What is checked is what the show draws, taken from the show's own code,
// never restated: the buildings as the city lays them out (City_LayOut), the
// camera as the city aims it (City_AimCamera) projected with the matrices
// Camera_Apply gives GL (computed here, so that no drawing is needed: the
// tests hold them to GL's), the ship's box from the model's "ship" node as
// the racer is drawn, the caption as the font lays it out (Font_LayOut, only
// the characters typed so far). Every value is read from the tracks as they
// stand, edited keys included, at the row asked, never at the sync row; the
// checks draw nothing and leave the show's state (its generator, its camera,
// the sync row) as it was.
//
// Units: world units for the city, the logical screen (640 x 480, y up) for
// everything on the screen, degrees.
//
// Needs the show started (Demo::Init): the ship's model, the caption's font
// and the camera's near and far planes come from it. Before that the ship
// and caption checks hold everywhere.
//
// Records: results are values, their text in a fixed buffer. The module
// keeps, for the process, the last city it laid out (laid out again only
// when the "cube:" values it is made from change from one call to the next,
// so the rows of a phrase share one) and the ship's box.
#pragma once

#include "ruvo/ruvo-types.h"

// ---- row by row

enum ChoreographyCheck {
    ChoreographyCameraInBuilding,    // the camera's eye inside a building (the near plane too)
    ChoreographyShipThroughBuilding, // the ship's box cutting a building's
    ChoreographyShipOutOfView,       // the camera looks at a target (mode 0), the ship is off it
    ChoreographyCaptionOffScreen,    // a character of the caption past an edge of the screen
    kChoreographyRowChecks
};

// One check at one row: whether it fails there and, when it does, what it
// hit in a line the status line can show, such as "camera inside building
// 399 at (-20.9, 34.2)" (its index in the city's layout, its centre on the
// ground, x and z) or "caption 4 leaves the screen on the right (x to 660)";
// "" when it holds. The camera and ship checks hold on rows the city is not
// drawn, the ship checks on rows the ship is not (a scale of 0).
struct ChoreographyResult {
    bool fails;
    char what[128];
};

ChoreographyResult Choreography_CameraInBuilding(double row);
ChoreographyResult Choreography_ShipThroughBuilding(double row);
ChoreographyResult Choreography_ShipOutOfView(double row);
ChoreographyResult Choreography_CaptionOffScreen(double row);
// The check named by `check`; one that is not a check holds.
ChoreographyResult Choreography_Check(ChoreographyCheck check, double row);
// What a check looks for, in a few words: "camera inside a building".
const char* Choreography_CheckName(ChoreographyCheck check);

// ---- over a passage

// While the targeting overlay rides on the city, target 1 is a crosshair on
// the ship: on at least kCrosshairsShare of the rows of the passage its
// lines cross within kCrosshairsReach pixels of the ship's position.
enum { kCrosshairsFirstRow = 680, kCrosshairsLastRow = 791 };
const double kCrosshairsReach = 20.0; // logical pixels
const double kCrosshairsShare = 0.8;

struct CrosshairsFigure {
    int rows;   // whole rows of the passage drawing the city under the overlay
    int onShip; // of those, the rows with target 1 within reach of the ship
    int blips;  // of those, the rows where target 1 is a blip, not a crosshair
    int behind; // of those, the rows with the ship behind the camera
    bool holds; // rows > 0 and onShip at least kCrosshairsShare of them
    // Targets 2 and 3 from the ship on the first and the last of the rows
    // (logical pixels): the pursuit closes in when the last is the nearer.
    double firstDistance[2], lastDistance[2];
    // "crosshairs on the ship in 104 of 112 rows (93%, needs 80%)"
    char what[128];
};
CrosshairsFigure Choreography_Crosshairs();

// ---- the camera's projection

// The city camera at a row as the city gives it to GL: the projection and
// view matrices Camera_Apply loads (column-major), and clip, the clip
// coordinates of a point of the city's frame (projection x view x the city's
// turn about Y). near is the camera's near plane.
struct ChoreographyView {
    float projection[16], view[16]; // as GL holds them
    double clip[16];
    double near;
};
ChoreographyView Choreography_ViewAtRow(double row);
// A point of the city's frame on the logical screen as the view draws it
// (y up, the screen from (0, 0) to (640, 480)); false, leaving *x and *y,
// when it is not in front of the near plane.
bool Choreography_OnScreen(const ChoreographyView& view, vec3 point, double* x, double* y);
