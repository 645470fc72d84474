// demo_racer: the racer ship, solid and textured inside the cube city, and
// alone as a spinning wireframe (scene 2).
//
// The city's ship is the whole model scene, placed by the seven racer tracks:
// a vertex is scaled by "racer:scale", rolled about Z, pitched about X, yawed
// about Y and moved to ("racer:x", "racer:y", "racer:z"), in that order. The
// wireframe is the mesh of the model's "ship" node under the second camera,
// which keeps its defaults: from (0, 0, 1) towards the origin, 90 degrees.
#include "demo.h"

#include "rocket_tracks.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-palette.h"
#include "ruvo/ruvo-scene.h"

#include <GL/gl.h>

void Demo::DrawRacer() {
    const float s = Rocket_Float(racer_scale);
    glPushMatrix();
    glColor3f(1, 1, 1);
    glTranslatef(Rocket_Float(racer_x), Rocket_Float(racer_y), Rocket_Float(racer_z));
    glRotatef(Rocket_Float(racer_yaw), 0, 1, 0);
    glPushMatrix();
    glRotatef(Rocket_Float(racer_pitch), 1, 0, 0);
    glRotatef(Rocket_Float(racer_roll), 0, 0, 1);
    glScalef(s, s, s);
    Scene_Draw(racerScene);
    glPopMatrix();
    glPopMatrix();
}

void Demo::DrawRacerWire() {
    Camera_Apply(wireCamera);
    const Color4f c = Palette_GetColor4f(palette, (uint8_t)Rocket_Int(wire_color));
    glColor3f(c.red, c.green, c.blue);
    const float s = Rocket_Float(wire_scale);
    glPushMatrix();
    glTranslatef(Rocket_Float(wire_x), Rocket_Float(wire_y), Rocket_Float(wire_z));
    glRotatef(Rocket_Float(wire_rotation), 0, 1, 0);
    glScalef(s, s, s);
    if (racerMesh) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        Mesh_DrawLines(racerMesh);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    glPopMatrix();
}

void Demo::WireScene() {
    DrawRacerWire();
}
