// ruvo-gl: projections, GL state switches, vertex shorthands and the Camera.
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-system.h"

#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Thin pass-through to glClear.
void ruvo_glClear(GLbitfield mask) {
    glClear(mask);
}

// Replaces the projection with a perspective that uses the current screen aspect. GL_PROJECTION is
// left as the matrix mode, so model transforms must switch back first; ruvo_InitCamera does this.
void ruvo_InitPerspectiveProjection(float fovY, float nearZ, float farZ) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovY, ruvo_GetAspectRatio(), nearZ, farZ);
}

// One unit maps to one pixel, with the origin at the bottom-left and y pointing up. The modelview
// matrix is reset as well.
void ruvo_InitOrthoProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, (double)ruvo_GetScreenWidth(), 0.0, (double)ruvo_GetScreenHeight());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Integer coordinates land on pixel centres.
    glTranslatef(0.375f, 0.375f, 0.0f);
}

// Replaces the modelview matrix with the look-at view; any earlier model transforms are discarded.
void ruvo_InitCamera(vec3 eye, vec3 center, vec3 up) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z);
}

// A point is inside when -w <= x, y, z <= w in clip space: each plane is the
// matrix's fourth row plus or minus one of the first three.
Frustum Frustum_FromMatrix(const float m[16]) {
    // p runs through left, right, bottom, top, near and far. m is column-major as in GL, so
    // m[c*4+3] is the fourth row. For example, p = 3 gives axis 1 and sign -1, i.e. w - y >= 0,
    // the top plane. The planes are left unnormalised.
    Frustum f;
    for (int p = 0; p < 6; p++) {
        const int axis = p / 2;
        const float sign = p % 2 == 0 ? 1.0f : -1.0f;
        for (int c = 0; c < 4; c++) f.planes[p][c] = m[c * 4 + 3] + sign * m[c * 4 + axis];
    }
    return f;
}

// clip = projection * modelView in GL's column-major layout, so the planes taken from it are in
// object space for the current transform.
void ruvo_GetClipMatrix(float clip[16]) {
    float projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            // Element (r, c) is row r of the projection times column c of the modelview.
            for (int k = 0; k < 4; k++) sum += projection[k * 4 + r] * modelView[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
}

// Returns true only when the box lies wholly outside at least one plane. A box outside the frustum
// near a corner, but not wholly past any single plane, is reported as not outside.
bool Frustum_BoxOutside(const Frustum& f, vec3 lo, vec3 hi) {
    for (const float* p : f.planes) {
        // The corner farthest along the plane's normal: when even it is
        // outside, the whole box is. A little slack for rounding keeps boxes
        // that only touch the plane.
        const float x = p[0] >= 0 ? hi.x : lo.x;
        const float y = p[1] >= 0 ? hi.y : lo.y;
        const float z = p[2] >= 0 ? hi.z : lo.z;
        // The slack scales with the plane's coefficients, since the planes are unnormalised.
        const float scale = fabsf(p[0]) + fabsf(p[1]) + fabsf(p[2]) + fabsf(p[3]);
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -1e-5f * scale) return true;
    }
    return false;
}

void ruvo_glSetTransparency(bool on) {
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // Set in both branches, so any later glEnable(GL_BLEND) finds standard alpha blending.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ruvo_glSetAlphaTest(bool on) {
    if (on) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, 0.5f);
    } else {
        glDisable(GL_ALPHA_TEST);
        // GL_ALWAYS means that a later bare glEnable(GL_ALPHA_TEST) lets every fragment pass.
        glAlphaFunc(GL_ALWAYS, 0.5f);
    }
}

void ruvo_glDisableClientArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Reports a pending GL error and any of the listed capabilities left on. An empty string means
// neither was found. glGetError clears the flag it returns. The static text is overwritten by each
// call.
const char* ruvo_glRestingStateProblem() {
    static const struct {
        GLenum cap;
        const char* name;
    } kOff[] = {
        {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"}, {GL_NORMAL_ARRAY, "GL_NORMAL_ARRAY"},
        {GL_COLOR_ARRAY, "GL_COLOR_ARRAY"},   {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"},
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},     {GL_LIGHTING, "GL_LIGHTING"},
        {GL_CULL_FACE, "GL_CULL_FACE"},       {GL_BLEND, "GL_BLEND"},
        {GL_ALPHA_TEST, "GL_ALPHA_TEST"},
    };
    static char text[256];
    text[0] = '\0';
    size_t used = 0;
    const auto add = [&](const char* what) {
        const int n = snprintf(text + used, sizeof text - used, "%s%s", used ? ", " : "", what);
        // snprintf returns the length it wanted to write, so clamping keeps used within the
        // buffer. Once the buffer is full, later additions write nothing.
        if (n > 0) used = std::min(sizeof text - 1, used + (size_t)n);
    };
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        char code[24];
        snprintf(code, sizeof code, "GL error 0x%04X", (unsigned)error);
        add(code);
    }
    for (const auto& s : kOff) {
        if (!glIsEnabled(s.cap)) continue;
        char what[48];
        snprintf(what, sizeof what, "%s enabled", s.name);
        add(what);
    }
    return text;
}

void ruvo_glColor4f(Color4f c) {
    glColor4f(c.red, c.green, c.blue, c.alpha);
}
void ruvo_glColor4fa(Color4f c, float alpha) {
    glColor4f(c.red, c.green, c.blue, alpha);
}
void ruvo_glVertexV3F(vec3 v) {
    glVertex3f(v.x, v.y, v.z);
}
void ruvo_glVertexV3F_xy(vec3 v) {
    glVertex2f(v.x, v.y);
}

void ruvo_glTriangleV3F(vec3 a, vec3 b, vec3 c) {
    ruvo_glVertexV3F(a);
    ruvo_glVertexV3F(b);
    ruvo_glVertexV3F(c);
}

void ruvo_glTriangleV3F_xy(vec3 a, vec3 b, vec3 c) {
    ruvo_glVertexV3F_xy(a);
    ruvo_glVertexV3F_xy(b);
    ruvo_glVertexV3F_xy(c);
}

Camera* Camera_CreateDefault() {
    // calloc zeroes target and rotations, so the default view looks from (0,0,1) toward the
    // origin.
    Camera* camera = (Camera*)calloc(1, sizeof(Camera));
    camera->position = vec3{0.0f, 0.0f, 1.0f};
    camera->up = vec3{0.0f, 1.0f, 0.0f};
    camera->fovY = 90.0f;
    camera->nearZ = 0.1f;
    camera->farZ = 1000.0f;
    camera->mode = CameraModeLookAt;
    return camera;
}

vec3 Camera_RotationDirection(vec3 rotations) {
    float rx = Deg2Rad(rotations.x), ry = Deg2Rad(rotations.y), rz = Deg2Rad(rotations.z);
    // Zero rotations give (0,0,1). A rotation of (0,90,0) gives cx=1, sy=1, cz=1, cy=0, so the
    // direction is (1,0,0).
    float cx = cosf(rx), sx = sinf(rx), cy = cosf(ry), sy = sinf(ry), cz = cosf(rz), sz = sinf(rz);
    // The unit Z axis turned about X, then Y, then Z.
    return vec3{cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy};
}

void Camera_Apply(Camera* camera) {
    ruvo_InitPerspectiveProjection(camera->fovY, camera->nearZ, camera->farZ);
    // The look-at mode uses target as given, while the rotations mode overwrites target with a
    // point one unit along the rotated direction. Any other mode sets only the projection and
    // leaves the modelview untouched.
    if (camera->mode == CameraModeLookAt) {
        ruvo_InitCamera(camera->position, camera->target, camera->up);
    } else if (camera->mode == CameraModeRotations) {
        vec3 d = Camera_RotationDirection(camera->rotations);
        vec3 p = camera->position;
        camera->target = vec3{p.x + d.x, p.y + d.y, p.z + d.z};
        ruvo_InitCamera(camera->position, camera->target, camera->up);
    }
}

void Camera_SetPosition(Camera* camera, float x, float y, float z) {
    camera->position = vec3{x, y, z};
}
void Camera_SetPositionV(Camera* camera, vec3 position) {
    camera->position = position;
}
void Camera_SetRotations(Camera* camera, float x, float y, float z) {
    camera->rotations = vec3{x, y, z};
}
void Camera_SetRotationsV(Camera* camera, vec3 rotations) {
    camera->rotations = rotations;
}
void Camera_SetMode(Camera* camera, uint32_t mode) {
    camera->mode = mode;
}

void Camera_DrawThirdsGuide(Camera* camera) {
    // Switches to pixel coordinates, draws the guide lines, then restores the camera's projection
    // and view through Camera_Apply. The 0.5 alpha only shows if blending is on.
    ruvo_InitOrthoProjection();
    float w = (float)ruvo_GetScreenWidth(), h = (float)ruvo_GetScreenHeight();
    float third = w / 3.0f, hThird = h / 3.0f;
    glColor4f(0.7f, 0.7f, 0.7f, 0.5f);
    glBegin(GL_LINES);
    const float xs[] = {third, third + third, third * 3.0f};
    for (float x : xs) {
        glVertex2f(x, h);
        glVertex2f(x, 0.0f);
    }
    const float ys[] = {hThird, hThird + hThird, hThird * 3.0f};
    for (float y : ys) {
        glVertex2f(0.0f, y);
        glVertex2f(w, y);
    }
    glEnd();
    Camera_Apply(camera);
}

void Camera_DrawOverlayColor(Camera* camera, Color4f color, float alpha) {
    // Written this way so that a NaN alpha also returns early. Depth testing is forced to pass so
    // the overlay covers everything; afterwards it is set to GL_LEQUAL rather than to the previous
    // setting.
    if (!(alpha > 0.0f)) return;
    ruvo_InitOrthoProjection();
    float w = (float)ruvo_GetScreenWidth(), h = (float)ruvo_GetScreenHeight();
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ruvo_glColor4fa(color, alpha);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glVertex2f(w, h);
    glVertex2f(0.0f, h);
    glEnd();
    glDisable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    Camera_Apply(camera);
}
