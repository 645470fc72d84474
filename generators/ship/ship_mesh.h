// The racing ship as a polygon mesh: hull with a long nose, canopy, two
// pods with air intakes at the front and engine nozzles at the back, wings
// between hull and pods, winglets outboard, a tail fin on each pod and the
// centre engine. Built from lofted cross-sections in the ship space of
// ship_layout.h; every face is a triangle or a quad, wound
// counter-clockwise seen from outside.
//
// Normals are per face corner, averaged over the neighbouring faces of the
// same part that meet at less than kShipSmoothAngle (so curved skins look
// smooth and edges stay crisp). Texture coordinates are per face corner,
// from the atlas region of the face's part and facing.
#pragma once

#include "ruvo/ruvo-types.h"
#include "ship_layout.h"

#include <vector>

enum ShipPart {
    ShipPart_Hull,
    ShipPart_Canopy,
    ShipPart_Pod,
    ShipPart_Wing,
    ShipPart_Fin,
    ShipPart_Intake, // intake lips and the glowing intake faces
    ShipPart_Nozzle, // glowing nozzle insides
    ShipPart_Metal,  // nozzle shells, intake ducts, rear plates
};

constexpr float kShipSmoothAngle = 40.0f; // degrees

struct ShipFace {
    ShipPart part;
    ShipRegion region;
    int first; // first corner in ShipMesh::corners
    int count; // 3 or 4
};

struct ShipMesh {
    std::vector<vec3> positions; // shared by the faces of one part
    std::vector<int> corners;    // position index of every face corner
    std::vector<ShipFace> faces;
    std::vector<vec3> normals; // one per corner, unit length
    std::vector<vec2> uvs;     // one per corner; v = 0 on the atlas's bottom row
};

ShipMesh ShipMesh_Build();

// Triangles the faces make (a quad counts two).
int ShipMesh_TriangleCount(const ShipMesh& mesh);

// Corners whose texture coordinate falls outside the atlas region of their
// face: a part that has outgrown its region in ship_layout.h. Zero
// for a good mesh; the first offender is described in *where.
int ShipMesh_CornersOutsideRegions(const ShipMesh& mesh, vec3* where, ShipRegion* region);

// Axis-aligned bounds of all positions.
void ShipMesh_Bounds(const ShipMesh& mesh, vec3* min, vec3* max);
