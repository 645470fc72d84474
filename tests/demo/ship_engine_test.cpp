// The racing ship through the engine, as the show uses it: FBX_Load gives
// a scene with a "ship" node carrying a mesh within the triangle budget and
// the material "livery"; the scene draws solid with the livery (as in the
// city, at a fiftieth of its size) and the mesh as the wireframe scene draws
// it. Both pictures are written to the build directory to look at:
// ship_solid.png and ship_wireframe.png.
#include "support/test_support.h"

#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-scene.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

namespace {

Scene* LoadShip() {
    LogCapture quiet;
    return FBX_Load("assets/wipeout.fbx");
}

TEST(ShipEngine, LoadsWithAShipNodeWithinTheTriangleBudget) {
    LogCapture log;
    Scene* scene = FBX_Load("assets/wipeout.fbx");
    ASSERT_NE(scene, nullptr);
    Node* ship = Scene_GetNode(scene, "ship");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->mesh, nullptr);
    int triangles = ship->mesh->indexCount / 3;
    EXPECT_GE(triangles, 1000);
    EXPECT_LE(triangles, 4000);
    EXPECT_NE(ship->mesh->normals, nullptr);
    EXPECT_NE(ship->mesh->uvs, nullptr);
    ASSERT_NE(ship->material, nullptr);
    EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), 1);
    EXPECT_EQ(Scene_GetMaterial(scene, "livery"), ship->material);
    // The file is Y-up in metres already: the root's conversion is the identity.
    Transform* root = Scene_GetRootNode(scene)->transform;
    for (float v : {root->position.x, root->position.y, root->position.z, root->rotation.x,
                    root->rotation.y, root->rotation.z})
        EXPECT_NEAR(v, 0, 1e-4);
    EXPECT_NE(log.text.find("\tMesh ship"), std::string::npos) << log.text;
}

// Pixels unlike the clear colour, and of those the livery's cobalt and orange.
struct Census {
    int drawn = 0, cobalt = 0, orange = 0, white = 0;
};

Census Count(const std::vector<uint8_t>& rgba, uint8_t clear) {
    Census c;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        if (r == clear && g == clear && b == clear) continue;
        c.drawn++;
        if (b > r + 50 && b > 90) c.cobalt++;
        if (r > 200 && g > 70 && g < 170 && b < 90) c.orange++;
        if (r > 200 && g > 200 && b > 200) c.white++;
    }
    return c;
}

TEST(ShipEngine, DrawsSolidWithTheLiveryAndAsTheWireframe) {
    REQUIRE_GL();
    Scene* scene = LoadShip();
    ASSERT_NE(scene, nullptr);
    Image* livery = Image_LoadFile("assets/wipeout_texture.png", 0);
    Scene_SetAllMaterialTextures(scene, livery);

    // Solid, in a city-like view: 11 units long, seen from above and ahead.
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 640.0 / 480.0, 0.5, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -11);
    glRotatef(28, 1, 0, 0);
    glRotatef(-35, 0, 1, 0);
    glScalef(0.02f, 0.02f, 0.02f);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    Scene_Draw(scene);
    glDisable(GL_DEPTH_TEST);
    std::vector<uint8_t> solid = TestGL_ReadPixels(0, 0, 640, 480);
    TestGL_WritePNG(TestPath_Binary("ship_solid.png"), solid, 640, 480);
    Census s = Count(solid, 64);
    EXPECT_GT(s.drawn, 640 * 480 / 10) << "the ship fills a good part of the view";
    EXPECT_GT(s.cobalt, s.drawn / 20) << "cobalt paint shows";
    EXPECT_GT(s.orange, s.drawn / 100) << "orange stripes show";

    // The wireframe scene late in the show: its second camera, the ship 40
    // units ahead and 10 below at a tenth of its size, turned, drawn as lines.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera_Apply(Camera_CreateDefault());
    glColor3f(1, 1, 1);
    glPushMatrix();
    glTranslatef(0, -10, -40);
    glRotatef(135, 0, 1, 0);
    glScalef(0.1f, 0.1f, 0.1f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    Mesh_DrawLines(Scene_GetNode(scene, "ship")->mesh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPopMatrix();
    std::vector<uint8_t> wire = TestGL_ReadPixels(0, 0, 640, 480);
    TestGL_WritePNG(TestPath_Binary("ship_wireframe.png"), wire, 640, 480);
    Census w = Count(wire, 0);
    EXPECT_GT(w.white, 640 * 480 / 100) << "the lines show";
    EXPECT_LT(w.drawn, 640 * 480 / 3) << "lines, not a blur";
}

} // namespace
