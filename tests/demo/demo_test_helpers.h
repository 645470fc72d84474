// Helpers of the show's tests: the show started through its host, the sync
// row set by hand, tracks replaced for one test, and the geometry a drawing
// call emits, read back through GL feedback.
#pragma once

#include "demo.h"
#include "demo_city.h"
#include "host.h"
#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "rocket/track.h"
#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-scene.h"
#include "support/test_support.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <vector>

// ---- the global demo, started once per process as the show starts, on the
// frame clock (no music: a test process has no audio device). Needs the GL
// context of TestGL_Init; draws into its 640 x 480 picture.

inline void DemoTest_Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    Host_StartOnFrameClock(60.0);
}

// ---- the sync row

// Every track read until the next call sees this row.
inline void DemoTest_SetRow(double row) {
    DemoTest_Prepare();
    Host_HoldAtRow(row);
}

// ---- time between updates

inline float& _DemoTest_Delta() {
    static float delta = 0.0f;
    return delta;
}
inline float _DemoTest_DeltaSource() {
    return _DemoTest_Delta();
}
inline void DemoTest_SetDeltaTime(float seconds) {
    Demo_SetDeltaTimeSource(_DemoTest_DeltaSource);
    _DemoTest_Delta() = seconds;
}

// ---- one track replaced while alive (the show reads tracks only through
// their public pointers, so a test can point one at its own keys)

class TrackOverride {
  public:
    TrackOverride(sync_track** slot, std::vector<track_key> keys)
        : slot_(slot), saved_(*slot), keys_(std::move(keys)) {
        track_ = {(*slot)->name, keys_.data(), (int32_t)keys_.size()};
        *slot_ = &track_;
    }
    TrackOverride(sync_track** slot, float value) : TrackOverride(slot, {{0, value, KEY_STEP}}) {}
    ~TrackOverride() { *slot_ = saved_; }
    TrackOverride(const TrackOverride&) = delete;
    TrackOverride& operator=(const TrackOverride&) = delete;

  private:
    sync_track** slot_;
    sync_track* saved_;
    std::vector<track_key> keys_;
    sync_track track_;
};

// ---- geometry read back through GL feedback

struct FbVertex {
    double x, y, z; // in the coordinates the drawing used (see DemoTest_Feedback)
    float r, g, b;  // colour
    float s, t;     // texture coordinates
};

struct FbPrimitive {
    enum Kind { Point, Line, Polygon } kind;
    std::vector<FbVertex> vertices;
};

// Runs draw with the projection the caller's code sets up, or with a plain
// frame of +-extent world units mapped onto the 640 x 480 window when
// keepProjection is false, and returns what reached the rasteriser. With the
// plain frame the vertex coordinates come back in world units; otherwise in
// window pixels (x, y) and depth (z).
inline std::vector<FbPrimitive> DemoTest_Feedback(const std::function<void()>& draw,
                                                  bool keepProjection = false,
                                                  double extent = 512.0) {
    static std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    if (!keepProjection) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(1.0 / extent, 1.0 / extent, 1.0 / extent);
    }
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<FbPrimitive> out;
    const auto vertex = [&](GLint& i) {
        FbVertex v;
        const GLfloat* f = &buffer[i];
        if (keepProjection) {
            v.x = f[0];
            v.y = f[1];
            v.z = f[2];
        } else {
            v.x = (f[0] / 320.0 - 1.0) * extent;
            v.y = (f[1] / 240.0 - 1.0) * extent;
            v.z = (f[2] * 2.0 - 1.0) * extent;
        }
        v.r = f[3];
        v.g = f[4];
        v.b = f[5];
        v.s = f[7];
        v.t = f[8];
        i += 11;
        return v;
    };
    for (GLint i = 0; i < count;) {
        const GLint token = (GLint)buffer[i++];
        if (token == GL_PASS_THROUGH_TOKEN) {
            i++;
        } else if (token == GL_POINT_TOKEN) {
            out.push_back({FbPrimitive::Point, {vertex(i)}});
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            FbVertex a = vertex(i);
            FbVertex b = vertex(i);
            out.push_back({FbPrimitive::Line, {a, b}});
        } else if (token == GL_POLYGON_TOKEN) {
            const GLint n = (GLint)buffer[i++];
            FbPrimitive p{FbPrimitive::Polygon, {}};
            for (GLint k = 0; k < n; k++) p.vertices.push_back(vertex(i));
            out.push_back(p);
        } else {
            break; // bitmaps and pixel tokens: the show draws none
        }
    }
    return out;
}

inline bool DemoTest_Near(double a, double b, double tolerance = 1e-3) {
    return std::fabs(a - b) <= tolerance;
}

inline bool DemoTest_ColorIs(const FbVertex& v, uint32_t word) {
    const Color4f c = ColorToFloats(word);
    return std::fabs(v.r - c.red) < 0.01f && std::fabs(v.g - c.green) < 0.01f &&
           std::fabs(v.b - c.blue) < 0.01f;
}

// ---- track values at a row, read as the show reads them

inline float DemoTest_Float(const sync_track* t, double row) {
    return (float)sync_get_val(t, row);
}
inline int DemoTest_Int(const sync_track* t, double row) {
    return (int)std::floor(sync_get_val(t, row));
}

// ---- the city's boxes without drawing, as the city lays them out at a row
// (City_LayOut; world units, the city unturned).

struct CityBox {
    double x, z;   // centre of the footprint
    double size;   // side of the footprint
    double height; // from y = 0
};

inline std::vector<CityBox> DemoTest_CityBoxes(double row) {
    Demo generator;
    const CityPlan plan = City_PlanAtRow(row);
    std::vector<Building> buildings(City_LayOut(plan, &generator, nullptr, 0));
    City_LayOut(plan, &generator, buildings.data(), (int)buildings.size());
    std::vector<CityBox> out;
    for (const Building& b : buildings)
        out.push_back({b.origin.x, b.origin.z, b.size, b.origin.y + b.height});
    return out;
}
