// drawBox: buildings, cars and the plain cube.
#include "drawBox.h"

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-image.h"

#include <GL/gl.h>

#include <cmath>

void QuadBatch_Init(QuadBatch* batch, BoxVertex* storage, int capacity) {
    batch->vertices = storage;
    batch->capacity = capacity / 4 * 4;
    batch->count = 0;
    batch->font = nullptr;
}

void QuadBatch_Draw(QuadBatch* batch) {
    if (batch->count == 0) return;
    const BoxVertex* v = batch->vertices;
    const bool textured = batch->font != nullptr;
    // Every client array is set or disabled here: none left from another
    // draw may be read for the batch's corners.
    glDisableClientState(GL_NORMAL_ARRAY);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, batch->font->fontImage->textureName);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
    glColorPointer(3, GL_FLOAT, sizeof *v, &v->r);
    glDrawArrays(GL_QUADS, 0, batch->count);
    ruvo_glDisableClientArrays();
    const BoxVertex& last = v[batch->count - 1];
    glColor3f(last.r, last.g, last.b);
    if (textured) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    batch->count = 0;
}

// Room for one more quad, the quads so far drawn when there is none.
static BoxVertex* _DrawBox_NewQuad(QuadBatch* batch) {
    if (batch->count + 4 > batch->capacity) QuadBatch_Draw(batch);
    BoxVertex* quad = batch->vertices + batch->count;
    batch->count += 4;
    return quad;
}

static void _DrawBox_Corner(BoxVertex* v, float x, float y, float z, Color4f c) {
    *v = {x, y, z, c.red, c.green, c.blue, 0, 0};
}

void IconCube(float size, float height, Color4f base, Color4f top, Color4f iconColor,
              IconSymbol icon, Font* font, bool showIcon) {
    IconCubeAt({base, top, iconColor, font}, {{0, 0, 0}, size, height, icon, showIcon}, nullptr,
               nullptr, nullptr);
}

// One wall: two corners at the ground in the base colour, then the two above
// them in the top colour.
static void _DrawBox_Wall(QuadBatch* walls, float ax, float az, float bx, float bz, float y0,
                          float y1, Color4f base, Color4f top) {
    BoxVertex* q = _DrawBox_NewQuad(walls);
    _DrawBox_Corner(q + 0, ax, y0, az, base);
    _DrawBox_Corner(q + 1, bx, y0, bz, base);
    _DrawBox_Corner(q + 2, bx, y1, bz, top);
    _DrawBox_Corner(q + 3, ax, y1, az, top);
}

// A roof from (x0, z1) round to (x0, z0), in one colour, with the corners of
// uv on it when textured.
static void _DrawBox_Roof(QuadBatch* batch, float x0, float x1, float z0, float z1, float y,
                          Color4f c, UVRect uv) {
    BoxVertex* q = _DrawBox_NewQuad(batch);
    q[0] = {x0, y, z1, c.red, c.green, c.blue, uv.u, uv.v};
    q[1] = {x1, y, z1, c.red, c.green, c.blue, uv.u + uv.w, uv.v};
    q[2] = {x1, y, z0, c.red, c.green, c.blue, uv.u + uv.w, uv.v + uv.h};
    q[3] = {x0, y, z0, c.red, c.green, c.blue, uv.u, uv.v + uv.h};
}

void IconCubeAt(const BuildingLook& look, const Building& building, const vec3* eye,
                QuadBatch* walls, QuadBatch* roofs) {
    // Drawn at once: a batch of its own for the one box.
    BoxVertex own[2][5 * 4];
    QuadBatch ownWalls, ownRoof;
    if (!walls) {
        QuadBatch_Init(&ownWalls, own[0], 5 * 4);
        QuadBatch_Init(&ownRoof, own[1], 4);
        walls = &ownWalls;
        roofs = &ownRoof;
    }
    const vec3 o = building.origin;
    const Color4f base = look.base, top = look.top;
    const float h = building.size / 2.0f;
    const float x0 = o.x - h, x1 = o.x + h, z0 = o.z - h, z1 = o.z + h;
    const float y0 = o.y, y1 = o.y + building.height;
    // Seen from outside the box and not below its open base, a face turned
    // away from the eye is always behind the others: leave it out. From
    // inside, on its boundary or from below the base, every face may show.
    const bool all = eye == nullptr || eye->y < y0 ||
                     (eye->x >= x0 && eye->x <= x1 && eye->z >= z0 && eye->z <= z1 && eye->y <= y1);
    if (all || eye->x < x0) _DrawBox_Wall(walls, x0, z0, x0, z1, y0, y1, base, top);
    if (all || eye->z > z1) _DrawBox_Wall(walls, x1, z1, x0, z1, y0, y1, base, top);
    if (all || eye->x > x1) _DrawBox_Wall(walls, x1, z1, x1, z0, y0, y1, base, top);
    if (all || eye->z < z0) _DrawBox_Wall(walls, x1, z0, x0, z0, y0, y1, base, top);
    if (!all && eye->y <= y1) {
        // Roof unseen.
    } else if (building.showIcon && look.font) {
        if (!roofs) {
            // No batch for the roof: drawn at once, after the walls so far.
            QuadBatch_Draw(walls);
            QuadBatch_Init(&ownRoof, own[1], 4);
            roofs = &ownRoof;
        }
        if (roofs->count > 0 && roofs->font != look.font) QuadBatch_Draw(roofs);
        roofs->font = look.font;
        _DrawBox_Roof(roofs, x0, x1, z0, z1, y1, look.iconColor,
                      Font_GetUVRectIcon(look.font, building.icon));
    } else {
        _DrawBox_Roof(walls, x0, x1, z0, z1, y1, base, {0, 0, 0, 0});
    }
    if (walls == &ownWalls || roofs == &ownRoof) {
        QuadBatch_Draw(walls);
        QuadBatch_Draw(roofs);
    }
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

// The faces of a box at o, the ones the eye can see when there is one.
static void _DrawBox_Faces(QuadBatch* batch, vec3 o, bool alongX, float a, float b, float c,
                           const Color4f* colors, const vec3* eye) {
    // From inside the box or on its boundary every face may show.
    if (eye) {
        float half[3];
        _DrawBox_Turn(alongX, a, b, c, half);
        if (fabsf(eye->x - o.x) <= fabsf(half[0]) && fabsf(eye->y - o.y) <= fabsf(half[1]) &&
            fabsf(eye->z - o.z) <= fabsf(half[2]))
            eye = nullptr;
    }
    for (int f = 0; f < 6; f++) {
        const BoxFace& face = kBoxFaces[f];
        float n[3], v[3];
        if (eye) {
            // A face whose outer side the eye is not on is hidden by the others.
            _DrawBox_Turn(alongX, face.normal[0], face.normal[1], face.normal[2], n);
            _DrawBox_Turn(alongX, face.corners[0][0] * a, face.corners[0][1] * b,
                          face.corners[0][2] * c, v);
            const float toEye = (eye->x - o.x - v[0]) * n[0] + (eye->y - o.y - v[1]) * n[1] +
                                (eye->z - o.z - v[2]) * n[2];
            if (toEye <= 0) continue;
        }
        BoxVertex* q = _DrawBox_NewQuad(batch);
        for (int k = 0; k < 4; k++) {
            _DrawBox_Turn(alongX, face.corners[k][0] * a, face.corners[k][1] * b,
                          face.corners[k][2] * c, v);
            _DrawBox_Corner(q + k, o.x + v[0], o.y + v[1], o.z + v[2], colors[f]);
        }
    }
}

void ColorCube(float a, float b, float c, Color4f front, Color4f back, Color4f side,
               Color4f right) {
    ColorCubeAt({{0, 0, 0}, false, a, b, c, front, back, side, right}, nullptr, nullptr);
}

void ColorCubeAt(const CarBox& car, const vec3* eye, QuadBatch* walls) {
    const Color4f colors[6] = {car.side, car.front, car.right, car.back, car.side, car.side};
    BoxVertex own[6 * 4];
    QuadBatch ownWalls;
    if (!walls) QuadBatch_Init(&ownWalls, own, 6 * 4);
    _DrawBox_Faces(walls ? walls : &ownWalls, car.origin, car.alongX, car.a, car.b, car.c, colors,
                   eye);
    if (!walls) QuadBatch_Draw(&ownWalls);
}

// In the current colour, a normal at every corner.
void SolidCube(float size) {
    const float h = size / 2.0f;
    glBegin(GL_QUADS);
    for (int f = 0; f < 5; f++) {
        const BoxFace& face = kBoxFaces[f];
        glNormal3fv(face.normal);
        for (int k = 0; k < 4; k++) {
            glNormal3fv(face.normal);
            glVertex3f(face.corners[k][0] * h, face.corners[k][1] * h, face.corners[k][2] * h);
        }
    }
    glEnd();
}
