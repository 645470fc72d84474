// choreography: the score's rules checked row by row and over a passage,
// against the buildings the city lays out, the camera it aims, the ship's
// model and the caption's font.
#include "choreography.h"

#include "demo.h"
#include "demo_city.h"
#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-scene.h"
#include "ruvo/ruvo-system.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Double-precision three-vector for the ship's box and the separating-axis test. The show's float
// vec3 values are widened into it, so these checks do their arithmetic in double.
struct V3 {
    double x, y, z;
};
// Component-wise sum, difference and scaling by a scalar, which are the vector steps the ship's
// pose and overlap tests need.
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
// Dot product, used to project a box's axes and its centre offset onto a candidate separating
// axis.
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed cross product. Its length is zero for parallel inputs, which is why
// _Choreography_Overlaps drops crossings shorter than 1e-6.
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

// Reads a track at a row and rounds the value through float. A check therefore sees the value a
// float would hold: 0.1 reads back as 0.100000001490116.
static double _Choreography_At(const sync_track* track, double row) {
    return (double)(float)sync_get_val(track, row);
}

// True only on rows where the scene track, taken to an integer by Rocket_ToInt, names the city.
// The camera and ship checks and the crosshairs pass over every other row.
static bool _Choreography_CityRow(double row) {
    return Rocket_ToInt(sync_get_val(scene, row)) == DemoSceneCity;
}

// A passing result: fails cleared and what emptied, so a caller that prints what prints nothing.
static ChoreographyResult _Choreography_Holds() {
    ChoreographyResult result;
    result.fails = false;
    result.what[0] = '\0';
    return result;
}

// The format attribute lets GCC and Clang check each call's arguments against its printf-style
// format.
static ChoreographyResult _Choreography_Fails(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// A failing result with its message formatted into what. vsnprintf cuts a message longer than the
// buffer and keeps it terminated.
static ChoreographyResult _Choreography_Fails(const char* format, ...) {
    ChoreographyResult result;
    result.fails = true;
    va_list args;
    va_start(args, format);
    vsnprintf(result.what, sizeof result.what, format, args);
    va_end(args);
    return result;
}

// ---------------------------------------------------------------------------
// The city at a row: laid out again only when its plan changes.

static Demo generator_; // the checks' own, so the show's stays where its frames leave it
// The last layout, handed back unchanged while the plan at the checked row equals plan_.
static std::vector<Building> buildings_;
static CityPlan plan_;
// False until the first layout, so the first call always lays out, whatever plan_ holds by
// default.
static bool laidOut_ = false;

// The code takes City_LayOut's return as the count the plan needs even when given less room. The
// first call, made with the old capacity, tells how big the vector must be. When that is too small
// the vector grows and a second call fills it. For example, with 0 held and a plan of 120, the
// first call returns 120, the vector grows to 120, and the second call writes them.
static const std::vector<Building>& _Choreography_City(double row) {
    const CityPlan plan = City_PlanAtRow(row);
    if (laidOut_ && City_SamePlan(plan, plan_)) return buildings_;
    const int count = City_LayOut(plan, &generator_, buildings_.data(), (int)buildings_.size());
    if (count > (int)buildings_.size()) {
        buildings_.resize(count);
        City_LayOut(plan, &generator_, buildings_.data(), count);
    }
    // Shrinks the vector when the new plan has fewer buildings than the last, so callers never see
    // entries left from an earlier layout.
    buildings_.resize(count);
    plan_ = plan;
    laidOut_ = true;
    return buildings_;
}

// ---------------------------------------------------------------------------
// The camera's matrices, as Camera_Apply and the city's turn load them.

// The record the show's camera starts from (near and far planes), aimed as
// the city aims it at a row.
static Camera _Choreography_Camera(double row) {
    // Made once, and only when the show has no cube camera, then kept for later calls. It supplies
    // the near and far planes and the field of view in that case.
    static Camera* fallback = nullptr;
    if (!demo.cubeCamera && !fallback) fallback = Camera_CreateDefault();
    // A copy of the camera record, so aiming it here leaves the show's camera where its frames
    // left it.
    Camera camera = demo.cubeCamera ? *demo.cubeCamera : *fallback;
    City_AimCamera(&camera, City_CameraAtRow(row));
    // In rotations mode the camera holds angles, not a target. A target one unit along the
    // rotation's direction lets the look-at below treat both modes alike.
    if (camera.mode == CameraModeRotations) {
        const vec3 d = Camera_RotationDirection(camera.rotations);
        const vec3 p = camera.position;
        camera.target = vec3{p.x + d.x, p.y + d.y, p.z + d.z};
    }
    return camera;
}

// The perspective projection: computed in double and kept in float, as GL
// keeps what it is given.
static void _Choreography_Perspective(const Camera& camera, float m[16]) {
    // Half the vertical field of view in radians. A fovY of 90 gives pi/4 and a cotangent of 1.
    const double radians = camera.fovY / 2.0 * M_PI / 180.0;
    const double depth = (double)camera.farZ - (double)camera.nearZ;
    const double cotangent = cos(radians) / sin(radians);
    const double aspect = ruvo_GetAspectRatio();
    // Column-major, as GL keeps matrices. m[11] = -1 copies -z into w, so w grows with the
    // distance in front of the eye.
    for (int i = 0; i < 16; i++) m[i] = 0.0f;
    m[0] = (float)(cotangent / aspect);
    m[5] = (float)cotangent;
    m[10] = (float)(-((double)camera.farZ + (double)camera.nearZ) / depth);
    m[11] = -1.0f;
    m[14] = (float)(-2.0 * (double)camera.nearZ * (double)camera.farZ / depth);
}

// A zero-length vector is left as it is rather than divided by zero.
static void _Choreography_Normalize(float v[3]) {
    const float r = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0f) return;
    v[0] /= r, v[1] /= r, v[2] /= r;
}

// The same cross product as Cross, in float, as the look-at's frame is kept in float.
static void _Choreography_Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The look-at: the eye's frame in float, then the eye moved to the origin.
static void _Choreography_LookAt(const Camera& camera, float m[16]) {
    const vec3 eye = camera.position, at = camera.target;
    float forward[3] = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
    float up[3] = {camera.up.x, camera.up.y, camera.up.z};
    float side[3];
    _Choreography_Normalize(forward);
    // Side is forward crossed with up. Up is then recomputed as side crossed with forward, so the
    // three axes are square to one another even when the camera's up is tilted toward the view. An
    // up parallel to forward gives a zero side, which Normalize leaves zero.
    _Choreography_Cross(forward, up, side);
    _Choreography_Normalize(side);
    _Choreography_Cross(side, forward, up);
    // Starts from the identity; i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal.
    for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // The eye's axes become the rows of the rotation. In column-major storage, m[4k + r] is column
    // k, row r.
    for (int k = 0; k < 3; k++) {
        m[4 * k + 0] = side[k];
        m[4 * k + 1] = up[k];
        m[4 * k + 2] = -forward[k];
    }
    // The fourth column becomes the rotation applied to -eye, the same as translating the eye to
    // the origin before rotating.
    const float t[3] = {-eye.x, -eye.y, -eye.z};
    for (int r = 0; r < 4; r++)
        m[12 + r] = m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2] + m[12 + r];
}

// Builds the projection and the view for the row, then clip = projection * view * turn, where the
// turn is the city's rotation about Y. The product is taken in double from the float matrices.
ChoreographyView Choreography_ViewAtRow(double row) {
    const Camera camera = _Choreography_Camera(row);
    ChoreographyView view;
    view.near = camera.nearZ;
    // Both float matrices are zeroed first, as each builder then fills only the entries it sets.
    for (int i = 0; i < 16; i++) view.projection[i] = view.view[i] = 0.0f;
    _Choreography_Perspective(camera, view.projection);
    // A camera in neither mode leaves the model-view matrix as it was:
    // nothing to check it against, so it is taken as looking at its target.
    _Choreography_LookAt(camera, view.view);
    // The city's frame turned about Y.
    const float turn = (float)sync_get_val(cube_rotate_y, row);
    const float c = cosf(Deg2Rad(turn)), s = sinf(Deg2Rad(turn));
    // Column-major rotation about Y by the turn. Column 0 is (c, 0, -s), so a turn of 90 sends x
    // to -z.
    const double turned[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    double pv[16];
    // pv = projection * view, each entry indexed 4 * col + r.
    for (int col = 0; col < 4; col++)
        for (int r = 0; r < 4; r++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                sum += (double)view.projection[4 * k + r] * (double)view.view[4 * col + k];
            pv[4 * col + r] = sum;
        }
    for (int col = 0; col < 4; col++)
        for (int r = 0; r < 4; r++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++) sum += pv[4 * k + r] * turned[4 * col + k];
            view.clip[4 * col + r] = sum;
        }
    return view;
}

// Projects a city-frame point to pixels, with y counted from the bottom as GL counts it. cx / w =
// 0 lands at x = width / 2. Points no farther than the near distance in front of the eye return
// false and leave x and y unwritten.
bool Choreography_OnScreen(const ChoreographyView& view, vec3 p, double* x, double* y) {
    const double* m = view.clip;
    const double cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // w is the distance in front of the eye along its view.
    if (!(w > view.near)) return false;
    *x = (cx / w + 1.0) * 0.5 * (double)ruvo_GetScreenWidth();
    *y = (cy / w + 1.0) * 0.5 * (double)ruvo_GetScreenHeight();
    return true;
}

// ---------------------------------------------------------------------------
// Row by row.

ChoreographyResult Choreography_CameraInBuilding(double row) {
    // Off the city the check passes without building anything.
    if (!_Choreography_CityRow(row)) return _Choreography_Holds();
    const Camera camera = _Choreography_Camera(row);
    // The eye in the city's frame, turned back as the city turns it.
    const float turn = (float)sync_get_val(cube_rotate_y, row);
    const float c = cosf(Deg2Rad(turn)), s = sinf(Deg2Rad(turn));
    const vec3 e = camera.position;
    // Turns the eye by the inverse of the city's turn. The turn matrix maps x to c x + s z, so c x
    // - s z with s x + c z undoes it and puts the eye in the buildings' layout frame.
    const V3 eye = {c * e.x - s * e.z, e.y, s * e.x + c * e.z};
    // The near plane must not cut into a wall either.
    const double near = camera.nearZ;
    const std::vector<Building>& city = _Choreography_City(row);
    for (size_t i = 0; i < city.size(); i++) {
        const Building& b = city[i];
        // Each building is a square of side size centred on its origin in x and z, grown by the
        // near distance on each side and on top. With size 10 and near 0.1 the half-width is 5.1,
        // so an eye 5.05 from the centre, below the grown top, fails. There is no floor: any eye
        // below the top counts.
        const double half = b.size / 2.0 + near;
        if (std::fabs(eye.x - b.origin.x) < half && std::fabs(eye.z - b.origin.z) < half &&
            eye.y < (double)b.origin.y + b.height + near)
            return _Choreography_Fails("camera inside building %d at (%.1f, %.1f)", (int)i,
                                       (double)b.origin.x, (double)b.origin.z);
    }
    return _Choreography_Holds();
}

// The ship's box in the model's units: the "ship" node's mesh where the
// model places it, the triangles' corners only.
struct ShipBox {
    // Centre and half extents of the ship's box, aligned to the model's axes.
    V3 centre, half;
};

static ShipBox _Choreography_ShipBox() {
    // Cached per racer scene pointer and worked out again only when that pointer changes. While
    // the scene is null, the zero box is returned.
    static const Scene* made = nullptr;
    static ShipBox box = {{0, 0, 0}, {0, 0, 0}};
    if (made == demo.racerScene) return box;
    made = demo.racerScene;
    box = {{0, 0, 0}, {0, 0, 0}};
    Node* node = demo.racerScene ? Scene_GetNode(demo.racerScene, "ship") : nullptr;
    const Mesh* mesh = node ? node->mesh : nullptr;
    // A missing node or mesh, or a mesh with no indices, leaves the zero box.
    if (!mesh || mesh->indexCount <= 0) return box;
    float m[16];
    // When the node has no model matrix, the raw mesh positions are used as they stand.
    const bool placed = Scene_GetNodeModelMatrix(demo.racerScene, node, m);
    V3 lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
    // Walks the index list, so only vertices that triangles use shape the box.
    for (int32_t k = 0; k < mesh->indexCount; k++) {
        const float* p = &mesh->positions[3 * mesh->indices[k]];
        V3 v = {p[0], p[1], p[2]};
        if (placed) {
            v = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                 m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                 m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        }
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Centre and half extents from the corners: lo -1 and hi 3 give a centre of 1 and a half of 2.
    box = {(lo + hi) * 0.5, (hi - lo) * 0.5};
    return box;
}

// Turns as the racer is drawn: about Z (roll), then X (pitch), then Y (yaw).
static V3 _Choreography_Turn(V3 p, double roll, double pitch, double yaw) {
    const auto rad = [](double deg) { return deg * M_PI / 180.0; };
    double c = cos(rad(roll)), s = sin(rad(roll));
    p = {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    c = cos(rad(pitch)), s = sin(rad(pitch));
    p = {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
    c = cos(rad(yaw)), s = sin(rad(yaw));
    // The Y step takes x toward -z: a yaw of 90 sends (1, 0, 0) to (0, 0, -1).
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}

// The ship at a row: a box of the city's frame turned by its axes.
struct ShipPose {
    // Scale multiplies the box. Centre is the box's centre in the city's frame, axis holds the
    // ship's turned unit axes, and half holds the scaled half extents along them.
    double scale;
    V3 position, centre, axis[3];
    double half[3];
};

static ShipPose _Choreography_Pose(const ShipBox& box, double row) {
    ShipPose pose;
    pose.scale = _Choreography_At(racer_scale, row);
    pose.position = {_Choreography_At(racer_x, row), _Choreography_At(racer_y, row),
                     _Choreography_At(racer_z, row)};
    const double roll = _Choreography_At(racer_roll, row);
    const double pitch = _Choreography_At(racer_pitch, row);
    const double yaw = _Choreography_At(racer_yaw, row);
    // The box's centre may sit off the model's origin, so it is scaled and turned before the
    // ship's position is added.
    pose.centre = pose.position + _Choreography_Turn(box.centre * pose.scale, roll, pitch, yaw);
    const V3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double half[3] = {box.half.x, box.half.y, box.half.z};
    for (int i = 0; i < 3; i++) {
        pose.axis[i] = _Choreography_Turn(unit[i], roll, pitch, yaw);
        pose.half[i] = half[i] * pose.scale;
    }
    return pose;
}

// Separating axes between the ship's turned box and a building's: the
// world's three, the ship's three and the nine crossings.
static bool _Choreography_Overlaps(const ShipPose& ship, const Building& b) {
    // A building's origin is at its base, so its box's centre is raised by half the height.
    const V3 centre = {b.origin.x, b.origin.y + b.height / 2.0, b.origin.z};
    const double half[3] = {b.size / 2.0, b.height / 2.0, b.size / 2.0};
    const V3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const V3 d = ship.centre - centre;
    // At most 3 + 3 + 9 axes. A crossing of parallel axes has no direction and is left out, so
    // count can be smaller.
    V3 axes[15];
    int count = 0;
    for (int i = 0; i < 3; i++) axes[count++] = world[i];
    for (int i = 0; i < 3; i++) {
        axes[count++] = ship.axis[i];
        for (int k = 0; k < 3; k++) {
            const V3 c = Cross(ship.axis[i], world[k]);
            const double length = std::sqrt(Dot(c, c));
            if (length > 1e-6) axes[count++] = c * (1.0 / length);
        }
    }
    for (int a = 0; a < count; a++) {
        double rs = 0, rb = 0;
        for (int i = 0; i < 3; i++) {
            rs += ship.half[i] * std::fabs(Dot(ship.axis[i], axes[a]));
            rb += half[i] * std::fabs(Dot(world[i], axes[a]));
        }
        // When the centres' distance along an axis exceeds the two projected radii, that axis
        // separates the boxes. Boxes that just touch, with the values equal, count as overlapping.
        if (std::fabs(Dot(d, axes[a])) > rs + rb) return false;
    }
    return true;
}

ChoreographyResult Choreography_ShipThroughBuilding(double row) {
    if (!_Choreography_CityRow(row) || !demo.racerScene) return _Choreography_Holds();
    const ShipPose ship = _Choreography_Pose(_Choreography_ShipBox(), row);
    // A scale that is zero, negative or NaN is taken as no ship to collide, and the check passes.
    if (!(ship.scale > 0)) return _Choreography_Holds();
    // The world box around the ship's, to pass over the far buildings cheaply.
    double reach[3];
    for (int k = 0; k < 3; k++) {
        reach[k] = 0;
        for (int i = 0; i < 3; i++) {
            const V3& a = ship.axis[i];
            reach[k] += ship.half[i] * std::fabs(k == 0 ? a.x : k == 1 ? a.y : a.z);
        }
    }
    const std::vector<Building>& city = _Choreography_City(row);
    for (size_t i = 0; i < city.size(); i++) {
        const Building& b = city[i];
        const double h = b.size / 2.0;
        // A cheap test against the building's column first; only candidates pay for the
        // fifteen-axis test.
        if (std::fabs(ship.centre.x - b.origin.x) > h + reach[0] ||
            std::fabs(ship.centre.z - b.origin.z) > h + reach[2] ||
            ship.centre.y - reach[1] > (double)b.origin.y + b.height ||
            ship.centre.y + reach[1] < (double)b.origin.y)
            continue;
        if (_Choreography_Overlaps(ship, b))
            return _Choreography_Fails("ship through building %d at (%.1f, %.1f)", (int)i,
                                       (double)b.origin.x, (double)b.origin.z);
    }
    return _Choreography_Holds();
}

ChoreographyResult Choreography_ShipOutOfView(double row) {
    if (!_Choreography_CityRow(row) || !demo.racerScene) return _Choreography_Holds();
    // Judged only in look-at mode, as read from the camera-mode track at the row.
    if (Rocket_ToInt(sync_get_val(cube_camera_mode, row)) != CameraModeLookAt)
        return _Choreography_Holds();
    if (!(_Choreography_At(racer_scale, row) > 0)) return _Choreography_Holds();
    // Only the ship's position is tested, not its box.
    const vec3 ship = {(float)sync_get_val(racer_x, row), (float)sync_get_val(racer_y, row),
                       (float)sync_get_val(racer_z, row)};
    double x, y;
    if (!Choreography_OnScreen(Choreography_ViewAtRow(row), ship, &x, &y))
        return _Choreography_Fails("ship behind the camera");
    const double w = ruvo_GetScreenWidth(), h = ruvo_GetScreenHeight();
    // The point must fall within the screen's pixel rectangle; the edges count as inside.
    if (x < 0 || x > w || y < 0 || y > h)
        return _Choreography_Fails("ship out of view at (%.0f, %.0f)", x, y);
    return _Choreography_Holds();
}

// The caption's extent on the screen, from the quads the font lays out.
struct CaptionExtent {
    // Screen extent with y growing upward: top is the highest quad top, bottom the lowest quad
    // bottom.
    float left, right, bottom, top;
    int quads;
};

static void _Choreography_Extend(const FontQuad& q, void* user) {
    CaptionExtent& e = *(CaptionExtent*)user;
    // Each quad's top edge is at y and it hangs down h, so its bottom is y - h.
    e.left = std::min(e.left, q.x);
    e.right = std::max(e.right, q.x + q.w);
    e.top = std::max(e.top, q.y);
    e.bottom = std::min(e.bottom, q.y - q.h);
    e.quads++;
}

ChoreographyResult Choreography_CaptionOffScreen(double row) {
    DemoCaption caption;
    if (!demo.font || !Demo_CaptionAtRow(row, &caption)) return _Choreography_Holds();
    // Starts inverted, so the first quad sets all four sides.
    CaptionExtent e = {1e30f, -1e30f, 1e30f, -1e30f, 0};
    // The caption's shown count is set right before the layout, so the extent comes from what that
    // layout lays out at this row.
    Font_SetLineLimitOnce(caption.shown);
    Font_LayOut(demo.font, caption.x, caption.y, caption.size, AlignStart, AlignStart, caption.text,
                _Choreography_Extend, &e);
    // A caption that lays out no quads passes.
    if (e.quads == 0) return _Choreography_Holds();
    const float w = ruvo_GetScreenWidth(), h = ruvo_GetScreenHeight();
    const int n = caption.index;
    // Sides are tested left, right, top, bottom, and only the first one crossed is reported.
    if (e.left < 0)
        return _Choreography_Fails("caption %d leaves the screen on the left (x from %g)", n,
                                   (double)e.left);
    if (e.right > w)
        return _Choreography_Fails("caption %d leaves the screen on the right (x to %g)", n,
                                   (double)e.right);
    if (e.top > h)
        return _Choreography_Fails("caption %d leaves the screen at the top (y to %g)", n,
                                   (double)e.top);
    if (e.bottom < 0)
        return _Choreography_Fails("caption %d leaves the screen at the bottom (y from %g)", n,
                                   (double)e.bottom);
    return _Choreography_Holds();
}

// Runs one check by kind; an unknown kind passes.
ChoreographyResult Choreography_Check(ChoreographyCheck check, double row) {
    switch (check) {
        case ChoreographyCameraInBuilding: return Choreography_CameraInBuilding(row);
        case ChoreographyShipThroughBuilding: return Choreography_ShipThroughBuilding(row);
        case ChoreographyShipOutOfView: return Choreography_ShipOutOfView(row);
        case ChoreographyCaptionOffScreen: return Choreography_CaptionOffScreen(row);
        default: return _Choreography_Holds();
    }
}

// A readable name for each kind, for reports.
const char* Choreography_CheckName(ChoreographyCheck check) {
    switch (check) {
        case ChoreographyCameraInBuilding: return "camera inside a building";
        case ChoreographyShipThroughBuilding: return "ship through a building";
        case ChoreographyShipOutOfView: return "ship out of view";
        case ChoreographyCaptionOffScreen: return "caption off the screen";
        default: return "no check";
    }
}

// ---------------------------------------------------------------------------
// Over a passage.

CrosshairsFigure Choreography_Crosshairs() {
    // Zeroed, so every count and both distance pairs start at 0.
    CrosshairsFigure f = {};
    // Whole rows from first to last, both included.
    for (int row = kCrosshairsFirstRow; row <= kCrosshairsLastRow; row++) {
        if (!_Choreography_CityRow(row) || !(sync_get_val(cube_target_overlay, row) > 0)) continue;
        f.rows++;
        if (sync_get_val(target_1blip, row) > 0) f.blips++;
        const vec3 ship = {(float)sync_get_val(racer_x, row), (float)sync_get_val(racer_y, row),
                           (float)sync_get_val(racer_z, row)};
        double sx, sy;
        if (!Choreography_OnScreen(Choreography_ViewAtRow(row), ship, &sx, &sy)) {
            // A row with the ship behind the camera still counts in rows, so it weighs against the
            // share.
            f.behind++;
            continue;
        }
        // The overlay's frame: screen = zoom * (target + offset), the target
        // taken whole (towards 0) as its lines are drawn.
        const double zoom = _Choreography_At(target_zoom, row);
        const double ox = _Choreography_At(target_offset_x, row);
        const double oy = _Choreography_At(target_offset_y, row);
        const auto distance = [&](const sync_track* x, const sync_track* y) {
            // std::trunc goes toward zero, as the lines are drawn: -3.7 becomes -3.
            const double px = zoom * (std::trunc(_Choreography_At(x, row)) + ox);
            const double py = zoom * (std::trunc(_Choreography_At(y, row)) + oy);
            return std::hypot(px - sx, py - sy);
        };
        if (distance(target_1x, target_1y) <= kCrosshairsReach) f.onShip++;
        const double others[2] = {distance(target_2x, target_2y), distance(target_3x, target_3y)};
        for (int k = 0; k < 2; k++) {
            // f.rows - f.behind reaches 1 on the first row with the ship in front, so
            // firstDistance is that row's and lastDistance the latest's.
            if (f.rows - f.behind == 1) f.firstDistance[k] = others[k];
            f.lastDistance[k] = others[k];
        }
    }
    // Holds when the on-ship rows reach kCrosshairsShare of all rows. The 1e-9 keeps a product
    // that rounds just above a whole count from asking one more row. No rows means it fails.
    f.holds = f.rows > 0 && (double)f.onShip >= kCrosshairsShare * f.rows - 1e-9;
    // The percentage is 0 when there are no rows, avoiding a division by zero.
    snprintf(f.what, sizeof f.what,
             "crosshairs on the ship in %d of %d rows (%.0f%%, needs %.0f%%)", f.onShip, f.rows,
             f.rows ? 100.0 * f.onShip / f.rows : 0.0, 100.0 * kCrosshairsShare);
    return f;
}
