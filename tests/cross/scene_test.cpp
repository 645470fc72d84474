// Scene graph: fixed-capacity arrays, transforms, lookups, the material
// checks, the position and model-matrix queries, the debug listing and
// drawing (transform order, textures, matcap UVs).
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-menu.h"
#include "ruvo/ruvo-scene.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Creates a node with room for `capacity` children and points its name at the given string.
Node* Named(const char* name, uint8_t capacity = 4) {
    Node* node = Node_Create(capacity);
    node->name = name;
    return node;
}

// root with the children a and b; a with the child c.
struct SmallTree {
    // Members are created in declaration order before the constructor body links them. In the
    // finished tree, c is found under a and b sits beside a under root.
    Scene* scene = Scene_CreateEmpty();
    Node* root = Named("root");
    Node* a = Named("a");
    Node* b = Named("b");
    Node* c = Named("c");
    SmallTree() {
        Scene_AddChildNode(scene, nullptr, root);
        Scene_AddChildNode(scene, root, a);
        Scene_AddChildNode(scene, root, b);
        Scene_AddChildNode(scene, a, c);
    }
};

} // namespace

TEST(Scene, DynamicArraysKeepTheirCapacity) {
    DynamicArray* array = DynamicArray_CreateMesh(2);
    Mesh* meshes[3] = {Mesh_CreateQuad(0), Mesh_CreateQuad(0), Mesh_CreateQuad(0)};
    EXPECT_EQ(DynamicArray_AddMesh(array, meshes[0]), 0);
    EXPECT_EQ(DynamicArray_AddMesh(array, meshes[1]), 1);
    // The array never grows: the third add returns -1, and the count stays at the capacity of 2.
    EXPECT_EQ(DynamicArray_AddMesh(array, meshes[2]), -1);
    EXPECT_EQ(DynamicArray_CountMesh(array), 2);
    EXPECT_EQ(DynamicArray_GetMesh(array, 1), meshes[1]);
    // Indices outside 0 to count - 1, whether past the end or negative, give null instead of
    // reading memory.
    EXPECT_EQ(DynamicArray_GetMesh(array, 2), nullptr);
    EXPECT_EQ(DynamicArray_GetMesh(array, -1), nullptr);

    Node* parent = Node_Create(2);
    Scene* scene = Scene_CreateEmpty();
    Node* children[3] = {Node_Create(0), Node_Create(0), Node_Create(0)};
    // The parent has two child slots, so the third child finds no slot and the parent keeps two
    // children.
    for (Node* child : children) Scene_AddChildNode(scene, parent, child);
    EXPECT_EQ(DynamicArray_CountNode(parent->children), 2);
    EXPECT_EQ(DynamicArray_GetNode(parent->children, 1), children[1]);
}

TEST(Scene, NewRecords) {
    Scene scene;
    // Initializing a stack-held Scene starts with no root and four slots each for materials and
    // meshes.
    Scene_Init(&scene);
    EXPECT_EQ(scene.rootNode, nullptr);
    EXPECT_EQ(scene.materials->capacity, 4);
    EXPECT_EQ(scene.meshes->capacity, 4);

    Node* node = Node_Create(3);
    EXPECT_EQ(node->children->capacity, 3);
    EXPECT_EQ(node->mesh, nullptr);
    EXPECT_EQ(node->transform->scale.y, 1.0f);
    // Sets name, position and rotation together while the scale keeps its default of 1.
    Node_SetTransform(node, "n", vec3{1, 2, 3}, vec3{4, 5, 6});
    EXPECT_STREQ(node->name, "n");
    EXPECT_EQ(node->transform->rotation.z, 6.0f);
    EXPECT_EQ(node->transform->scale.x, 1.0f);
    Mesh* mesh = Mesh_CreateQuad(0);
    // Node_SetContent attaches the mesh and material without moving the node, so its position
    // stays at 0.
    Node_SetContent(node, "m", mesh, nullptr);
    EXPECT_EQ(node->transform->position.x, 0.0f);
    EXPECT_EQ(node->mesh, mesh);

    char name[] = "Steel";
    Material* material = Material_Load(name, nullptr, MaterialType_Matcap);
    // Overwriting the caller's buffer must not change the material's name, because Material_Load
    // copies it.
    name[0] = 'X';
    EXPECT_STREQ(material->name, "Steel"); // a copy
    EXPECT_EQ(material->color.red, 1.0f);
    EXPECT_EQ(material->color.alpha, 0.0f);
    EXPECT_EQ(material->type, (uint32_t)MaterialType_Matcap);
}

TEST(Scene, TransformOperations) {
    // The arguments are position (1, 1, 1), rotation (0, 0, 0) and scale (2, 2, 2).
    Transform* t = Transform_Create(vec3{1, 1, 1}, vec3{0, 0, 0}, vec3{2, 2, 2});
    Transform_Rotate(t, 0, 10);
    Transform_Rotate(t, 1, 20);
    Transform_Rotate(t, 2, 30);
    // Rotations add per axis: z becomes 30 + 5 = 35. Axis 3 matches no component and changes
    // nothing.
    Transform_Rotate(t, 2, 5);
    Transform_Rotate(t, 3, 99); // no such axis
    EXPECT_EQ(t->rotation.x, 10.0f);
    EXPECT_EQ(t->rotation.y, 20.0f);
    EXPECT_EQ(t->rotation.z, 35.0f);
    // Translation adds to the position: y is 1 - 2 = -1 and z is 1 + 0.5 = 1.5.
    Transform_Translate(t, vec3{1, -2, 0.5f});
    EXPECT_EQ(t->position.y, -1.0f);
    EXPECT_EQ(t->position.z, 1.5f);
    Transform_SetScalef(t, 3);
    EXPECT_EQ(t->scale.z, 3.0f);
    Transform_SetScale3f(t, vec3{1, 2, 3});
    EXPECT_EQ(t->scale.y, 2.0f);
    Transform* zero = Transform_CreateZero();
    EXPECT_EQ(zero->position.x, 0.0f);
    EXPECT_EQ(zero->scale.z, 1.0f);
}

TEST(Scene, RootReplacementAndLookups) {
    SmallTree tree;
    EXPECT_EQ(Scene_GetRootNode(tree.scene), tree.root);
    EXPECT_EQ(Scene_GetNode(tree.scene, "c"), tree.c);
    EXPECT_EQ(Scene_GetNode(tree.scene, "b"), tree.b);
    EXPECT_EQ(Scene_GetNode(tree.scene, "none"), nullptr);
    EXPECT_EQ(Scene_GetNode(tree.scene, nullptr), nullptr);
    // The search covers only what lies below the given node, so the root is not found from a.
    EXPECT_EQ(Scene_FindChildNode(tree.a, "root"), nullptr);

    const struct {
        uint16_t index;
        Node* expected;
    } byIndex[] = {{0, tree.root}, {1, tree.a}, {2, tree.c}, {3, nullptr}};
    for (const auto& c : byIndex) EXPECT_EQ(Scene_GetNodeByIndex(tree.scene, c.index), c.expected);
    EXPECT_EQ(Scene_FindChildNodeByIndex(tree.a, 2, 1), tree.c);

    // Unnamed nodes are passed over.
    Node* unnamed = Node_Create(1);
    // An unnamed node is skipped as a match, but the search still descends into its children, so
    // "under" is found.
    Scene_AddChildNode(tree.scene, tree.b, unnamed);
    Scene_AddChildNode(tree.scene, unnamed, Named("under"));
    EXPECT_NE(Scene_GetNode(tree.scene, "under"), nullptr);

    Node* replacement = Named("other");
    // Adding with a null parent replaces the root. The old tree then drops out of every lookup.
    Scene_AddChildNode(tree.scene, nullptr, replacement);
    EXPECT_EQ(Scene_GetRootNode(tree.scene), replacement);
    EXPECT_EQ(Scene_GetNode(tree.scene, "a"), nullptr);

    Scene* empty = Scene_CreateEmpty();
    EXPECT_EQ(Scene_GetNode(empty, "a"), nullptr);
    EXPECT_EQ(Scene_GetNodeByIndex(empty, 0), nullptr);
}

TEST(Scene, Materials) {
    SmallTree tree;
    Material* paint = Material_Load("Paint", nullptr, MaterialType_Textured);
    Material* glass = Material_Load("Glass", nullptr, MaterialType_Textured);
    Scene_AddMaterial(tree.scene, paint);
    Scene_AddMaterial(tree.scene, glass);
    tree.c->material = glass;
    EXPECT_EQ(Scene_GetMaterial(tree.scene, "Glass"), glass);
    EXPECT_EQ(Scene_GetMaterial(tree.scene, "Wood"), nullptr);
    // The search runs over the nodes below the given one and can work with a null scene. It finds
    // glass on c under root, but not under b.
    EXPECT_EQ(Scene_FindMaterial(nullptr, tree.root, "Glass"), glass);
    EXPECT_EQ(Scene_FindMaterial(tree.scene, tree.b, "Glass"), nullptr);

    Image image = {};
    image.textureName = 7;
    // Only the material with that name receives the texture. An unknown name logs a message at
    // level 3 and changes nothing.
    Scene_SetMaterialTexture(tree.scene, "Paint", &image);
    EXPECT_EQ(paint->texture, &image);
    EXPECT_EQ(glass->texture, nullptr);
    {
        LogCapture log;
        Log_SetLevel(3);
        Scene_SetMaterialTexture(tree.scene, "Wood", &image);
        Log_SetLevel(1);
        EXPECT_EQ(log.text, "No material found with name Wood\n");
    }
    // Applies the texture to every material in the scene's list.
    Scene_SetAllMaterialTextures(tree.scene, &image);
    EXPECT_EQ(glass->texture, &image);
    Scene_SetAllMaterialTextures(Scene_CreateEmpty(), &image); // no materials: nothing happens

    // The scene's list grows past its first four slots.
    for (int i = 0; i < 5; ++i) Scene_AddMaterial(tree.scene, Material_Load("More", nullptr, 0));
    // The material list grows: 2 + 5 = 7 entries, past the four slots it starts with, and index 6
    // is the last.
    EXPECT_EQ(DynamicArray_CountMaterial(tree.scene->materials), 7);
    Scene_SetAllMaterialTextures(tree.scene, nullptr);
    EXPECT_EQ(DynamicArray_GetMaterial(tree.scene->materials, 6)->texture, nullptr);
}

TEST(Scene, MaterialLookupChecks) {
    // Each check reports through the assert hook, and the lookup carries on. It passes over the
    // null slot and the unnamed entry to reach "Found", and reports arrive in the order the checks
    // run.
    AssertCapture asserts;
    Scene* scene = Scene_CreateEmpty();
    EXPECT_EQ(Scene_GetMaterial(scene, nullptr), nullptr);
    Material* unnamed = Material_Load("x", nullptr, 0);
    unnamed->name = nullptr;
    DynamicArray_AddMaterial(scene->materials, nullptr);
    DynamicArray_AddMaterial(scene->materials, unnamed);
    DynamicArray_AddMaterial(scene->materials, Material_Load("Found", nullptr, 0));
    EXPECT_NE(Scene_GetMaterial(scene, "Found"), nullptr);
    DynamicArray* materials = scene->materials;
    // The array is taken away only for one lookup and then restored, so the scene stays usable.
    scene->materials = nullptr;
    EXPECT_EQ(Scene_GetMaterial(scene, "Found"), nullptr);
    scene->materials = materials;
    const std::vector<std::string> expected = {
        "source/cross/ruvo-scene:246:Null material name",
        "source/cross/ruvo-scene:251:No material",
        "source/cross/ruvo-scene:252:No name on material",
        "source/cross/ruvo-scene:247:No materials array in scene",
    };
    EXPECT_EQ(asserts.reports, expected);
}

TEST(Scene, PositionQuery) {
    Scene* scene = Scene_CreateEmpty();
    Node* root = Named("root");
    Node_SetTransform(root, "root", vec3{1, 2, 3}, vec3{90, 0, 0});
    Scene_AddChildNode(scene, nullptr, root);
    // A root's position is its own translation; rotation does not move the origin.
    vec3 p = Scene_GetNodePosition(scene, root);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);

    // The child's offset turns with the root and grows with its scale:
    // (1, 2, 3) + Rx(90) 2 (0, 2, 0) = (1, 2, 7).
    Transform_SetScalef(root->transform, 2);
    Node* child = Named("child");
    Node_SetTransform(child, "child", vec3{0, 2, 0}, vec3{0, 0, 0});
    Scene_AddChildNode(scene, root, child);
    p = Scene_GetNodePosition(scene, child);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 7.0f, 1e-5f);

    Node* stranger = Named("stranger");
    // A node that is not in the scene gives the zero vector.
    p = Scene_GetNodePosition(scene, stranger);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}

TEST(Scene, ModelMatrixOfAGrandchild) {
    Scene* scene = Scene_CreateEmpty();
    Node* root = Named("root");
    Node* child = Named("child");
    Node* grandchild = Named("grandchild");
    Node_SetTransform(root, "root", vec3{1, 0, 0}, vec3{0, 0, 90});
    Node_SetTransform(child, "child", vec3{0, 2, 0}, vec3{0, 0, 0});
    Transform_SetScale3f(child->transform, vec3{1, 1, 2});
    Node_SetTransform(grandchild, "grandchild", vec3{0, 0, 3}, vec3{90, 0, 0});
    Scene_AddChildNode(scene, nullptr, root);
    // The sibling comes first under root, so the matrix query must pick the right branch rather
    // than the first child.
    Scene_AddChildNode(scene, root, Named("sibling"));
    Scene_AddChildNode(scene, root, child);
    Scene_AddChildNode(scene, child, grandchild);
    float m[16];
    // The matrix is column-major: m[12] to m[14] hold the translation, m[0] to m[2] the x axis,
    // and m[4] to m[6] the y axis.
    ASSERT_TRUE(Scene_GetNodeModelMatrix(scene, grandchild, m));
    // T(1,0,0) Rz(90) T(0,2,0) S(1,1,2) T(0,0,3) Rx(90): the origin lands at
    // (1, 0, 0) + Rz(90) (0, 2, 6) = (-1, 0, 6).
    EXPECT_NEAR(m[12], -1.0f, 1e-5f);
    EXPECT_NEAR(m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(m[14], 6.0f, 1e-5f);
    // x axis: Rz(90) (1, 0, 0) = (0, 1, 0); y axis: Rx(90) (0, 1, 0) is
    // (0, 0, 1), doubled by the child's scale.
    EXPECT_NEAR(m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m[1], 1.0f, 1e-5f);
    EXPECT_NEAR(m[6], 2.0f, 1e-5f);
    vec3 p = Scene_GetNodePosition(scene, grandchild);
    EXPECT_NEAR(p.z, 6.0f, 1e-5f);

    float root_[16];
    ASSERT_TRUE(Scene_GetNodeModelMatrix(scene, root, root_));
    EXPECT_EQ(root_[12], 1.0f);
    EXPECT_EQ(root_[13], 0.0f);
    // A node that is not in the scene gives false and leaves m as the identity matrix.
    EXPECT_FALSE(Scene_GetNodeModelMatrix(scene, Named("stranger"), m));
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[12], 0.0f);
}

TEST(SceneGL, QueriesGiveTheMatrixDrawingUses) {
    REQUIRE_GL();
    // A chain turned about all three axes, scaled unevenly (the child's
    // turn under its parent's uneven scale shears) and mirrored.
    const Transform steps[] = {
        {{1, -2, 0.5f}, {30, -45, 60}, {1, 2, 3}},
        {{0, 3, -1}, {-10, 80, 5}, {0.5f, 1, 1}},
        {{2, 0, 0}, {120, 15, -70}, {1, -1, 2}},
    };
    Scene* scene = Scene_CreateEmpty();
    Node* parent = nullptr;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The model-view matrix is never reloaded inside the loop. After each Node_Draw it therefore
    // holds the product of every ancestor's transform, which the query must match element by
    // element.
    for (const Transform& step : steps) {
        Node* node = Named("step");
        *node->transform = step;
        Scene_AddChildNode(scene, parent, node);
        parent = node;
        Node_Draw(node); // no mesh: only the transform
        float drawn[16], queried[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, drawn);
        ASSERT_TRUE(Scene_GetNodeModelMatrix(scene, node, queried));
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(queried[i], drawn[i], 1e-4f) << i;
        vec3 p = Scene_GetNodePosition(scene, node);
        EXPECT_NEAR(p.x, drawn[12], 1e-4f);
        EXPECT_NEAR(p.y, drawn[13], 1e-4f);
        EXPECT_NEAR(p.z, drawn[14], 1e-4f);
    }
    glLoadIdentity();
}

TEST(SceneGL, DebugListingNumbersNodesByBranch) {
    REQUIRE_GL();
    // Each line goes through the shared formatting buffer, so after a
    // listing it holds the last line.
    SmallTree tree;
    Node_SetTransform(tree.b, "b", vec3{1, 2.5f, -3}, vec3{0, 0, 0});
    Menu* menu = Menu_CreateDefault();
    Scene_DebugDraw(tree.scene, menu, 10, 400, 0);
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "2: b"); // b follows c, both numbered 2
    // With 4 as the last argument, the listing ends with b's position printed to one decimal.
    Scene_DebugDraw(tree.scene, menu, 10, 400, 4);
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "P(1.0,2.5,-3.0)");
    // Shrinking the count hides b, so the listing ends at c.
    tree.root->children->count = 1; // root, a, c
    Scene_DebugDraw(tree.scene, menu, 10, 400, 0);
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "2: c");
    strcpy(ruvo_GetPrintfBuffer(), "untouched");
    // An empty scene lists nothing, so the buffer keeps whatever was last written to it.
    Scene_DebugDraw(Scene_CreateEmpty(), menu, 10, 400, 4);
    EXPECT_STREQ(ruvo_GetPrintfBuffer(), "untouched");
}

TEST(SceneGL, DrawAppliesTransformsInOrderAndResetsTexturing) {
    REQUIRE_GL();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 8 x 6 unit view maps to 80 pixels per unit, with the centre (0, 0) at pixel (320, 240).
    glOrtho(-4, 4, -3, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);

    // A parent turned 90 degrees about z with a child one unit along its
    // own x: the child's quad lands at (0, 1) on screen, scaled by 2 there.
    Scene* scene = Scene_CreateEmpty();
    Node* parent = Named("parent");
    Node_SetTransform(parent, "parent", vec3{0, 0, 0}, vec3{0, 0, 90});
    Node* child = Named("child");
    Node_SetContent(child, "child", Mesh_CreateQuad(0), nullptr);
    child->transform->position = vec3{1, 0, 0};
    Transform_SetScalef(child->transform, 2);
    Scene_AddChildNode(scene, nullptr, parent);
    Scene_AddChildNode(scene, parent, child);
    glEnable(GL_TEXTURE_2D);
    Scene_Draw(scene);
    // Scene_Draw leaves texturing off with no texture bound, even though it was enabled before the
    // draw.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // 80 pixels per unit: (0, 1) is pixel (320, 320); the quad spans 2 units.
    EXPECT_EQ(TestGL_Pixel(320, 320), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(320 + 70, 320 + 70), 0xFFFFFFFFu);
    // 90 pixels is past the quad's half-width of 1 unit, which is 80 pixels.
    EXPECT_EQ(TestGL_Pixel(320 + 90, 320), 0x000000FFu);
    EXPECT_EQ(TestGL_Pixel(400, 240), 0x000000FFu); // where it would be unturned

    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // Drawing leaves the matrix stack at depth 1, so every push is matched by a pop.
    EXPECT_EQ(depth, 1);
    Scene_Draw(Scene_CreateEmpty()); // only resets the texture state
}

TEST(SceneGL, TexturedAndUntexturedMaterials) {
    REQUIRE_GL();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    Image* checker = Image_GenerateCheckerBoard();
    Scene* scene = Scene_CreateEmpty();
    Node* node = Named("quad");
    Material* material = Material_Load("m", nullptr, MaterialType_Textured);
    Node_SetContent(node, "quad", Mesh_CreateQuad(MeshFlag_UVs), material);
    // With the identity projection, scale 2 makes the quad cover the whole view from -1 to 1.
    Transform_SetScalef(node->transform, 2);
    Scene_AddChildNode(scene, nullptr, node);
    // The material is not yet in the scene, so it gets no texture and the quad stays white.
    Scene_Draw(scene); // no texture yet: drawn plain white
    EXPECT_EQ(TestGL_Pixel(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(100 + 80, 100), 0xFFFFFFFFu);
    Scene_AddMaterial(scene, material);
    Scene_SetAllMaterialTextures(scene, checker);
    Scene_Draw(scene); // the 8 x 8 checkerboard over the window
    // The eight squares across the view are 80 pixels wide, so pixels 20 and 100 fall in
    // neighbouring squares and must differ.
    EXPECT_NE(TestGL_Pixel(20, 20), TestGL_Pixel(20 + 80, 20));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(SceneGL, MatcapUVsFollowTheLastDraw) {
    REQUIRE_GL();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Scene* scene = Scene_CreateEmpty();
    Node* node = Named("ball");
    Mesh* mesh = Mesh_CreateQuad(MeshFlag_Normals | MeshFlag_UVs);
    Material* matcap = Material_Load("chrome", Image_GenerateCheckerBoard(), MaterialType_Matcap);
    Node_SetContent(node, "ball", mesh, matcap);
    Scene_AddChildNode(scene, nullptr, node);
    // The matcap UVs are worked out from the normals under the current model-view matrix, so this
    // translation alone leaves the quad facing the eye.
    glTranslatef(0, 0, -1);
    Scene_Draw(scene);
    // Facing the eye straight on: every UV is the matcap's centre.
    EXPECT_NEAR(mesh->uvs[0], 0.5f + 0.0f, 0.2f);
    float first[8];
    std::copy(mesh->uvs, mesh->uvs + 8, first);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    // Turning 60 degrees about y tilts the normals, so the UVs must change on the next draw.
    glRotatef(60, 0, 1, 0);
    Scene_Draw(scene);
    EXPECT_NE(mesh->uvs[0], first[0]);
    // Recomputed from the current model-view matrix: the same draw gives the same UVs.
    float second[8];
    std::copy(mesh->uvs, mesh->uvs + 8, second);
    // A repeat draw under the same matrix must reproduce the UVs exactly, so nothing accumulates
    // between draws.
    Scene_Draw(scene);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mesh->uvs[i], second[i]);
    glLoadIdentity();
}
