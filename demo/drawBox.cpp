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
    const float h = size / 2.0f;
    glBegin(GL_QUADS);
    // -X
    glNormal3f(-1, 0, 0);
    _DrawBox_Color(base);
    glVertex3f(-h, 0, -h);
    glVertex3f(-h, 0, h);
    _DrawBox_Color(top);
    glVertex3f(-h, height, h);
    glVertex3f(-h, height, -h);
    // +Z
    glNormal3f(0, 0, 1);
    _DrawBox_Color(base);
    glVertex3f(h, 0, h);
    glVertex3f(-h, 0, h);
    _DrawBox_Color(top);
    glVertex3f(-h, height, h);
    glVertex3f(h, height, h);
    // +X
    glNormal3f(1, 0, 0);
    _DrawBox_Color(base);
    glVertex3f(h, 0, h);
    glVertex3f(h, 0, -h);
    _DrawBox_Color(top);
    glVertex3f(h, height, -h);
    glVertex3f(h, height, h);
    // -Z
    glNormal3f(0, 0, -1);
    _DrawBox_Color(base);
    glVertex3f(h, 0, -h);
    glVertex3f(-h, 0, -h);
    _DrawBox_Color(top);
    glVertex3f(-h, height, -h);
    glVertex3f(h, height, -h);

    if (showIcon && font) {
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, font->fontImage->textureName);
        glBegin(GL_QUADS);
        const UVRect r = Font_GetUVRectIcon(font, icon);
        glNormal3f(0, 1, 0);
        _DrawBox_Color(iconColor);
        glTexCoord2f(r.u, r.v);
        glVertex3f(-h, height, h);
        glTexCoord2f(r.u + r.w, r.v);
        glVertex3f(h, height, h);
        glTexCoord2f(r.u + r.w, r.v + r.h);
        glVertex3f(h, height, -h);
        glTexCoord2f(r.u, r.v + r.h);
        glVertex3f(-h, height, -h);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glNormal3f(0, 1, 0);
    _DrawBox_Color(base);
    glVertex3f(-h, height, h);
    glVertex3f(h, height, h);
    glVertex3f(h, height, -h);
    glVertex3f(-h, height, -h);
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

static void _DrawBox_Faces(float a, float b, float c, const Color4f* colors, int faceCount,
                           bool normalPerVertex) {
    glBegin(GL_QUADS);
    for (int f = 0; f < faceCount; f++) {
        const BoxFace& face = kBoxFaces[f];
        if (colors) _DrawBox_Color(colors[f]);
        glNormal3fv(face.normal);
        for (int k = 0; k < 4; k++) {
            if (normalPerVertex) glNormal3fv(face.normal);
            glVertex3f(face.corners[k][0] * a, face.corners[k][1] * b, face.corners[k][2] * c);
        }
    }
    glEnd();
}

void ColorCube(float a, float b, float c, Color4f front, Color4f back, Color4f side,
               Color4f right) {
    const Color4f colors[6] = {side, front, right, back, side, side};
    _DrawBox_Faces(a, b, c, colors, 6, false);
}

void SolidCube(float size) {
    const float h = size / 2.0f;
    _DrawBox_Faces(h, h, h, nullptr, 5, true);
}
