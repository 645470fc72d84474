// The racing ship's proportions and its texture atlas, shared by the two
// generators that must agree on them: shipgen gives every face corner a
// texture coordinate from this layout, liverygen paints the atlas through it.
//
// Ship space: y up, nose towards -z, the pilot's right towards +x. The ship
// is designed 800 units long, from the nose tip at z = -430 to the end of the
// engine nozzles at z = +370, and written to assets/wipeout.fbx scaled by
// kShipFileScale (the file declares one unit = one metre, so a reader's unit
// conversion leaves them alone).
//
// The atlas is split into regions. Each region shows one group of parts
// (hull, pods, wings, fins, canopy, intakes, nozzles, engine metal) seen
// from one side, as a parallel projection onto two of the ship's axes:
// a runs left to right across the region, b top to bottom, each between the
// two values listed for the region. A face takes the region of its part
// group and of the side it faces, so the painter can draw in ship space:
// a stripe at |x| < 10 on the hull top lands on the hull top, a number drawn
// upright in a side region reads upright from that side.
//
// Texture coordinates are FBX's and GL's: (0, 0) at the picture's bottom
// left corner, v growing upwards. The painter works in pixels from the top
// left corner (ShipLayout_Pixel), as a picture is stored.
#pragma once

// The file holds the design at 0.7 of its size, 560 units long: the show draws the
// wireframe at scale 0.1 about 41 units in front of the eye while it spins,
// and at full size the nose would pass through the camera.
constexpr float kShipFileScale = 0.7f;

// Ship proportions.
constexpr float kShipNoseZ = -430.0f;    // tip of the nose
constexpr float kShipTailZ = 330.0f;     // rear plate of the hull and of the pods
constexpr float kShipEngineZ = 370.0f;   // open ends of the engine nozzles
constexpr float kHullWaist = 6.0f;       // height of the hull's widest line
constexpr float kCanopyFrontZ = -255.0f; // canopy glass from here ...
constexpr float kCanopyRearZ = -55.0f;   // ... to here
constexpr float kPodX = 132.0f;          // pod centre lines at x = +-kPodX
constexpr float kPodY = -8.0f;
constexpr float kPodHalfWidth = 34.0f;
constexpr float kPodHalfHeight = 26.0f;
constexpr float kPodRounding = 0.4f;      // superellipse exponent of the pods' rounded-box section
constexpr float kPodFrontZ = -262.0f;     // intake lips
constexpr float kPodNozzleRadius = 22.0f; // pod engine nozzles, at the pod centres
constexpr float kEngineY = 4.0f;          // the centre engine nozzle, at x = 0
constexpr float kEngineRadius = 26.0f;
constexpr float kFinRootZ0 = 175.0f, kFinRootZ1 = 322.0f; // fins stand on the pods
constexpr float kFinTipZ0 = 282.0f, kFinTipZ1 = 352.0f;
constexpr float kFinTipY = 118.0f;

enum ShipRegion {
    ShipRegion_HullTop,
    ShipRegion_HullBottom,
    ShipRegion_HullLeft,  // hull faces turned towards -x
    ShipRegion_HullRight, // hull faces turned towards +x
    ShipRegion_PodTop,
    ShipRegion_PodBottom,
    ShipRegion_PodSide, // both sides of both pods
    ShipRegion_WingTop, // both wings, mirrored
    ShipRegion_WingBottom,
    ShipRegion_FinLeft,  // fin faces turned towards -x
    ShipRegion_FinRight, // fin faces turned towards +x
    ShipRegion_CanopyTop,
    ShipRegion_CanopySide,
    ShipRegion_Intake, // the air intakes at the pod fronts, both alike
    ShipRegion_Nozzle, // the glowing inside of every engine nozzle
    ShipRegion_Metal,  // nozzle shells and intake ducts
    ShipRegion_Count
};

// What the two axes of a region measure in ship space.
enum ShipAxis {
    ShipAxis_X,
    ShipAxis_Y,
    ShipAxis_Z,
    ShipAxis_AbsX,       // |x|: both wings alike
    ShipAxis_PodOutward, // |x| - kPodX: distance outwards from a pod's centre line
    ShipAxis_IntakeU,    // (|x| - kPodX) / kPodHalfWidth
    ShipAxis_IntakeV,    // (y - kPodY) / kPodHalfHeight
    ShipAxis_NozzleU,    // outward offset from the nearest nozzle centre / its radius
    ShipAxis_NozzleV,    // height offset from the nearest nozzle centre / its radius
};

struct ShipRegionLayout {
    const char* name;
    int x, y, w, h; // pixel rectangle in the atlas, from its top-left corner
    ShipAxis aAxis; // across, left to right
    float a0, a1;   // values at the left and right edges
    ShipAxis bAxis; // down, top to bottom
    float b0, b1;   // values at the top and bottom edges
};

constexpr int kShipAtlasSize = 512;

// Left and right regions run in opposite directions so that what is painted
// upright in them reads from left to right seen from outside the ship.
constexpr ShipRegionLayout kShipRegions[ShipRegion_Count] = {
    {"hull top", 0, 0, 392, 68, ShipAxis_Z, -436, 348, ShipAxis_X, 68, -68},
    {"hull bottom", 0, 68, 392, 68, ShipAxis_Z, -436, 348, ShipAxis_X, -68, 68},
    {"hull left", 0, 136, 392, 48, ShipAxis_Z, -436, 348, ShipAxis_Y, 52, -44},
    {"hull right", 0, 184, 392, 48, ShipAxis_Z, 348, -436, ShipAxis_Y, 52, -44},
    {"pod top", 0, 232, 320, 44, ShipAxis_Z, -272, 368, ShipAxis_PodOutward, 44, -44},
    {"pod bottom", 0, 276, 320, 44, ShipAxis_Z, -272, 368, ShipAxis_PodOutward, -44, 44},
    {"pod side", 0, 320, 320, 44, ShipAxis_Z, -272, 368, ShipAxis_Y, 36, -52},
    {"wing top", 0, 364, 160, 92, ShipAxis_Z, -360, 335, ShipAxis_AbsX, 262, 10},
    {"wing bottom", 164, 364, 160, 92, ShipAxis_Z, -360, 335, ShipAxis_AbsX, 10, 262},
    {"fin left", 0, 458, 110, 54, ShipAxis_Z, 150, 370, ShipAxis_Y, 130, 10},
    {"fin right", 114, 458, 110, 54, ShipAxis_Z, 370, 150, ShipAxis_Y, 130, 10},
    {"canopy top", 228, 458, 116, 32, ShipAxis_Z, -270, -40, ShipAxis_X, 36, -36},
    {"canopy side", 228, 490, 116, 22, ShipAxis_Z, -270, -40, ShipAxis_Y, 76, 20},
    {"intake", 324, 236, 64, 64, ShipAxis_IntakeU, -1.15f, 1.15f, ShipAxis_IntakeV, 1.15f, -1.15f},
    {"nozzle", 324, 300, 64, 64, ShipAxis_NozzleU, -1.1f, 1.1f, ShipAxis_NozzleV, 1.1f, -1.1f},
    {"metal", 396, 0, 116, 64, ShipAxis_Z, -280, 380, ShipAxis_Y, 60, -60},
};

inline float ShipLayout_Abs(float v) {
    return v < 0 ? -v : v;
}

// The value of one axis at a point of ship space.
inline float ShipLayout_Axis(ShipAxis axis, float x, float y, float z) {
    bool pod = ShipLayout_Abs(x) > 0.5f * kPodX; // nozzles: pod or centre engine
    switch (axis) {
        case ShipAxis_X: return x;
        case ShipAxis_Y: return y;
        case ShipAxis_Z: return z;
        case ShipAxis_AbsX: return ShipLayout_Abs(x);
        case ShipAxis_PodOutward: return ShipLayout_Abs(x) - kPodX;
        case ShipAxis_IntakeU: return (ShipLayout_Abs(x) - kPodX) / kPodHalfWidth;
        case ShipAxis_IntakeV: return (y - kPodY) / kPodHalfHeight;
        case ShipAxis_NozzleU:
            return pod ? (ShipLayout_Abs(x) - kPodX) / kPodNozzleRadius : x / kEngineRadius;
        case ShipAxis_NozzleV:
            return pod ? (y - kPodY) / kPodNozzleRadius : (y - kEngineY) / kEngineRadius;
    }
    return 0;
}

// The pixel of the picture (from its top left corner) where a point of ship
// space is painted in the given region.
inline void ShipLayout_Pixel(ShipRegion region, float x, float y, float z, float* px, float* py) {
    const ShipRegionLayout& r = kShipRegions[region];
    float a = ShipLayout_Axis(r.aAxis, x, y, z);
    float b = ShipLayout_Axis(r.bAxis, x, y, z);
    *px = r.x + (a - r.a0) / (r.a1 - r.a0) * r.w;
    *py = r.y + (b - r.b0) / (r.b1 - r.b0) * r.h;
}

// Texture coordinate (u, v; v = 0 on the picture's bottom row) of a point of
// ship space painted in the given region.
inline void ShipLayout_UV(ShipRegion region, float x, float y, float z, float* u, float* v) {
    float px, py;
    ShipLayout_Pixel(region, x, y, z, &px, &py);
    *u = px / kShipAtlasSize;
    *v = 1.0f - py / kShipAtlasSize;
}

// The axis values (a, b) a region shows at a point of the picture (pixel
// units from the atlas's top-left corner; pixel centres at +0.5).
inline void ShipLayout_Unproject(ShipRegion region, float px, float py, float* a, float* b) {
    const ShipRegionLayout& r = kShipRegions[region];
    *a = r.a0 + (px - r.x) / r.w * (r.a1 - r.a0);
    *b = r.b0 + (py - r.y) / r.h * (r.b1 - r.b0);
}
