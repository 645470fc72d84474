// drawBox: buildings, cars and the plain cube.
#include "drawBox.h"

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-image.h"

#include <GL/gl.h>

static void _DrawBox_Color(Color4f c) {
    glColor3f(c.red, c.green, c.blue);
}

void IconCube(float size, float height, Color4f base, Color4f top, Color4f iconColor,
              IconSymbol icon, Font* font, bool showIcon) {
    IconCubeAt({base, top, iconColor, font}, {{0, 0, 0}, size, height, icon, showIcon}, nullptr,
               nullptr);
}

// One wall: two corners at the ground in the base colour, then the two above
// them in the top colour.
static void _DrawBox_Wall(float nx, float nz, float ax, float az, float bx, float bz, float y0,
                          float y1, Color4f base, Color4f top) {
    glNormal3f(nx, 0, nz);
    _DrawBox_Color(base);
    glVertex3f(ax, y0, az);
    glVertex3f(bx, y0, bz);
    _DrawBox_Color(top);
    glVertex3f(bx, y1, bz);
    glVertex3f(ax, y1, az);
}

static void _DrawBox_Roof(const PendingRoof& r) {
    glNormal3f(0, 1, 0);
    _DrawBox_Color(r.color);
    glTexCoord2f(r.uv.u, r.uv.v);
    glVertex3f(r.x0, r.y, r.z1);
    glTexCoord2f(r.uv.u + r.uv.w, r.uv.v);
    glVertex3f(r.x1, r.y, r.z1);
    glTexCoord2f(r.uv.u + r.uv.w, r.uv.v + r.uv.h);
    glVertex3f(r.x1, r.y, r.z0);
    glTexCoord2f(r.uv.u, r.uv.v + r.uv.h);
    glVertex3f(r.x0, r.y, r.z0);
}

static void _DrawBox_Textured(Font* font, const PendingRoof* roofs, int count) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; i++) _DrawBox_Roof(roofs[i]);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void RoofBatch_Draw(RoofBatch* roofs) {
    if (roofs->count > 0) _DrawBox_Textured(roofs->font, roofs->roofs, roofs->count);
    roofs->count = 0;
}

// An icon roof: into the batch when there is one with room and the same
// font, otherwise drawn at once.
static void _DrawBox_IconRoof(const PendingRoof& roof, Font* font, RoofBatch* roofs) {
    if (!roofs || roofs->count == kMaxPendingRoofs || (roofs->count > 0 && roofs->font != font)) {
        _DrawBox_Textured(font, &roof, 1);
        return;
    }
    roofs->font = font;
    roofs->roofs[roofs->count++] = roof;
}

void IconCubeAt(const BuildingLook& look, const Building& building, const vec3* eye,
                RoofBatch* roofs) {
    const vec3 o = building.origin;
    const Color4f base = look.base, top = look.top;
    const float h = building.size / 2.0f;
    const float x0 = o.x - h, x1 = o.x + h, z0 = o.z - h, z1 = o.z + h;
    const float y0 = o.y, y1 = o.y + building.height;
    // Seen from outside the box and above the ground, a face turned away from
    // the eye is always behind the others: leave it out.
    const bool all = eye == nullptr;
    glBegin(GL_QUADS);
    if (all || eye->x < x0) _DrawBox_Wall(-1, 0, x0, z0, x0, z1, y0, y1, base, top);
    if (all || eye->z > z1) _DrawBox_Wall(0, 1, x1, z1, x0, z1, y0, y1, base, top);
    if (all || eye->x > x1) _DrawBox_Wall(1, 0, x1, z1, x1, z0, y0, y1, base, top);
    if (all || eye->z < z0) _DrawBox_Wall(0, -1, x1, z0, x0, z0, y0, y1, base, top);
    if (!all && eye->y <= y1) {
        glEnd();
        return;
    }

    if (building.showIcon && look.font) {
        glEnd();
        const PendingRoof roof = {
            x0, x1, z0, z1, y1, Font_GetUVRectIcon(look.font, building.icon), look.iconColor};
        _DrawBox_IconRoof(roof, look.font, all ? nullptr : roofs);
        return;
    }
    glNormal3f(0, 1, 0);
    _DrawBox_Color(base);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y1, z0);
    glEnd();
}

// The faces of a box centred on the origin, in drawing order, each with its
// outward normal and its corners. Signs multiply the half-widths.
struct BoxFace {
    float normal[3];
    float corners[4][3];
};

static const BoxFace kBoxFaces[6] = {
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}}, // -X
    {{0, 0, 1}, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},      // +Z
    {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},      // +X
    {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}}, // -Z
    {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},      // +Y
    {{0, -1, 0}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}}, // -Y
};

// Box-frame (x, y, z) to world: unchanged, or turned a quarter about Y
// (x' = z, z' = -x) for a car of a lane along X.
static void _DrawBox_Turn(bool alongX, float x, float y, float z, float* out) {
    out[0] = alongX ? z : x;
    out[1] = y;
    out[2] = alongX ? -x : z;
}

static void _DrawBox_Faces(vec3 o, bool alongX, float a, float b, float c, const Color4f* colors,
                           int faceCount, bool normalPerVertex, const vec3* eye) {
    glBegin(GL_QUADS);
    for (int f = 0; f < faceCount; f++) {
        const BoxFace& face = kBoxFaces[f];
        float n[3], v[3];
        _DrawBox_Turn(alongX, face.normal[0], face.normal[1], face.normal[2], n);
        if (eye) {
            // A face whose outer side the eye is not on is hidden by the others.
            _DrawBox_Turn(alongX, face.corners[0][0] * a, face.corners[0][1] * b,
                          face.corners[0][2] * c, v);
            const float toEye = (eye->x - o.x - v[0]) * n[0] + (eye->y - o.y - v[1]) * n[1] +
                                (eye->z - o.z - v[2]) * n[2];
            if (toEye <= 0) continue;
        }
        if (colors) _DrawBox_Color(colors[f]);
        glNormal3fv(n);
        for (int k = 0; k < 4; k++) {
            if (normalPerVertex) glNormal3fv(n);
            _DrawBox_Turn(alongX, face.corners[k][0] * a, face.corners[k][1] * b,
                          face.corners[k][2] * c, v);
            glVertex3f(o.x + v[0], o.y + v[1], o.z + v[2]);
        }
    }
    glEnd();
}

void ColorCube(float a, float b, float c, Color4f front, Color4f back, Color4f side,
               Color4f right) {
    ColorCubeAt({{0, 0, 0}, false, a, b, c, front, back, side, right}, nullptr);
}

void ColorCubeAt(const CarBox& car, const vec3* eye) {
    const Color4f colors[6] = {car.side, car.front, car.right, car.back, car.side, car.side};
    _DrawBox_Faces(car.origin, car.alongX, car.a, car.b, car.c, colors, 6, false, eye);
}

void SolidCube(float size) {
    const float h = size / 2.0f;
    _DrawBox_Faces({0, 0, 0}, false, h, h, h, nullptr, 5, true, nullptr);
}
