// ruvo-gl: thin helpers over fixed-function GL and GLU, and the Camera.
//
// Two projections start every drawing path: a perspective one for 3D (aspect
// from the selected screen mode) and an orthographic one over the 640 x 480
// logical screen, origin bottom left, y up, shifted by 0.375 so that integer
// coordinates land on pixel centres. After ruvo_InitOrthoProjection and after
// Camera_Apply in the two camera modes the model-view matrix is selected.
//
// A Camera is made by Camera_CreateDefault, owned by its creator and never
// freed while the show runs; its fields are read and written directly.
#pragma once

#include "ruvo/ruvo-types.h"

#include <GL/gl.h>
#include <cstdint>

void ruvo_glClear(GLbitfield mask);
void ruvo_InitPerspectiveProjection(float fovY, float nearZ, float farZ);
void ruvo_InitOrthoProjection();
void ruvo_InitCamera(vec3 eye, vec3 center, vec3 up);
void ruvo_glSetTransparency(bool on);
void ruvo_glSetAlphaTest(bool on);
void ruvo_glColor4f(Color4f color);
void ruvo_glColor4fa(Color4f color, float alpha);
void ruvo_glVertexV3F(vec3 v);
void ruvo_glVertexV3F_xy(vec3 v);
void ruvo_glTriangleV3F(vec3 a, vec3 b, vec3 c);
void ruvo_glTriangleV3F_xy(vec3 a, vec3 b, vec3 c);

// ---- GL state at rest
//
// Every draw finds and leaves the fixed-function state at rest: no client
// array enabled (vertex, normal, colour, texture coordinates), texturing,
// lighting, face culling, blending and the alpha test off. A draw that uses
// client arrays enables the ones it reads and disables the others, so no
// array set up for another draw (and pointing at that draw's memory) is read.

// Disables the four client arrays.
void ruvo_glDisableClientArrays();
// What departs from the resting state, and the first GL error pending (which
// the call clears): "" at rest, otherwise such as "GL_NORMAL_ARRAY enabled,
// GL_TEXTURE_2D enabled" or "GL error 0x0502". The text lives until the next
// call.
const char* ruvo_glRestingStateProblem();

// The six planes of a view volume, each as a, b, c, d with a point inside
// where a x + b y + c z + d >= 0 (left, right, bottom, top, near, far).
struct Frustum {
    float planes[6][4];
};
// The view volume of a column-major projection times model-view matrix, in
// the model-view's own coordinates.
Frustum Frustum_FromMatrix(const float clipFromModel[16]);
// The current projection times model-view matrix, column-major: clip
// coordinates from the model-view's own.
void ruvo_GetClipMatrix(float clipFromModel[16]);
// True when the axis-aligned box from lo to hi lies wholly outside one plane,
// so nothing of it can reach a pixel; a box touching the volume is kept.
bool Frustum_BoxOutside(const Frustum& frustum, vec3 lo, vec3 hi);

enum CameraMode : uint32_t {
    CameraModeLookAt = 0,    // look from position at target
    CameraModeRotations = 1, // look along the Z axis turned by rotations
};

struct Camera {
    vec3 target;    // in CameraModeRotations rewritten by every Camera_Apply
    vec3 position;  // the eye
    vec3 up;        // never rotated
    vec3 rotations; // degrees about X, Y and Z
    float fovY;     // degrees
    float nearZ;
    float farZ;
    uint32_t mode;
};

Camera* Camera_CreateDefault();
void Camera_Apply(Camera* camera);
void Camera_SetPosition(Camera* camera, float x, float y, float z);
void Camera_SetPositionV(Camera* camera, vec3 position);
void Camera_SetRotations(Camera* camera, float x, float y, float z);
void Camera_SetRotationsV(Camera* camera, vec3 rotations);
void Camera_SetMode(Camera* camera, uint32_t mode);
void Camera_DrawThirdsGuide(Camera* camera);
void Camera_DrawOverlayColor(Camera* camera, Color4f color, float alpha);
// The viewing direction CameraModeRotations derives from rotations (degrees).
vec3 Camera_RotationDirection(vec3 rotations);
