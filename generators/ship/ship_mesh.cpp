// Builds the racing ship; see ship_mesh.h.
#include "ship_mesh.h"

#include <cmath>

namespace {

// Single-precision pi, used to turn angles into radians in the ring builders and in _Ship_Finish.
const float kPi = 3.14159265358979f;

vec3 V(float x, float y, float z) {
    return vec3{x, y, z};
}
vec3 Add(vec3 a, vec3 b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z);
}
vec3 Sub(vec3 a, vec3 b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z);
}
vec3 Scale(vec3 a, float s) {
    return V(a.x * s, a.y * s, a.z * s);
}
float Dot(vec3 a, vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(vec3 a) {
    return std::sqrt(Dot(a, a));
}
vec3 Normalize(vec3 a) {
    // A zero-length input gives the zero vector instead of dividing by zero. _Ship_Finish checks
    // for that result and falls back to the face normal.
    float l = Length(a);
    return l > 0 ? Scale(a, 1 / l) : V(0, 0, 0);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Vertices are only ever appended, so these indices stay valid while the mesh grows.
typedef std::vector<int> Ring; // position indices

// Newell's normal: area-weighted (its length is twice the polygon's area).
vec3 _Ship_PolygonNormal(const ShipMesh& mesh, const int* idx, int count) {
    // Example: the triangle (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1). It turns counter-clockwise
    // seen from +z, and the length 1 is twice its area of 0.5.
    vec3 n = V(0, 0, 0);
    for (int i = 0; i < count; i++) {
        vec3 a = mesh.positions[idx[i]], b = mesh.positions[idx[(i + 1) % count]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

vec3 _Ship_Centroid(const ShipMesh& mesh, const Ring& ring) {
    vec3 c = V(0, 0, 0);
    for (int i : ring) c = Add(c, mesh.positions[i]);
    // An empty ring returns the origin rather than dividing by zero.
    return ring.empty() ? c : Scale(c, 1.0f / ring.size());
}

// Returns the new vertex's index. Each call adds a vertex, so parts built separately never share
// positions, even where they touch.
int _Ship_Point(ShipMesh* mesh, vec3 p) {
    mesh->positions.push_back(p);
    return static_cast<int>(mesh->positions.size()) - 1;
}

Ring _Ship_Ring(ShipMesh* mesh, const std::vector<vec3>& points) {
    Ring ring;
    for (vec3 p : points) ring.push_back(_Ship_Point(mesh, p));
    return ring;
}

// Adds a triangle or quad, turned so that its normal agrees with the hint.
void _Ship_Face(ShipMesh* mesh, ShipPart part, std::vector<int> idx, vec3 outward) {
    // If the Newell normal points against the hint, the corner order is reversed, which flips the
    // winding. A hint at right angles to the face (dot 0) keeps the given order.
    if (Dot(_Ship_PolygonNormal(*mesh, idx.data(), static_cast<int>(idx.size())), outward) < 0)
        std::vector<int>(idx.rbegin(), idx.rend()).swap(idx);
    // The region set here is overwritten by _Ship_Finish from the face normal. first is the offset
    // of the face's corners in mesh->corners.
    ShipFace face{part, ShipRegion_Metal, static_cast<int>(mesh->corners.size()),
                  static_cast<int>(idx.size())};
    mesh->corners.insert(mesh->corners.end(), idx.begin(), idx.end());
    mesh->faces.push_back(face);
}

// Quads between two rings of equal size; closed rings wrap around. The faces
// look away from the rings' centre line (towards it when inward is set).
void _Ship_Bridge(ShipMesh* mesh, ShipPart part, const Ring& r0, const Ring& r1, bool closed,
                  bool inward = false) {
    // The midpoint of the two ring centroids serves as the centre line. Each quad's hint is its
    // own centre minus this point, which points radially for round rings.
    vec3 axis = Scale(Add(_Ship_Centroid(*mesh, r0), _Ship_Centroid(*mesh, r1)), 0.5f);
    // Open rings get n - 1 quads, with no wrap from the last point back to the first.
    size_t n = r0.size(), segments = closed ? n : n - 1;
    for (size_t j = 0; j < segments; j++) {
        size_t k = (j + 1) % n;
        // The order r0[j], r0[k], r1[k], r1[j] walks the quad's edge; _Ship_Face then decides
        // which way it turns.
        std::vector<int> quad{r0[j], r0[k], r1[k], r1[j]};
        vec3 centre = Scale(Add(Add(mesh->positions[r0[j]], mesh->positions[r0[k]]),
                                Add(mesh->positions[r1[k]], mesh->positions[r1[j]])),
                            0.25f);
        vec3 out = Sub(centre, axis);
        _Ship_Face(mesh, part, quad, inward ? Scale(out, -1) : out);
    }
}

void _Ship_Loft(ShipMesh* mesh, ShipPart part, const std::vector<Ring>& rings, bool closed,
                bool inward = false) {
    // Fewer than two rings adds nothing. Each consecutive pair is bridged with the same closed and
    // inward settings.
    for (size_t i = 0; i + 1 < rings.size(); i++)
        _Ship_Bridge(mesh, part, rings[i], rings[i + 1], closed, inward);
}

// Triangle fan from a new apex point to a ring; the faces look along outward.
void _Ship_Fan(ShipMesh* mesh, ShipPart part, const Ring& ring, vec3 apex, vec3 outward,
               bool closed = true) {
    // The apex is always a new vertex, even if another one already sits at the same place.
    int a = _Ship_Point(mesh, apex);
    size_t n = ring.size(), segments = closed ? n : n - 1;
    // Every triangle gets the same hint, which suits flat caps such as the rear plates, where
    // outward is the plate's direction.
    for (size_t j = 0; j < segments; j++)
        _Ship_Face(mesh, part, {a, ring[j], ring[(j + 1) % n]}, outward);
}

// A fan whose faces look away from the ring (a pointed end).
void _Ship_Cone(ShipMesh* mesh, ShipPart part, const Ring& ring, vec3 apex, bool closed = true) {
    int a = _Ship_Point(mesh, apex);
    // The hint for each triangle runs from the ring's centroid to the triangle's centroid, so the
    // fan turns outward like a convex point.
    vec3 c = _Ship_Centroid(*mesh, ring);
    size_t n = ring.size(), segments = closed ? n : n - 1;
    for (size_t j = 0; j < segments; j++) {
        vec3 mid = Scale(
            Add(Add(mesh->positions[ring[j]], mesh->positions[ring[(j + 1) % n]]), apex), 1.0f / 3);
        _Ship_Face(mesh, part, {a, ring[j], ring[(j + 1) % n]}, Sub(mid, c));
    }
}

// --- Hull -----------------------------------------------------------------

// Cross-section of the hull, counter-clockwise from the right waist; x in
// half-widths, y above the waist in top heights, below it in keel depths.
const float kHullProfile[][2] = {
    {1.0f, 0.0f},     {0.97f, 0.42f},  {0.78f, 0.78f},  {0.42f, 0.96f},  {0.0f, 1.0f},
    {-0.42f, 0.96f},  {-0.78f, 0.78f}, {-0.97f, 0.42f}, {-1.0f, 0.0f},   {-0.92f, -0.5f},
    {-0.62f, -0.88f}, {-0.22f, -1.0f}, {0.22f, -1.0f},  {0.62f, -0.88f}, {0.92f, -0.5f},
};
// There are 15 profile points, so every hull ring has 15 vertices and each pair of stations gets
// 15 quads.
const int kHullProfileCount = sizeof kHullProfile / sizeof kHullProfile[0];

struct HullStation {
    float z, halfWidth, waist, top, keel; // top and keel measured from the waist
};

// 14 stations in rising z, from near the nose to the tail plate. They must stay sorted, because
// _Ship_HullAt searches them in order.
const HullStation kHullStations[] = {
    {-415, 7, -6, 4, 3},    {-392, 15, -5, 8, 6},        {-355, 25, -3, 14, 11},
    {-305, 35, -1, 20, 16}, {-250, 44, 1, 25, 20},       {-190, 52, 3, 29, 24},
    {-125, 58, 5, 32, 28},  {-60, 61, 6, 34, 31},        {10, 62, kHullWaist, 34, 34},
    {80, 61, 6, 33, 34},    {150, 58, 6, 31, 33},        {220, 54, 6, 28, 31},
    {285, 50, 6, 25, 29},   {kShipTailZ, 47, 6, 23, 27},
};
const int kHullStationCount = sizeof kHullStations / sizeof kHullStations[0];

// Clamps before the first station and after the last; in between, every field is interpolated
// linearly. Example: z = -160 lies between -190 and -125, so t = 30/65 ≈ 0.46 and the half width
// is 52 + 6·0.46 ≈ 54.8.
HullStation _Ship_HullAt(float z) {
    if (z <= kHullStations[0].z) return kHullStations[0];
    for (int i = 0; i + 1 < kHullStationCount; i++) {
        const HullStation &a = kHullStations[i], &b = kHullStations[i + 1];
        if (z <= b.z) {
            float t = (z - a.z) / (b.z - a.z);
            return HullStation{z, Lerp(a.halfWidth, b.halfWidth, t), Lerp(a.waist, b.waist, t),
                               Lerp(a.top, b.top, t), Lerp(a.keel, b.keel, t)};
        }
    }
    return kHullStations[kHullStationCount - 1];
}

vec3 _Ship_HullPoint(const HullStation& s, float px, float py) {
    // Example: station z = 10 with profile point (0.42, 0.96) gives x = 26.04 and y = 6 + 0.96·34
    // = 38.64.
    return V(px * s.halfWidth, s.waist + (py > 0 ? py * s.top : py * s.keel), s.z);
}

// Height of the hull's upper surface at (x, z).
float _Ship_HullTopY(float x, float z) {
    HullStation s = _Ship_HullAt(z);
    // px is the unsigned fraction of the half width. Profile points 0 to 4 form the upper right
    // quarter, which is searched from the waist inwards.
    float px = std::fabs(x) / s.halfWidth;
    for (int i = 0; i < 4; i++) { // upper right quarter, from the waist to the spine
        float x0 = kHullProfile[i][0], x1 = kHullProfile[i + 1][0];
        // Profile x falls from 1 to 0 over these points, so the first segment whose inner end lies
        // at or inside px contains it. Example: px = 0.9 fails at 0.97, then matches 0.97 to 0.78
        // with t ≈ 0.37, giving y ≈ waist + 0.55·top.
        if (px >= x1) {
            float t = (px - x0) / (x1 - x0);
            return s.waist + Lerp(kHullProfile[i][1], kHullProfile[i + 1][1], t) * s.top;
        }
    }
    return s.waist;
}

void _Ship_BuildHull(ShipMesh* mesh) {
    std::vector<Ring> rings;
    // One closed ring per station, all in the same profile order, so the vertices of neighbouring
    // rings line up for lofting.
    for (const HullStation& s : kHullStations) {
        std::vector<vec3> points;
        for (const auto& p : kHullProfile) points.push_back(_Ship_HullPoint(s, p[0], p[1]));
        rings.push_back(_Ship_Ring(mesh, points));
    }
    _Ship_Loft(mesh, ShipPart_Hull, rings, true);
    // The nose point lies on the centre line at height -6, the first station's waist.
    _Ship_Cone(mesh, ShipPart_Hull, rings.front(), V(0, -6, kShipNoseZ));
    const HullStation& tail = kHullStations[kHullStationCount - 1];
    // The rear plate reuses the hull's last ring but is tagged Metal. Its normals are therefore
    // not smoothed into the hull's, and it maps into the metal region.
    _Ship_Fan(mesh, ShipPart_Metal, rings.back(), V(0, tail.waist, tail.z), V(0, 0, 1));
}

// --- Canopy ---------------------------------------------------------------

void _Ship_BuildCanopy(ShipMesh* mesh) {
    struct Station {
        float z, halfWidth, height;
    };
    const Station stations[] = {{-240, 9, 5},   {-214, 16, 12}, {-185, 21, 18}, {-150, 24, 22},
                                {-115, 24, 22}, {-86, 21, 17},  {-66, 15, 10},  {-54, 8, 4}};
    // Each ring has arc + 1 = 9 points, running from +halfWidth over the top to -halfWidth. The
    // rings are left open, because the canopy sits on the hull.
    const int arc = 8; // segments over the top
    std::vector<Ring> rings;
    for (const Station& s : stations) {
        std::vector<vec3> points;
        for (int j = 0; j <= arc; j++) {
            float t = kPi * j / arc, x = s.halfWidth * std::cos(t);
            // sin(pi) can come out slightly negative in float, and pow of a negative base to 0.7
            // gives NaN; fmax clamps that. Lift is zero at both ends, so the canopy's edges follow
            // the hull.
            float lift = s.height * std::pow(std::fmax(0.0f, std::sin(t)), 0.7f);
            // The canopy sits 1.5 below the hull's top surface, so its edge sinks into the hull
            // instead of leaving a gap.
            points.push_back(V(x, _Ship_HullTopY(x, s.z) - 1.5f + lift, s.z));
        }
        rings.push_back(_Ship_Ring(mesh, points));
    }
    // An open loft: no quad closes the arc underneath.
    _Ship_Loft(mesh, ShipPart_Canopy, rings, false);
    // The front end is closed by an open cone to an apex 1 below the hull top at kCanopyFrontZ;
    // the rear end is closed the same way at kCanopyRearZ.
    _Ship_Cone(mesh, ShipPart_Canopy, rings.front(),
               V(0, _Ship_HullTopY(0, kCanopyFrontZ) - 1, kCanopyFrontZ), false);
    _Ship_Cone(mesh, ShipPart_Canopy, rings.back(),
               V(0, _Ship_HullTopY(0, kCanopyRearZ) - 1, kCanopyRearZ), false);
}

// --- Pods, intakes and nozzles ----------------------------------------------

const int kPodSegments = 12;

// A rounded-box ring around (cx, cy) at z; rake pushes the lower half back.
std::vector<vec3> _Ship_PodRing(float cx, float cy, float z, float hw, float hh, float rake) {
    std::vector<vec3> points;
    for (int k = 0; k < kPodSegments; k++) {
        // The half-step offset puts the 12 points at 15°, 45° and so on up to 345°, symmetric
        // about both axes.
        float t = 2 * kPi * (k + 0.5f) / kPodSegments;
        float c = std::cos(t), s = std::sin(t);
        // Raising |cos| and |sin| to 0.4 while keeping their sign pushes the points out towards
        // the box's corners. Example, k = 0: t = 15° gives px ≈ 0.986 and py ≈ 0.583.
        float px = std::copysign(std::pow(std::fabs(c), kPodRounding), c);
        float py = std::copysign(std::pow(std::fabs(s), kPodRounding), s);
        // The z shift is 0 where py = 1 (the top) and the full rake where py = -1 (the bottom).
        points.push_back(V(cx + hw * px, cy + hh * py, z + rake * (0.5f - 0.5f * py)));
    }
    return points;
}

std::vector<vec3> _Ship_Circle(float cx, float cy, float z, float r, int segments) {
    std::vector<vec3> points;
    for (int k = 0; k < segments; k++) {
        float t = 2 * kPi * (k + 0.5f) / segments;
        points.push_back(V(cx + r * std::cos(t), cy + r * std::sin(t), z));
    }
    return points;
}

// An engine nozzle at the back of a rear plate at z = kShipTailZ: a bell
// that flares to its lip at kShipEngineZ and a glowing face deep inside.
void _Ship_BuildNozzle(ShipMesh* mesh, float cx, float cy, float radius, int segments) {
    // z1 lies 55 % of the way from the plate at 330 to the lip at 370, which is 352.
    float z0 = kShipTailZ, z2 = kShipEngineZ, z1 = Lerp(z0, z2, 0.55f);
    // The nozzle uses five rings: the base, a waist, the lip rim, an inner rim in the lip's plane,
    // and a deep ring 12 units inside.
    Ring base = _Ship_Ring(mesh, _Ship_Circle(cx, cy, z0, radius, segments));
    Ring waist = _Ship_Ring(mesh, _Ship_Circle(cx, cy, z1, radius * 0.95f, segments));
    Ring lip = _Ship_Ring(mesh, _Ship_Circle(cx, cy, z2, radius * 1.07f, segments));
    Ring inner = _Ship_Ring(mesh, _Ship_Circle(cx, cy, z2, radius * 0.85f, segments));
    float zDeep = z2 - 12;
    Ring deep = _Ship_Ring(mesh, _Ship_Circle(cx, cy, zDeep, radius * 0.76f, segments));
    // The outer bell. The bridge from lip to inner rim then forms the rim between them.
    _Ship_Loft(mesh, ShipPart_Metal, {base, waist, lip}, true);
    _Ship_Bridge(mesh, ShipPart_Metal, lip, inner, true);
    // inward makes these faces look towards the centre line, so the glowing walls face the inside
    // of the bell.
    _Ship_Bridge(mesh, ShipPart_Nozzle, inner, deep, true, true); // glowing walls
    // The deep cap faces +z, out of the nozzle's open end.
    _Ship_Fan(mesh, ShipPart_Nozzle, deep, V(cx, cy, zDeep), V(0, 0, 1));
}

void _Ship_BuildPod(ShipMesh* mesh, float side) {
    struct Station {
        float z, width, height; // scale of the pod's half width and height
    };
    const Station stations[] = {
        {kPodFrontZ, 0.8f, 0.76f}, {-238, 0.93f, 0.9f}, {-195, 1.0f, 1.0f},
        {-110, 1.0f, 1.0f},        {-10, 1.0f, 1.0f},   {90, 0.99f, 0.99f},
        {190, 0.96f, 0.95f},       {270, 0.9f, 0.9f},   {kShipTailZ, 0.82f, 0.82f}};
    const float rake = 16; // the intake's lower lip sits further back
    float cx = side * kPodX;
    std::vector<Ring> rings;
    for (const Station& s : stations) {
        // Only the first station, the intake mouth, gets the rake.
        float r = (&s == &stations[0]) ? rake : 0;
        rings.push_back(_Ship_Ring(mesh, _Ship_PodRing(cx, kPodY, s.z, kPodHalfWidth * s.width,
                                                       kPodHalfHeight * s.height, r)));
    }
    _Ship_Loft(mesh, ShipPart_Pod, rings, true);

    // Intake: a lip around the mouth, a short duct, the glowing face inside.
    const Station& front = stations[0];
    // The lip ring sits 3 units behind the mouth, at about 0.74 and 0.7 of the front ring's size.
    // It keeps the same rake, so it follows the slanted mouth.
    Ring lip = _Ship_Ring(mesh, _Ship_PodRing(cx, kPodY, kPodFrontZ + 3,
                                              kPodHalfWidth * front.width * 0.74f,
                                              kPodHalfHeight * front.height * 0.7f, rake));
    float ductZ = kPodFrontZ + 34;
    Ring duct = _Ship_Ring(
        mesh, _Ship_PodRing(cx, kPodY, ductZ, kPodHalfWidth * 0.6f, kPodHalfHeight * 0.55f, 0));
    // The mouth ring to the lip forms the visible rim (Intake). The lip to the duct forms
    // inward-facing metal walls. The duct cap faces -z, forward out of the mouth.
    _Ship_Bridge(mesh, ShipPart_Intake, rings.front(), lip, true);
    _Ship_Bridge(mesh, ShipPart_Metal, lip, duct, true, true);
    _Ship_Fan(mesh, ShipPart_Intake, duct, V(cx, kPodY, ductZ), V(0, 0, -1));

    // The pod's rear plate is Metal, like the hull's. The nozzle's base ring starts at this same
    // z.
    _Ship_Fan(mesh, ShipPart_Metal, rings.back(), V(cx, kPodY, kShipTailZ), V(0, 0, 1));
    _Ship_BuildNozzle(mesh, cx, kPodY, kPodNozzleRadius, kPodSegments);
}

// --- Wings and fins -------------------------------------------------------

// A thin aerofoil section in the z-y plane at span position x.
std::vector<vec3> _Ship_WingSection(float x, float lead, float trail, float y, float thick) {
    // Six points go around the section: the leading edge, the upper surface at 25 % and 70 %
    // chord, the trailing edge, then the lower surface at 70 % and 25 %. The upper offsets are
    // larger than the lower ones, which cambers the section.
    float c = trail - lead;
    return {V(x, y, lead),
            V(x, y + 0.5f * thick, lead + 0.25f * c),
            V(x, y + 0.3f * thick, lead + 0.7f * c),
            V(x, y + 0.05f * thick, trail),
            V(x, y - 0.25f * thick, lead + 0.7f * c),
            V(x, y - 0.45f * thick, lead + 0.25f * c)};
}

struct WingStation {
    float x, lead, trail, y, thick;
};

void _Ship_BuildWing(ShipMesh* mesh, float side, const WingStation* stations, int count,
                     bool tipCap) {
    // Sections are placed at side·x, so side -1 mirrors the wing across x = 0. tipCap closes the
    // last section with a fan to a point 2 units further out, at 40 % chord.
    std::vector<Ring> rings;
    for (int i = 0; i < count; i++) {
        const WingStation& s = stations[i];
        rings.push_back(
            _Ship_Ring(mesh, _Ship_WingSection(side * s.x, s.lead, s.trail, s.y, s.thick)));
    }
    _Ship_Loft(mesh, ShipPart_Wing, rings, true);
    if (tipCap) {
        const WingStation& t = stations[count - 1];
        _Ship_Fan(mesh, ShipPart_Wing, rings.back(),
                  V(side * (t.x + 2), t.y, Lerp(t.lead, t.trail, 0.4f)), V(side, 0, 0));
    }
}

void _Ship_BuildWings(ShipMesh* mesh, float side) {
    // Between hull and pod; both ends are buried in them.
    const WingStation inner[] = {{30, -165, 300, -1, 20},
                                 {60, -140, 304, -2, 18},
                                 {85, -118, 307, -3, 16},
                                 {kPodX - 18, -96, 310, -4, 14}};
    // Outboard of the pod, swept back and dropping to the tip.
    const WingStation outer[] = {{kPodX + 26, 118, 300, -12, 12},
                                 {kPodX + 60, 170, 310, -17, 9},
                                 {kPodX + 92, 218, 318, -23, 7},
                                 {kPodX + 112, 250, 322, -27, 5}};
    // Canards either side of the nose.
    const WingStation canard[] = {
        {14, -352, -296, -8, 7}, {45, -338, -298, -9, 5}, {74, -320, -300, -11, 3}};
    // The inner wing gets no cap, since both its ends are buried in the hull and the pod. The
    // outer wing and the canard are capped at their tips.
    _Ship_BuildWing(mesh, side, inner, 4, false);
    _Ship_BuildWing(mesh, side, outer, 4, true);
    _Ship_BuildWing(mesh, side, canard, 3, true);
}

// A fin on top of a pod, canted outwards, as sections in the x-z plane.
void _Ship_BuildFin(ShipMesh* mesh, float side) {
    // rootY = -8 + 26·0.85 = 14.1, just inside the pod's upper surface. cant moves the fin 20
    // units outwards by the tip.
    const float rootY = kPodY + kPodHalfHeight * 0.85f, cant = 20;
    const int stations = 4;
    std::vector<Ring> rings;
    for (int i = 0; i < stations; i++) {
        // t takes the values 0, 1/3, 2/3 and 1 over the four stations.
        float t = static_cast<float>(i) / (stations - 1);
        float y = Lerp(rootY, kFinTipY, t);
        // pow(t, 0.8) moves the leading edge back faster near the root than linear interpolation
        // would.
        float lead = Lerp(kFinRootZ0, kFinTipZ0, std::pow(t, 0.8f));
        float trail = Lerp(kFinRootZ1, kFinTipZ1, t);
        float thick = Lerp(10, 4, t), x = side * (kPodX + cant * t);
        float c = trail - lead;
        // Each section lies in a horizontal plane at height y and is spread across x only by the
        // thickness, so the fin is thin across x.
        rings.push_back(_Ship_Ring(mesh, {V(x, y, lead), V(x + 0.5f * thick, y, lead + 0.3f * c),
                                          V(x + 0.3f * thick, y, lead + 0.75f * c), V(x, y, trail),
                                          V(x - 0.3f * thick, y, lead + 0.75f * c),
                                          V(x - 0.5f * thick, y, lead + 0.3f * c)}));
    }
    _Ship_Loft(mesh, ShipPart_Fin, rings, true);
    // The tip cap faces +y, with its apex 1.5 above the tip at 45 % of the tip chord.
    _Ship_Fan(mesh, ShipPart_Fin, rings.back(),
              V(side * (kPodX + cant), kFinTipY + 1.5f, Lerp(kFinTipZ0, kFinTipZ1, 0.45f)),
              V(0, 1, 0));
}

// --- Normals and texture coordinates --------------------------------------

ShipRegion _Ship_Region(ShipPart part, vec3 n) {
    switch (part) {
        case ShipPart_Hull: {
            // For the hull, the largest of +y, -y, -x and +x wins, and ties keep the earlier one.
            // Example: (0.6, 0.8, 0) goes to top and (0.9, 0.4, 0) goes to right. A normal mostly
            // along z still lands in one of these four.
            float best = n.y;
            ShipRegion r = ShipRegion_HullTop;
            if (-n.y > best) best = -n.y, r = ShipRegion_HullBottom;
            if (-n.x > best) best = -n.x, r = ShipRegion_HullLeft;
            if (n.x > best) best = n.x, r = ShipRegion_HullRight;
            return r;
        }
        case ShipPart_Canopy:
            // Ties between |n.y| and |n.x| go to the top region.
            return std::fabs(n.y) >= std::fabs(n.x) ? ShipRegion_CanopyTop : ShipRegion_CanopySide;
        case ShipPart_Pod:
            // Ties go to the side region, which serves both faces of both pods.
            if (std::fabs(n.x) >= std::fabs(n.y)) return ShipRegion_PodSide;
            return n.y > 0 ? ShipRegion_PodTop : ShipRegion_PodBottom;
        case ShipPart_Wing: return n.y >= 0 ? ShipRegion_WingTop : ShipRegion_WingBottom;
        case ShipPart_Fin: return n.x < 0 ? ShipRegion_FinLeft : ShipRegion_FinRight;
        case ShipPart_Intake: return ShipRegion_Intake;
        case ShipPart_Nozzle: return ShipRegion_Nozzle;
        case ShipPart_Metal: return ShipRegion_Metal;
    }
    // Reached only for a part value that no case above covers.
    return ShipRegion_Metal;
}

void _Ship_Finish(ShipMesh* mesh) {
    // Must run once, after every part is built. It computes face normals, then each face's region,
    // then per-corner normals and UVs. Geometry added afterwards would leave normals and uvs
    // shorter than corners.
    size_t faceCount = mesh->faces.size();
    std::vector<vec3> faceNormal(faceCount), faceWeighted(faceCount);
    // For each position, the faces that use it; a face appears once for each of its corners at
    // that position.
    std::vector<std::vector<int>> facesAt(mesh->positions.size());
    for (size_t f = 0; f < faceCount; f++) {
        const ShipFace& face = mesh->faces[f];
        faceWeighted[f] = _Ship_PolygonNormal(*mesh, &mesh->corners[face.first], face.count);
        faceNormal[f] = Normalize(faceWeighted[f]);
        for (int c = 0; c < face.count; c++)
            facesAt[mesh->corners[face.first + c]].push_back(static_cast<int>(f));
    }
    // Two faces smooth together when the angle between their normals is at most kShipSmoothAngle
    // degrees.
    float limit = std::cos(kShipSmoothAngle * kPi / 180);
    mesh->normals.resize(mesh->corners.size());
    mesh->uvs.resize(mesh->corners.size());
    for (size_t f = 0; f < faceCount; f++) {
        ShipFace& face = mesh->faces[f];
        face.region = _Ship_Region(face.part, faceNormal[f]);
        for (int c = face.first; c < face.first + face.count; c++) {
            vec3 sum = V(0, 0, 0);
            // Only faces of the same part within that angle contribute, weighted by area through
            // the unnormalized Newell normals. The part test matters where, for example, a Metal
            // rear plate reuses a hull or pod ring.
            for (int g : facesAt[mesh->corners[c]])
                if (mesh->faces[g].part == face.part && Dot(faceNormal[g], faceNormal[f]) >= limit)
                    sum = Add(sum, faceWeighted[g]);
            vec3 n = Normalize(sum);
            // A zero sum falls back to the face's own normal.
            mesh->normals[c] = Length(n) > 0 ? n : faceNormal[f];
            vec3 p = mesh->positions[mesh->corners[c]];
            // UVs come from the face's region, so a vertex shared by faces in different regions
            // gets a different UV at each corner.
            ShipLayout_UV(face.region, p.x, p.y, p.z, &mesh->uvs[c].x, &mesh->uvs[c].y);
        }
    }
}

} // namespace

ShipMesh ShipMesh_Build() {
    ShipMesh mesh;
    _Ship_BuildHull(&mesh);
    _Ship_BuildCanopy(&mesh);
    // The centre engine uses 16 segments and a radius of 0.92·kEngineRadius.
    _Ship_BuildNozzle(&mesh, 0, kEngineY, kEngineRadius * 0.92f, 16);
    // Both pods, wings and fins are built left (-1) first, then right.
    for (float side : {-1.0f, 1.0f}) {
        _Ship_BuildPod(&mesh, side);
        _Ship_BuildWings(&mesh, side);
        _Ship_BuildFin(&mesh, side);
    }
    // Finishing comes last, because it sizes normals and uvs to the corners built above.
    _Ship_Finish(&mesh);
    return mesh;
}

int ShipMesh_TriangleCount(const ShipMesh& mesh) {
    int triangles = 0;
    // An n-corner face counts as n - 2 triangles: a quad counts 2 and a triangle 1.
    for (const ShipFace& face : mesh.faces) triangles += face.count - 2;
    return triangles;
}

int ShipMesh_CornersOutsideRegions(const ShipMesh& mesh, vec3* where, ShipRegion* region) {
    // Tolerance for rounding when UVs are turned back into pixels.
    const float slack = 0.01f; // pixels
    int outside = 0;
    for (const ShipFace& face : mesh.faces) {
        const ShipRegionLayout& r = kShipRegions[face.region];
        for (int c = face.first; c < face.first + face.count; c++) {
            // Reverses ShipLayout_UV to get pixels measured from the top-left corner, the frame of
            // the region rectangles.
            float px = mesh.uvs[c].x * kShipAtlasSize, py = (1 - mesh.uvs[c].y) * kShipAtlasSize;
            if (px >= r.x - slack && px <= r.x + r.w + slack && py >= r.y - slack &&
                py <= r.y + r.h + slack)
                continue;
            // where and region receive only the first corner found outside its region; they are
            // left untouched when the function returns 0.
            if (outside++ == 0) *where = mesh.positions[mesh.corners[c]], *region = face.region;
        }
    }
    return outside;
}

void ShipMesh_Bounds(const ShipMesh& mesh, vec3* min, vec3* max) {
    *min = *max = mesh.positions.empty() ? V(0, 0, 0) : mesh.positions[0];
    for (vec3 p : mesh.positions) {
        min->x = std::fmin(min->x, p.x), min->y = std::fmin(min->y, p.y);
        min->z = std::fmin(min->z, p.z);
        max->x = std::fmax(max->x, p.x), max->y = std::fmax(max->y, p.y);
        max->z = std::fmax(max->z, p.z);
    }
}
