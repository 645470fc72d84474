// FBX import: the engine scene built from files of our own (faces of every
// size, attributes present or not, shared and many materials, lights, the
// log), binary and text giving the same scene, Z-up and Y-up files giving the
// same picture, and every shared sample file against its manifest.
#include "cross/fbx_fixture.h"
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-log.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace fbxfixture;

namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    static std::string dir = TestPath_TempDir("fbx");
    std::string path = dir + "/" + name;
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
}

Node* Child(Node* node, int64_t index) {
    return DynamicArray_GetNode(node->children, index);
}

void Dump(std::ostringstream& out, Node* node) {
    const Transform* t = node->transform;
    out << node->name << " " << t->position.x << "," << t->position.y << "," << t->position.z << " "
        << t->rotation.x << "," << t->rotation.y << "," << t->rotation.z;
    if (Mesh* m = node->mesh) {
        out << " mesh " << m->name << " " << m->vertexCount << " " << m->indexCount;
        for (int32_t i = 0; i < m->indexCount; ++i) {
            uint16_t v = m->indices[i];
            out << " " << v << ":" << m->positions[3 * v] << "," << m->positions[3 * v + 1] << ","
                << m->positions[3 * v + 2];
            if (m->normals) out << "/" << m->normals[3 * v + 1];
            if (m->uvs) out << "/" << m->uvs[2 * v] << "," << m->uvs[2 * v + 1];
        }
    }
    if (node->material) out << " material " << node->material->name;
    if (Light* l = node->light) out << " light " << l->type << " " << l->spotCutoff;
    out << "\n";
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) Dump(out, Child(node, i));
}

std::string Dump(Scene* scene) {
    std::ostringstream out;
    Dump(out, scene->rootNode);
    return out.str();
}

struct Counts {
    int nodes, meshes, lights;
    long long triangles;
};

void Count(Node* node, Counts& counts) {
    ++counts.nodes;
    if (node->mesh) {
        ++counts.meshes;
        counts.triangles += node->mesh->indexCount / 3;
    }
    if (node->light) ++counts.lights;
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        Count(Child(node, i), counts);
}

} // namespace

TEST(FBX, TestSceneBecomesTheEngineScene) {
    std::string path = WriteTemp("scene.fbx", WriteBinary(TestScene(7400), 7400, true));
    LogCapture log;
    AssertCapture asserts;
    Scene* scene = FBX_Load(path.c_str());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(asserts.reports.empty());

    Node* root = scene->rootNode;
    EXPECT_STREQ(root->name, "");
    ASSERT_EQ(DynamicArray_CountNode(root->children), 3);
    Node* box = Scene_GetNode(scene, "Box");
    ASSERT_EQ(box, Child(root, 0));
    EXPECT_EQ(box->transform->position.z, 3.0f);
    EXPECT_EQ(box->transform->rotation.y, 20.0f);
    EXPECT_EQ(box->transform->scale.x, 1.0f);

    // Six quads: 36 slots and 36 indices reserved, 24 slots used, 12
    // triangles; each quad's second triangle reuses its first and third corner.
    Mesh* cube = box->mesh;
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->name, "BoxMesh");
    EXPECT_EQ(cube->vertexCount, 36u);
    EXPECT_EQ(cube->indexCount, 36);
    uint16_t highest = 0;
    for (int32_t i = 0; i < 36; ++i) highest = std::max(highest, cube->indices[i]);
    EXPECT_EQ(highest, 23);
    for (int q = 0; q < 6; ++q) {
        const uint16_t* e = cube->indices + 6 * q;
        EXPECT_EQ(e[0], 4 * q);
        EXPECT_EQ(e[3], e[0]);
        EXPECT_EQ(e[4], e[2]);
        EXPECT_EQ(e[5], 4 * q + 3);
    }
    // The corner with UV (0.25, 0.75) is stored as (0.25, 0.25).
    EXPECT_EQ(cube->uvs[0], 0.25f);
    EXPECT_EQ(cube->uvs[1], 0.25f);
    EXPECT_EQ(cube->normals[3 * 4 + 1], 1.0f); // second face points up

    // A shared material is one engine material.
    Node* deep = Scene_GetNode(scene, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->material, box->material);
    EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), 1);
    EXPECT_STREQ(box->material->name, "Paint");
    EXPECT_EQ(box->material->texture, nullptr);

    // Triangle, pentagon as a fan from its first corner, a two-corner face
    // that adds nothing; no normals or UVs in this mesh.
    Mesh* inner = Scene_GetNode(scene, "Inner")->mesh;
    EXPECT_EQ(inner->vertexCount, 12u);
    EXPECT_EQ(inner->indexCount, 12);
    const uint16_t fan[12] = {0, 1, 2, 3, 4, 5, 3, 5, 6, 3, 6, 7};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(inner->indices[i], fan[i]) << i;
    EXPECT_EQ(inner->positions[3 * 7 + 0], -1.0f); // the pentagon's last corner, vertex 4
    EXPECT_EQ(inner->positions[3 * 7 + 1], 0.5f);
    EXPECT_EQ(inner->normals, nullptr);
    EXPECT_EQ(inner->uvs, nullptr);
    EXPECT_EQ(Scene_GetNode(scene, "Inner")->material, nullptr);

    Light* lamp = Scene_GetNode(scene, "Lamp")->light;
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->type, (uint32_t)LightType_Spot);
    EXPECT_EQ(lamp->spotCutoff, 40.0f);
    EXPECT_EQ(lamp->attenuation.y, 1.0f);
    EXPECT_EQ(lamp->color.z, 1.0f);
    EXPECT_FLOAT_EQ(lamp->intensity, 0.5f);
    EXPECT_STREQ(lamp->name, "LampLight");
    Light* sun = Scene_GetNode(scene, "Sun")->light;
    EXPECT_EQ(sun->type, (uint32_t)LightType_Directional);
    EXPECT_EQ(sun->spotCutoff, 180.0f);
    EXPECT_EQ(sun->attenuation.x, 1.0f);

    // The log: one tab per level, mesh lines with their attribute counts.
    EXPECT_EQ(log.text.rfind("Reading fbx file " + path + "\n", 0), 0u);
    EXPECT_NE(log.text.find("\n\tMesh BoxMesh ("), std::string::npos);
    EXPECT_NE(log.text.find(") with 6 faces, 24 normals,4 uvs\n"), std::string::npos);
    EXPECT_NE(log.text.find("\n\t\tMesh InnerMesh ("), std::string::npos);
    EXPECT_NE(log.text.find(") with 3 faces\n\t\t\tMesh DeepMesh"), std::string::npos);
    EXPECT_NE(log.text.find("\n\t\tLight LampLight, color: (0.50, 0.25, 1.00) intensity: 0.50 "
                            "type: spot\n"),
              std::string::npos);
    EXPECT_NE(log.text.find("type: directional\n"), std::string::npos);
}

TEST(FBX, BinaryAndTextGiveTheSameScene) {
    AssertCapture asserts;
    LogCapture log;
    std::string reference;
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"same.bin.fbx", WriteBinary(TestScene(7400), 7400, true)},
        {"same.7500.fbx", WriteBinary(TestScene(7500), 7500, false)},
        {"same.txt.fbx", WriteText(TestScene(7400))},
    };
    for (const auto& file : files) {
        Scene* scene = FBX_Load(WriteTemp(file.name, file.bytes).c_str());
        ASSERT_NE(scene, nullptr) << file.name;
        std::string dump = Dump(scene);
        if (reference.empty()) reference = dump;
        EXPECT_EQ(dump, reference) << file.name;
    }
}

TEST(FBX, MissingOrBrokenFileReportsAndReturnsNull) {
    AssertCapture asserts;
    LogCapture log;
    EXPECT_EQ(FBX_Load("no/such/ship.fbx"), nullptr);
    std::string broken =
        WriteTemp("broken.fbx", WriteBinary(TestScene(7400), 7400, true).substr(0, 200));
    EXPECT_EQ(FBX_Load(broken.c_str()), nullptr);
    ASSERT_EQ(asserts.reports.size(), 2u);
    EXPECT_EQ(asserts.reports[0],
              "source/cross/ruvo-fbx:20:Cannot load fbx: cannot open 'no/such/ship.fbx'\n");
    EXPECT_EQ(asserts.reports[1].rfind("source/cross/ruvo-fbx:20:Cannot load fbx: record ", 0), 0u)
        << asserts.reports[1];
    EXPECT_EQ(log.text.rfind("Reading fbx file no/such/ship.fbx\n", 0), 0u);
}

TEST(FBX, ManyChildrenAndManyMaterialsAreAllKept) {
    std::vector<Element> objects = {Model(1, "Hub", "Null")};
    std::vector<Element> links = {C(1, 0)};
    for (int i = 0; i < 300; ++i) {
        objects.push_back(Model(1000 + i, "Spoke" + std::to_string(i), "Null"));
        links.push_back(C(1000 + i, 1));
    }
    // Six nodes, each with its own material, the last also with the first.
    for (int i = 0; i < 6; ++i) {
        objects.push_back(Model(2000 + i, "Part" + std::to_string(i), "Mesh"));
        objects.push_back(CubeGeometry(3000 + i, "PartMesh"));
        objects.push_back(fbxfixture::Material(4000 + i, "Finish" + std::to_string(i)));
        links.push_back(C(2000 + i, 0));
        links.push_back(C(3000 + i, 2000 + i));
        links.push_back(C(4000 + i, 2000 + i));
    }
    links.push_back(C(4000, 2005));
    std::vector<Element> top = {Header(7400), E("Objects", {}, objects),
                                E("Connections", {}, links)};
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = FBX_Load(WriteTemp("many.fbx", WriteBinary(top, 7400, true)).c_str());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_EQ(asserts.reports[0], "source/cross/ruvo-fbx:67:UFBX node has too many children > 255");
    Node* hub = Scene_GetNode(scene, "Hub");
    EXPECT_EQ(DynamicArray_CountNode(hub->children), 300);
    EXPECT_NE(Scene_GetNode(scene, "Spoke299"), nullptr);

    EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), 6);
    Image texture = {};
    Scene_SetAllMaterialTextures(scene, &texture);
    for (int i = 0; i < 6; ++i) {
        Node* part = Scene_GetNode(scene, ("Part" + std::to_string(i)).c_str());
        ASSERT_NE(part->material, nullptr);
        EXPECT_EQ(part->material->texture, &texture) << i;
    }
    EXPECT_STREQ(Scene_GetNode(scene, "Part5")->material->name, "Finish0"); // the last one wins
}

namespace {

// The same little model in Y-up and in Z-up coordinates: a cube on a
// pedestal offset along x and z, so that a wrong turn shows.
std::vector<Element> Pedestal(bool zUp) {
    auto place = [zUp](std::vector<double> v) {
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            double y = v[i + 1], z = v[i + 2];
            if (zUp) v[i + 1] = -z, v[i + 2] = y;
        }
        return v;
    };
    auto placed = [&](Element geometry) {
        std::vector<double>& vertices = geometry.children[0].values[0].reals;
        std::vector<double>& normals = geometry.children[2].children[3].values[0].reals;
        vertices = place(vertices);
        normals = place(normals);
        return geometry;
    };
    Element cube = placed(CubeGeometry(10, "Cube", 0.5));
    Element base = placed(CubeGeometry(11, "Base", 0.25));
    return {Header(7400), GlobalSettings(zUp ? kZUp : kYUp, 100),
            E("Objects", {},
              {Model(1, "Cube", "Mesh", place({0.5, 1, -1})), cube,
               Model(2, "Base", "Mesh", place({0, -0.5, 0.5})), base}),
            E("Connections", {}, {C(1, 0), C(10, 1), C(2, 1), C(11, 2)})};
}

std::vector<uint8_t> Render(Scene* scene) {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 640.0 / 480.0, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(3, 2.5, 2.5, 0.5, 0.6, -0.8, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const float direction[4] = {0.3f, 1, 0.5f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Scene_Draw(scene);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    return TestGL_ReadPixels(0, 0, 640, 480);
}

} // namespace

TEST(FBXGL, ZUpAndYUpFilesGiveTheSamePicture) {
    REQUIRE_GL();
    AssertCapture asserts;
    LogCapture log;
    Scene* yUp = FBX_Load(WriteTemp("y-up.fbx", WriteBinary(Pedestal(false), 7400, true)).c_str());
    Scene* zUp = FBX_Load(WriteTemp("z-up.fbx", WriteText(Pedestal(true))).c_str());
    ASSERT_NE(yUp, nullptr);
    ASSERT_NE(zUp, nullptr);
    EXPECT_NEAR(zUp->rootNode->transform->rotation.x, -90.0f, 1e-4f);
    std::vector<uint8_t> a = Render(yUp), b = Render(zUp);
    TestGL_WritePNG(TestPath_Binary("fbx_y_up.png"), a, 640, 480);
    TestGL_WritePNG(TestPath_Binary("fbx_z_up.png"), b, 640, 480);
    int drawn = 0, different = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        drawn += a[i + 2] != 51; // not the background's blue
        int d =
            std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
        different += d > 6;
    }
    EXPECT_GT(drawn, 20000);
    EXPECT_LT(different, 200); // edge pixels may round the other way
}

// ---- The shared sample files ----

namespace {

struct Sample {
    const char* file;
    bool loads;
    int models, meshes, polygons, materials, lights;
};

// From the samples' manifest: models (the engine adds the root), meshes,
// polygons, materials; lights where a light is a node's first attribute.
const Sample kSamples[] = {
    {"maya_cube_7100_binary.fbx", true, 1, 1, 6, 1, 0},
    {"maya_cube_7100_ascii.fbx", true, 1, 1, 6, 1, 0},
    {"maya_anim_extrapolation_7200_binary.fbx", true, 1, 1, 6, 1, 0},
    {"marvelous_quad_7300_binary.fbx", true, 1, 1, 187, 1, 0},
    {"blender_292_circle_7300_ascii.fbx", true, 1, 1, 0, 0, 0},
    {"blender_279_default_7400_binary.fbx", true, 3, 1, 6, 1, 1},
    {"blender_suzanne_multimaterial_7400_binary.fbx", true, 1, 1, 500, 7, 0},
    {"blender_340_z_up_7400_binary.fbx", true, 4, 2, 15, 1, 1},
    {"blender_300_ngon_irregular_7400_binary.fbx", true, 1, 1, 4, 0, 0},
    {"blender_279_nested_meshes_7400_binary.fbx", true, 4, 4, 32, 0, 0},
    {"synthetic_missing_normals_7400_ascii.fbx", true, 1, 1, 6, 1, 0},
    {"maya_cube_7500_binary.fbx", true, 1, 1, 6, 1, 0},
    {"maya_cube_7500_ascii.fbx", true, 1, 1, 6, 1, 0},
    {"max_transformed_skin_7500_binary.fbx", true, 6, 1, 88, 0, 0},
    {"maya_character_7500_binary.fbx", true, 63, 0, 0, 0, 0},
    {"max_edge_visibility_7500_ascii.fbx", true, 2, 2, 48, 0, 0},
    {"maya_planar_ngon_7500_ascii.fbx", true, 1, 1, 1, 1, 0},
    {"maya_bone_radius_7500_ascii.fbx", true, 8, 0, 0, 0, 0},
    {"maya_node_attribute_zoo_7500_ascii.fbx", true, 15, 3, 126, 1, 1},
    {"maya_camera_light_axes_y_up_7700_binary.fbx", true, 2, 0, 0, 0, 1},
    {"motionbuilder_lights_7700_ascii.fbx", true, 18, 1, 6, 0, 9},
    {"maya_material_chart_7700_ascii.fbx", true, 14, 12, 12, 12, 1},
    {"synthetic_cursed_geometry_7700_ascii.fbx", true, 1, 1, 9, 1, 0},
    {"maya_cube_6100_binary.fbx", true, 1, 1, 6, 1, 0},
    {"blender_279_default_6100_ascii.fbx", true, 11, 1, 6, 1, 1},
    {"huesitos.fbx", true, 15, 1, 68, 1, 1},
    {"global_settings.fbx", true, 6, 2, 848, 1, 2},
    {"synthetic_truncated_quot_fail_7500_ascii.fbx", false, 0, 0, 0, 0, 0},
    {"synthetic_node_depth_fail_7400_binary.fbx", false, 0, 0, 0, 0, 0},
    {"fuzz_0028.fbx", false, 0, 0, 0, 0, 0},
    {"fuzz_0297.fbx", false, 0, 0, 0, 0, 0},
};

std::string SamplePath(const char* file) {
    std::string dir = TestPath_Shared("fbx-samples");
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) != 0) return "";
    return dir + "/" + file;
}

} // namespace

TEST(FBXSamples, EverySampleLoadsOrFailsAsItsManifestSays) {
    if (SamplePath("").empty()) GTEST_SKIP() << "the shared fbx-samples folder is absent";
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        std::string path = SamplePath(s.file);
        AssertCapture asserts;
        LogCapture log;
        Scene* scene = FBX_Load(path.c_str());
        FBXError error;
        FBXLoadOptions options = {};
        FBXScene* fbx = FBXReader_LoadFile(path.c_str(), &options, &error);
        if (!s.loads) {
            EXPECT_EQ(scene, nullptr);
            EXPECT_EQ(fbx, nullptr);
            ASSERT_EQ(asserts.reports.size(), 1u);
            EXPECT_EQ(asserts.reports[0].rfind("source/cross/ruvo-fbx:20:Cannot load fbx: ", 0),
                      0u);
            EXPECT_NE(error.description[0], '\0');
            continue;
        }
        ASSERT_NE(scene, nullptr) << (asserts.reports.empty() ? "" : asserts.reports[0]);
        ASSERT_NE(fbx, nullptr) << error.description;
        EXPECT_TRUE(asserts.reports.empty());
        Counts counts = {};
        Count(scene->rootNode, counts);
        EXPECT_EQ(counts.nodes, s.models + 1);
        EXPECT_EQ(counts.meshes, s.meshes);
        EXPECT_EQ(counts.lights, s.lights);
        EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), s.materials);
        size_t polygons = 0, triangles = 0;
        for (size_t m = 0; m < fbx->meshes.count; ++m) {
            polygons += fbx->meshes[m]->faces.count;
            triangles += fbx->meshes[m]->num_triangles;
        }
        EXPECT_EQ(polygons, (size_t)s.polygons);
        EXPECT_EQ(counts.triangles, (long long)triangles);
        FBXReader_Free(fbx);
    }
}

TEST(FBXSamples, TwinFilesGiveTheSameScene) {
    if (SamplePath("").empty()) GTEST_SKIP() << "the shared fbx-samples folder is absent";
    AssertCapture asserts;
    LogCapture log;
    const char* twins[][2] = {
        {"maya_cube_7100_binary.fbx", "maya_cube_7100_ascii.fbx"},
        {"maya_cube_7500_binary.fbx", "maya_cube_7500_ascii.fbx"},
        {"maya_cube_7100_binary.fbx", "maya_cube_7500_binary.fbx"},
    };
    for (const auto& twin : twins) {
        Scene* a = FBX_Load(SamplePath(twin[0]).c_str());
        Scene* b = FBX_Load(SamplePath(twin[1]).c_str());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Dump(a), Dump(b)) << twin[0] << " and " << twin[1];
    }
}

TEST(FBX, MeshesBeyond65536SlotsWrapTheirVertexNumbers) {
    // 22000 separate triangles need 66000 slots; vertex numbers are 16-bit.
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<int32_t> corners;
    for (int t = 0; t < 22000; ++t) corners.insert(corners.end(), {0, 1, ~2});
    std::vector<Element> top = {
        Header(7400),
        E("Objects", {}, {Model(1, "Big", "Mesh"), Geometry(2, "Big", vertices, corners)}),
        E("Connections", {}, {C(1, 0), C(2, 1)})};
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = FBX_Load(WriteTemp("big.fbx", WriteBinary(top, 7400, true)).c_str());
    ASSERT_NE(scene, nullptr);
    Mesh* mesh = Scene_GetNode(scene, "Big")->mesh;
    EXPECT_EQ(mesh->vertexCount, 66000u);
    EXPECT_EQ(mesh->indexCount, 66000);
    EXPECT_EQ(mesh->indices[65535], 65535);
    EXPECT_EQ(mesh->indices[65536], 0);
    EXPECT_EQ(mesh->indices[65999], 65999 - 65536);
    EXPECT_EQ(mesh->positions[3 * 65999 + 1], 1.0f); // the slot itself is written in full
}

TEST(FBXSamplesGL, SuzanneDrawsSolidAndAsWireframe) {
    REQUIRE_GL();
    std::string path = SamplePath("blender_suzanne_multimaterial_7400_binary.fbx");
    if (path.empty()) GTEST_SKIP() << "the shared fbx-samples folder is absent";
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = FBX_Load(path.c_str());
    ASSERT_NE(scene, nullptr);
    Scene_SetAllMaterialTextures(scene, Image_GenerateCheckerBoard());
    std::vector<uint8_t> solid = Render(scene);
    TestGL_WritePNG(TestPath_Binary("fbx_suzanne.png"), solid, 640, 480);

    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 3.5, 0, 0, 0, 0, 1, 0);
    Node* monkey = Child(scene->rootNode, 0);
    ASSERT_NE(monkey, nullptr);
    ASSERT_NE(monkey->mesh, nullptr);
    Mesh_DrawLines(monkey->mesh);
    std::vector<uint8_t> lines = TestGL_ReadPixels(0, 0, 640, 480);
    TestGL_WritePNG(TestPath_Binary("fbx_suzanne_lines.png"), lines, 640, 480);
    int green = 0;
    for (size_t i = 0; i < lines.size(); i += 4) green += lines[i + 1] > 128 && lines[i] < 64;
    EXPECT_GT(green, 5000);
}
