// FBX import: the engine scene built from files of our own (faces of every
// size, attributes present or not, shared and many materials, lights, the
// log), binary and text giving the same scene, Z-up and Y-up files giving the
// same picture, nodes drawn where the file places them (rotation orders,
// pre- and post-rotation, pivots, scale under rotation, inherit types,
// geometry transforms, mirrors, units); faces without area and the bounded
// cutting of large polygons, meshes split by material and size, textures the right way
// up, the load errors; and every shared sample file against its manifest
// and drawn where its meshes lie.
#include "cross/fbx_fixture.h"
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-log.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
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

Mat4 ModelMatrix(Scene* scene, Node* node) {
    float m[16];
    EXPECT_TRUE(Scene_GetNodeModelMatrix(scene, node, m));
    Mat4 r = Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) r.m[row][column] = m[4 * column + row];
    return r;
}

// The node's model matrix (where drawing puts its frame) against the
// expected one.
void ExpectDrawnAt(Scene* scene, Node* node, const Mat4& expected, double tolerance = 1e-5) {
    Mat4 m = ModelMatrix(scene, node);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.m[row][column], expected.m[row][column], tolerance)
                << node->name << " row " << row << " column " << column;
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
    // The file is in centimetres: the root scales to metres, the box sits
    // where the file says inside it, turned x, then y, then z.
    EXPECT_FLOAT_EQ(root->transform->scale.y, 0.01f);
    EXPECT_EQ(box->transform->position.z, 3.0f);
    EXPECT_EQ(box->transform->scale.x, 1.0f);
    ExpectDrawnAt(scene, box,
                  Scale(0.01, 0.01, 0.01) * Translate(1, 2, 3) * Euler("XYZ", 10, 20, 30));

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
    // UVs are stored as the file gives them (GL's texture orientation too).
    EXPECT_EQ(cube->uvs[0], 0.25f);
    EXPECT_EQ(cube->uvs[1], 0.75f);
    EXPECT_EQ(cube->normals[3 * 4 + 1], 1.0f); // second face points up

    // A shared material is one engine material.
    Node* deep = Scene_GetNode(scene, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->material, box->material);
    EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), 1);
    EXPECT_STREQ(box->material->name, "Paint");
    EXPECT_EQ(box->material->texture, nullptr);

    // Triangle, convex pentagon as the fan from its first corner, a
    // two-corner face that adds nothing; no normals or UVs in this mesh.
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
    std::string text =
        WriteTemp("broken.txt.fbx", "; FBX 7.4.0 project file\nFBXHeaderExtension: "
                                    "{\n\tFBXVersion: 7400\n}\nObjects: {\n\t? 1\n}\n");
    EXPECT_EQ(FBX_Load(text.c_str()), nullptr);
    // Why, and where: the byte offset in a binary file, the line in a text.
    ASSERT_EQ(asserts.reports.size(), 3u);
    EXPECT_EQ(asserts.reports[0], "source/cross/ruvo-fbx:20:Cannot load fbx: cannot open "
                                  "'no/such/ship.fbx': No such file or directory\n");
    EXPECT_EQ(asserts.reports[1], "source/cross/ruvo-fbx:20:Cannot load fbx: " + broken +
                                      ": corrupt file at byte 168: record 'GlobalSettings' claims "
                                      "to end at 690, outside 195 to 200\n");
    EXPECT_EQ(asserts.reports[2], "source/cross/ruvo-fbx:20:Cannot load fbx: " + text +
                                      ": corrupt file at line 6: expected 'Name:' at '? 1\n}\n'\n");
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
    // Without a material layer every face uses the node's first material.
    EXPECT_STREQ(Scene_GetNode(scene, "Part5")->material->name, "Finish5");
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

// A 640 x 480 view, 45 degrees high, from the eye towards the centre, y up.
void Aim(const double eye[3], const double centre[3], double nearest, double farthest) {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 640.0 / 480.0, nearest, farthest);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], 0, 1, 0);
}

// Draws the scene lit from one direction, both sides of every face, under
// the matrices set, and reads back the 640 x 480 picture.
std::vector<uint8_t> DrawLit(Scene* scene) {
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

std::vector<uint8_t> Render(Scene* scene) {
    const double eye[3] = {3, 2.5, 2.5}, centre[3] = {0.5, 0.6, -0.8};
    Aim(eye, centre, 0.1, 100);
    return DrawLit(scene);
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

// ---- Nodes placed as the file says ----

namespace {

struct V3 {
    double x, y, z;
};

V3 Apply(const Mat4& m, V3 p, double w = 1) {
    return V3{m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + w * m.m[0][3],
              m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + w * m.m[1][3],
              m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + w * m.m[2][3]};
}

V3 Cross(V3 a, V3 b) {
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 Minus(V3 a, V3 b) {
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Unit(V3 v) {
    double length = std::sqrt(Dot(v, v));
    return length > 0 ? V3{v.x / length, v.y / length, v.z / length} : v;
}

// A normal through m as drawing turns it: by the inverse transpose, which
// is the matrix of cofactors divided by the determinant.
V3 TurnNormal(const Mat4& m, V3 n) {
    V3 c0 = {m.m[0][0], m.m[1][0], m.m[2][0]}, c1 = {m.m[0][1], m.m[1][1], m.m[2][1]},
       c2 = {m.m[0][2], m.m[1][2], m.m[2][2]};
    V3 r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    double det = Dot(c0, r0);
    V3 out = {r0.x * n.x + r1.x * n.y + r2.x * n.z, r0.y * n.x + r1.y * n.y + r2.y * n.z,
              r0.z * n.x + r1.z * n.y + r2.z * n.z};
    return Unit(det < 0 ? V3{-out.x, -out.y, -out.z} : out);
}

// A tetrahedron with no symmetry (corners at the origin and on the axes at
// 1, 2 and 3), a normal per corner, every face counter-clockwise seen from
// outside.
const V3 kTetraPoints[4] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
const int kTetraCorners[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};

V3 TetraNormal(int face) {
    const int* c = kTetraCorners + 3 * face;
    return Unit(Cross(Minus(kTetraPoints[c[1]], kTetraPoints[c[0]]),
                      Minus(kTetraPoints[c[2]], kTetraPoints[c[0]])));
}

Element Tetrahedron(int64_t id, const std::string& name) {
    std::vector<double> points, normals;
    for (const V3& p : kTetraPoints) points.insert(points.end(), {p.x, p.y, p.z});
    for (int k = 0; k < 12; ++k) {
        V3 n = TetraNormal(k / 3);
        normals.insert(normals.end(), {n.x, n.y, n.z});
    }
    std::vector<int32_t> polygons;
    for (int k = 0; k < 12; ++k)
        polygons.push_back(k % 3 == 2 ? ~kTetraCorners[k] : kTetraCorners[k]);
    return Geometry(id, name, points, polygons,
                    {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByPolygonVertex",
                           "Direct", normals)});
}

// The node's tetrahedron as drawn (its model matrix applied to the mesh)
// against the tetrahedron placed by `expected`: every triangle's corners,
// their normals as drawing turns them, and each triangle facing the way its
// normals do (front faces stay in front, mirrored or not).
void ExpectTetrahedronAt(Scene* scene, Node* node, const Mat4& expected) {
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->mesh, nullptr);
    const Mesh* mesh = node->mesh;
    ASSERT_EQ(mesh->indexCount, 12);
    Mat4 drawn = ModelMatrix(scene, node);
    for (int t = 0; t < 4; ++t) {
        V3 corners[3], normal = TurnNormal(expected, TetraNormal(t));
        for (int k = 0; k < 3; ++k) {
            uint16_t slot = mesh->indices[3 * t + k];
            const float* p = mesh->positions + 3 * slot;
            const float* n = mesh->normals + 3 * slot;
            corners[k] = Apply(drawn, V3{p[0], p[1], p[2]});
            // The corner is one of the face's corners, wherever the winding put it.
            double nearest = 1e9;
            for (int j = 0; j < 3; ++j) {
                V3 want = Apply(expected, kTetraPoints[kTetraCorners[3 * t + j]]);
                V3 d = Minus(corners[k], want);
                nearest = std::min(nearest, std::sqrt(Dot(d, d)));
            }
            EXPECT_LT(nearest, 1e-4) << node->name << " triangle " << t << " corner " << k;
            EXPECT_GT(Dot(TurnNormal(drawn, V3{n[0], n[1], n[2]}), normal), 0.9999)
                << node->name << " normal of triangle " << t;
        }
        V3 facing = Cross(Minus(corners[1], corners[0]), Minus(corners[2], corners[0]));
        EXPECT_GT(Dot(facing, normal), 0) << node->name << " triangle " << t << " faces away";
    }
}

bool MeshIsTheFilesOwn(const Mesh* mesh) {
    for (int k = 0; k < 12; ++k) {
        const float* p = mesh->positions + 3 * mesh->indices[k];
        bool found = false;
        for (const V3& q : kTetraPoints)
            found = found || (p[0] == q.x && p[1] == q.y && p[2] == q.z);
        if (!found) return false;
    }
    return true;
}

} // namespace

TEST(FBX, NodesAreDrawnWhereTheFilePlacesThem) {
    // Parent (a null) > Part (a tetrahedron) > Tip (a tetrahedron one unit
    // along Part's y). `frame` is where Part's frame lies, `geometry` where
    // its mesh lies in that frame; Tip follows the frame, never the geometry.
    // When Part's vertices had to move (`baked`: a geometry transform, or a
    // frame that is no translation, rotation and scale of its parent's), the
    // engine draws Part's frame at its position only; its mesh and its
    // children still land where the file says.
    struct Case {
        const char* what;
        std::vector<Element> parent, part;
        Mat4 frame, geometry;
        bool baked, frameDrawnExactly;
    };
    auto rotated = [](int code) {
        return std::vector<Element>{P("Lcl Rotation", "Lcl Rotation", {30, -50, 70}),
                                    PI("RotationOrder", code)};
    };
    const Mat4 one = Identity();
    const Case cases[] = {
        {"XYZ", {}, rotated(0), Euler("XYZ", 30, -50, 70), one, false, true},
        {"XZY", {}, rotated(1), Euler("XZY", 30, -50, 70), one, false, true},
        {"YZX", {}, rotated(2), Euler("YZX", 30, -50, 70), one, false, true},
        {"YXZ", {}, rotated(3), Euler("YXZ", 30, -50, 70), one, false, true},
        {"ZXY", {}, rotated(4), Euler("ZXY", 30, -50, 70), one, false, true},
        {"ZYX", {}, rotated(5), Euler("ZYX", 30, -50, 70), one, false, true},
        {"pre- and post-rotation",
         {},
         {P("PreRotation", "Vector3D", {90, 0, 0}), P("Lcl Rotation", "Lcl Rotation", {0, 45, 0}),
          P("PostRotation", "Vector3D", {0, 0, 30}), PI("RotationActive", 1)},
         Turn('x', 90) * Turn('y', 45) * Turn('z', -30),
         one,
         false,
         true},
        {"rotation and scaling pivots and offsets",
         {},
         {P("Lcl Translation", "Lcl Translation", {1, 0, 0}),
          P("Lcl Rotation", "Lcl Rotation", {0, 0, 90}), P("Lcl Scaling", "Lcl Scaling", {2, 2, 2}),
          P("RotationPivot", "Vector3D", {1, 1, 0}), P("RotationOffset", "Vector3D", {0, 0, 4}),
          P("ScalingPivot", "Vector3D", {0, 1, 0}), P("ScalingOffset", "Vector3D", {0, -1, 0})},
         Translate(1, 0, 0) * Translate(0, 0, 4) * Translate(1, 1, 0) * Turn('z', 90) *
             Translate(-1, -1, 0) * Translate(0, -1, 0) * Translate(0, 1, 0) * Scale(2, 2, 2) *
             Translate(0, -1, 0),
         one,
         false,
         true},
        {"scaled child under a rotated parent",
         {P("Lcl Rotation", "Lcl Rotation", {0, 0, 90}), PI("InheritType", 1)},
         {P("Lcl Translation", "Lcl Translation", {1, 0, 0}),
          P("Lcl Scaling", "Lcl Scaling", {3, 1, 0.5}), PI("InheritType", 1)},
         Turn('z', 90) * Translate(1, 0, 0) * Scale(3, 1, 0.5),
         one,
         false,
         true},
        {"rotated child under an unevenly scaled parent (RSrs: sheared)",
         {P("Lcl Scaling", "Lcl Scaling", {2, 1, 1})},
         {P("Lcl Rotation", "Lcl Rotation", {0, 0, 45}), PI("InheritType", 1)},
         Scale(2, 1, 1) * Turn('z', 45),
         one,
         false,
         true},
        {"RrSs: the parent's scale along the child's axes",
         {P("Lcl Scaling", "Lcl Scaling", {2, 1, 1})},
         {P("Lcl Rotation", "Lcl Rotation", {0, 0, 45}), PI("InheritType", 0)},
         Turn('z', 45) * Scale(2, 1, 1),
         one,
         true,
         false},
        {"Rrs: the parent's own scale left out",
         {P("Lcl Scaling", "Lcl Scaling", {2, 1, 1})},
         {P("Lcl Translation", "Lcl Translation", {1, 1, 0}),
          P("Lcl Rotation", "Lcl Rotation", {0, 0, 45}), PI("InheritType", 2)},
         Scale(2, 1, 1) * Translate(1, 1, 0) * Scale(0.5, 1, 1) * Turn('z', 45),
         one,
         true,
         false},
        {"geometry transform",
         {P("Lcl Rotation", "Lcl Rotation", {0, 90, 0})},
         {P("Lcl Translation", "Lcl Translation", {0, 0, 1}),
          P("GeometricTranslation", "Vector3D", {0, 0, 2}),
          P("GeometricRotation", "Vector3D", {0, 90, 0}),
          P("GeometricScaling", "Vector3D", {1, 2, 1}), PI("InheritType", 1)},
         Turn('y', 90) * Translate(0, 0, 1),
         Translate(0, 0, 2) * Turn('y', 90) * Scale(1, 2, 1),
         true,
         true},
        {"mirrored by the geometry transform",
         {},
         {P("GeometricScaling", "Vector3D", {1, -1, 1})},
         one,
         Scale(1, -1, 1),
         true,
         true},
        {"mirrored by a negative scale",
         {},
         {P("Lcl Scaling", "Lcl Scaling", {-1, 1, 1}), PI("InheritType", 1)},
         Scale(-1, 1, 1),
         one,
         false,
         true},
    };
    AssertCapture asserts;
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> part = c.part, parent = c.parent;
        std::vector<Element> top = {
            Header(7400), GlobalSettings(kYUp, 100),
            E("Objects", {},
              {ModelWith(1, "Parent", "Null", parent), ModelWith(2, "Part", "Mesh", part),
               Tetrahedron(12, "PartMesh"),
               ModelWith(
                   3, "Tip", "Mesh",
                   {P("Lcl Translation", "Lcl Translation", {0, 1, 0}), PI("InheritType", 1)}),
               Tetrahedron(13, "TipMesh")}),
            E("Connections", {}, {C(1, 0), C(2, 1), C(12, 2), C(3, 2), C(13, 3)})};
        Scene* scene = FBX_Load(WriteTemp("placed.fbx", WriteText(top)).c_str());
        ASSERT_NE(scene, nullptr);
        Node* node = Scene_GetNode(scene, "Part");
        if (c.frameDrawnExactly) ExpectDrawnAt(scene, node, c.frame);
        vec3 p = Scene_GetNodePosition(scene, node);
        EXPECT_NEAR(p.x, c.frame.m[0][3], 1e-5);
        EXPECT_NEAR(p.y, c.frame.m[1][3], 1e-5);
        EXPECT_NEAR(p.z, c.frame.m[2][3], 1e-5);
        ExpectTetrahedronAt(scene, node, c.frame * c.geometry);
        EXPECT_EQ(!MeshIsTheFilesOwn(node->mesh), c.baked);
        ExpectTetrahedronAt(scene, Scene_GetNode(scene, "Tip"), c.frame * Translate(0, 1, 0));
    }
    EXPECT_TRUE(asserts.reports.empty());
}

TEST(FBX, AMeshSharedByTwoNodesIsPlacedOnEachNodesOwnCopy) {
    // One geometry on two nodes; only the first moves it by its geometry
    // transform.
    std::vector<Element> top = {
        Header(7400), GlobalSettings(kYUp, 100),
        E("Objects", {},
          {ModelWith(1, "Moved", "Mesh", {P("GeometricTranslation", "Vector3D", {0, 0, 5})}),
           ModelWith(2, "Plain", "Mesh", {}), Tetrahedron(10, "Shared")}),
        E("Connections", {}, {C(1, 0), C(2, 0), C(10, 1), C(10, 2)})};
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = FBX_Load(WriteTemp("shared.fbx", WriteText(top)).c_str());
    ASSERT_NE(scene, nullptr);
    Node* moved = Scene_GetNode(scene, "Moved");
    Node* plain = Scene_GetNode(scene, "Plain");
    EXPECT_NE(moved->mesh, plain->mesh);
    ExpectTetrahedronAt(scene, moved, Translate(0, 0, 5));
    ExpectTetrahedronAt(scene, plain, Identity());
    EXPECT_TRUE(MeshIsTheFilesOwn(plain->mesh));
}

TEST(FBX, EveryUnitArrivesInMetres) {
    // A 100-unit cube 200 units along x, in a file whose unit is a
    // centimetre, an inch, a metre.
    const struct {
        const char* what;
        double unitScale, metres;
    } cases[] = {{"centimetres", 1, 0.01}, {"inches", 2.54, 0.0254}, {"metres", 100, 1}};
    AssertCapture asserts;
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> top = {
            Header(7400), GlobalSettings(kYUp, c.unitScale),
            E("Objects", {}, {Model(1, "Box", "Mesh", {200, 0, 0}), CubeGeometry(2, "Box", 50)}),
            E("Connections", {}, {C(1, 0), C(2, 1)})};
        Scene* scene = FBX_Load(WriteTemp("unit.fbx", WriteBinary(top, 7400, true)).c_str());
        ASSERT_NE(scene, nullptr);
        Node* box = Scene_GetNode(scene, "Box");
        vec3 p = Scene_GetNodePosition(scene, box);
        EXPECT_NEAR(p.x, 200 * c.metres, 1e-5 * c.metres);
        Mat4 m = ModelMatrix(scene, box);
        double lo = 1e9, hi = -1e9;
        for (int32_t k = 0; k < box->mesh->indexCount; ++k) {
            const float* q = box->mesh->positions + 3 * box->mesh->indices[k];
            double x = Apply(m, V3{q[0], q[1], q[2]}).x;
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
        EXPECT_NEAR(hi - lo, 100 * c.metres, 1e-5 * c.metres);
    }
}

namespace {

// A cube made of six quads in a file of the given handedness, drawn lit
// with or without back faces culled.
std::vector<uint8_t> RenderCube(Scene* scene, bool cull) {
    const double eye[3] = {2, 1.5, 3}, centre[3] = {0.3, 0, 0};
    Aim(eye, centre, 0.1, 100);
    glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const float direction[4] = {0.3f, 1, 0.5f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Scene_Draw(scene);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    return TestGL_ReadPixels(0, 0, 640, 480);
}

} // namespace

TEST(FBXGL, AMirroringFileKeepsItsFrontFaces) {
    REQUIRE_GL();
    // The same numbers read as right-handed and as left-handed (x pointing
    // left): the second is the mirror image, and culling back faces must
    // not eat its front.
    AssertCapture asserts;
    LogCapture log;
    auto file = [](const Axes& axes) {
        return std::vector<Element>{
            Header(7400), GlobalSettings(axes, 100),
            E("Objects", {}, {Model(1, "Box", "Mesh", {0.6, 0, 0}), CubeGeometry(2, "Box", 0.5)}),
            E("Connections", {}, {C(1, 0), C(2, 1)})};
    };
    Scene* right = FBX_Load(WriteTemp("right.fbx", WriteBinary(file(kYUp), 7400, true)).c_str());
    Scene* left =
        FBX_Load(WriteTemp("left.fbx", WriteBinary(file(kLeftHanded), 7400, true)).c_str());
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_NEAR(Scene_GetNodePosition(right, Scene_GetNode(right, "Box")).x, 0.6f, 1e-6f);
    EXPECT_NEAR(Scene_GetNodePosition(left, Scene_GetNode(left, "Box")).x, -0.6f, 1e-6f);
    for (Scene* scene : {right, left}) {
        std::vector<uint8_t> open = RenderCube(scene, false), culled = RenderCube(scene, true);
        TestGL_WritePNG(TestPath_Binary(scene == left ? "fbx_mirrored.png" : "fbx_unmirrored.png"),
                        culled, 640, 480);
        int drawn = 0, different = 0;
        for (size_t i = 0; i < open.size(); i += 4) {
            drawn += open[i + 2] != 51;
            different += std::abs(open[i] - culled[i]) + std::abs(open[i + 1] - culled[i + 1]) > 6;
        }
        EXPECT_GT(drawn, 10000);
        EXPECT_LT(different, 100) << (scene == left ? "mirrored" : "not mirrored");
    }
}

// ---- The shared sample files ----

namespace {

struct Sample {
    const char* file;
    bool loads;
    int models, meshes, polygons, materials, lights;
    int parts = 0;   // nodes added for a mesh split by material
    int dropped = 0; // triangles of faces without area or whose outline crosses itself
};

// From the samples' manifest: models (the engine adds the root), meshes,
// polygons, materials; lights where a light is a node's first attribute.
// Then what the importer makes of them: Suzanne's seven materials give seven
// parts; the irregular n-gons (corners repeated, one face of 32 corners in
// one point) and the cursed geometry (faces folded onto themselves) lose the
// triangles without area a fan would have made.
const Sample kSamples[] = {
    {"maya_cube_7100_binary.fbx", true, 1, 1, 6, 1, 0},
    {"maya_cube_7100_ascii.fbx", true, 1, 1, 6, 1, 0},
    {"maya_anim_extrapolation_7200_binary.fbx", true, 1, 1, 6, 1, 0},
    {"marvelous_quad_7300_binary.fbx", true, 1, 1, 187, 1, 0},
    {"blender_292_circle_7300_ascii.fbx", true, 1, 1, 0, 0, 0},
    {"blender_279_default_7400_binary.fbx", true, 3, 1, 6, 1, 1},
    {"blender_suzanne_multimaterial_7400_binary.fbx", true, 1, 1, 500, 7, 0, 7},
    {"blender_340_z_up_7400_binary.fbx", true, 4, 2, 15, 1, 1},
    {"blender_300_ngon_irregular_7400_binary.fbx", true, 1, 1, 4, 0, 0, 0, 32},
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
    {"synthetic_cursed_geometry_7700_ascii.fbx", true, 1, 1, 9, 1, 0, 0, 17},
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
        EXPECT_EQ(counts.nodes, s.models + 1 + s.parts);
        EXPECT_EQ(counts.meshes, s.parts ? s.meshes - 1 + s.parts : s.meshes);
        EXPECT_EQ(counts.lights, s.lights);
        EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), s.materials);
        size_t polygons = 0, triangles = 0;
        for (size_t m = 0; m < fbx->meshes.count; ++m) {
            polygons += fbx->meshes[m]->faces.count;
            triangles += fbx->meshes[m]->num_triangles;
        }
        EXPECT_EQ(polygons, (size_t)s.polygons);
        EXPECT_EQ(counts.triangles, (long long)triangles - s.dropped);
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
    // One part per material, all as wireframe.
    Node* monkey = Child(scene->rootNode, 0);
    ASSERT_NE(monkey, nullptr);
    EXPECT_EQ(monkey->mesh, nullptr);
    ASSERT_EQ(DynamicArray_CountNode(monkey->children), 7);
    for (int64_t i = 0; i < 7; ++i) Mesh_DrawLines(Child(monkey, i)->mesh);
    std::vector<uint8_t> lines = TestGL_ReadPixels(0, 0, 640, 480);
    TestGL_WritePNG(TestPath_Binary("fbx_suzanne_lines.png"), lines, 640, 480);
    int green = 0;
    for (size_t i = 0; i < lines.size(); i += 4) green += lines[i + 1] > 128 && lines[i] < 64;
    EXPECT_GT(green, 5000);
}

namespace {

void CollectWorldPoints(Scene* scene, Node* node, std::vector<V3>& points) {
    if (node->mesh) {
        Mat4 m = ModelMatrix(scene, node);
        for (int32_t k = 0; k < node->mesh->indexCount; ++k) {
            const float* p = node->mesh->positions + 3 * node->mesh->indices[k];
            points.push_back(Apply(m, V3{p[0], p[1], p[2]}));
        }
    }
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        CollectWorldPoints(scene, Child(node, i), points);
}

} // namespace

TEST(FBXSamplesGL, SamplesAreDrawnWhereTheirMeshesLie) {
    // Each sample is framed by the box around its meshes as the queries
    // place them (model matrix times vertices); the drawing must fill that
    // box on screen, no more and no less.
    REQUIRE_GL();
    const char* samples[] = {"max_transformed_skin_7500_binary.fbx",
                             "blender_279_nested_meshes_7400_binary.fbx", "global_settings.fbx"};
    if (SamplePath("").empty()) GTEST_SKIP() << "the shared fbx-samples folder is absent";
    AssertCapture asserts;
    LogCapture log;
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        Scene* scene = FBX_Load(SamplePath(sample).c_str());
        ASSERT_NE(scene, nullptr);
        std::vector<V3> points;
        CollectWorldPoints(scene, scene->rootNode, points);
        ASSERT_FALSE(points.empty());
        V3 lo = points[0], hi = points[0];
        for (const V3& p : points) {
            lo = V3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = V3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        V3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        double radius = std::sqrt(Dot(Minus(hi, lo), Minus(hi, lo))) / 2;

        const double eye[3] = {centre.x + 1.6 * radius, centre.y + 1.2 * radius,
                               centre.z + 2 * radius},
                     at[3] = {centre.x, centre.y, centre.z};
        Aim(eye, at, radius * 0.1, radius * 10);
        double modelView[16], projection[16];
        int viewport[4] = {0, 0, 640, 480};
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (const V3& p : points) {
            double x, y, z;
            gluProject(p.x, p.y, p.z, modelView, projection, viewport, &x, &y, &z);
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }

        std::vector<uint8_t> picture = DrawLit(scene);
        std::string name = sample;
        TestGL_WritePNG(TestPath_Binary("fbx_sample_" + name.substr(0, name.find('.')) + ".png"),
                        picture, 640, 480);
        int drawnLeft = 640, drawnRight = -1, drawnBottom = 480, drawnTop = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t* px = &picture[4 * (640 * y + x)];
                if (px[0] == 26 && px[1] == 26 && px[2] == 51) continue; // the background
                drawnLeft = std::min(drawnLeft, x), drawnRight = std::max(drawnRight, x);
                drawnBottom = std::min(drawnBottom, y), drawnTop = std::max(drawnTop, y);
            }
        EXPECT_NEAR(drawnLeft, left, 2);
        EXPECT_NEAR(drawnRight + 1, right, 2);
        EXPECT_NEAR(drawnBottom, bottom, 2);
        EXPECT_NEAR(drawnTop + 1, top, 2);
    }
}

// ---- Polygons into triangles, meshes into parts ----

namespace {

struct Triangle {
    double p[3][3];
};

void AddTriangles(Mesh* mesh, std::vector<Triangle>& out) {
    for (int32_t i = 0; i + 2 < mesh->indexCount; i += 3) {
        Triangle t;
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) t.p[k][a] = mesh->positions[3 * mesh->indices[i + k] + a];
        out.push_back(t);
    }
}

bool IsPartOf(Node* part, Node* node) {
    return part->name && std::string(part->name).rfind(std::string(node->name) + "/", 0) == 0;
}

// The triangles a node draws: those of its own mesh or of its mesh parts.
std::vector<Triangle> Triangles(Node* node) {
    std::vector<Triangle> out;
    if (node->mesh) AddTriangles(node->mesh, out);
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        if (IsPartOf(Child(node, i), node) && Child(node, i)->mesh)
            AddTriangles(Child(node, i)->mesh, out);
    return out;
}

// Every index of a mesh names one of its slots, and it has fewer than 65536.
void ExpectAddressable(Mesh* mesh) {
    EXPECT_LT(mesh->vertexCount, 65536u);
    for (int32_t i = 0; i < mesh->indexCount; ++i)
        ASSERT_LT(mesh->indices[i], mesh->vertexCount) << i;
}

// One model "P" with one mesh and the given materials, in a Y-up file in
// metres, loaded by FBX_Load.
Scene* LoadModel(const std::string& file, const std::vector<double>& vertices,
                 const std::vector<int32_t>& polygons, std::vector<Element> layers = {},
                 const std::vector<std::string>& materials = {}) {
    std::vector<Element> objects = {Model(1, "P", "Mesh"),
                                    Geometry(2, "PMesh", vertices, polygons, std::move(layers))};
    std::vector<Element> links = {C(1, 0), C(2, 1)};
    for (size_t i = 0; i < materials.size(); ++i) {
        objects.push_back(fbxfixture::Material(10 + (int64_t)i, materials[i]));
        links.push_back(C(10 + (int64_t)i, 1));
    }
    // In metres, so that the model is drawn at the size of its numbers.
    std::vector<Element> top = {Header(7400), GlobalSettings(kYUp, 100), E("Objects", {}, objects),
                                E("Connections", {}, links)};
    return FBX_Load(WriteTemp(file, WriteBinary(top, 7400, true)).c_str());
}

} // namespace

TEST(FBX, FacesWithoutAreaAddNothing) {
    const double nan = std::nan("");
    std::vector<double> vertices = {
        0,   0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, // 0-3 on a line
        5,   5, 5,                            // 4
        0,   0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, // 5-8 a square
        nan, 0, 0,                            // 9
    };
    std::vector<int32_t> faces = {
        0, 1, ~2,             // corners in a line
        0, 0, ~1,             // a corner twice
        0, 1, 2,  ~3,         // a quad in a line
        4, 4, 4,  4,  ~4,     // five corners in one point
        5, 6, 7,  8,  9,  ~5, // a corner that is not a number
        5, 6, 7,  ~8,         // the one face with an area
    };
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = LoadModel("flat.fbx", vertices, faces);
    ASSERT_NE(scene, nullptr);
    Mesh* mesh = Scene_GetNode(scene, "P")->mesh;
    ASSERT_NE(mesh, nullptr);
    // Room as for every face's triangles, but only the square's are made,
    // in the slots the first faces would have taken.
    EXPECT_EQ(mesh->vertexCount, 3u * (1 + 1 + 2 + 3 + 4 + 2));
    ASSERT_EQ(mesh->indexCount, 6);
    EXPECT_EQ(std::vector<uint16_t>(mesh->indices, mesh->indices + 6),
              std::vector<uint16_t>({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->positions[2], 1.0f);
}

TEST(FBX, LargeMeshesAreCutIntoPartsUnder65536Slots) {
    AssertCapture asserts;
    LogCapture log;
    // 175 x 100 unit squares: 70 000 corners, which 16-bit vertex numbers
    // cannot address in one mesh.
    const int columns = 175, rows = 100;
    std::vector<double> grid;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) grid.insert(grid.end(), {(double)x, (double)y, 0});
    std::vector<int32_t> quads;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            int32_t a = y * (columns + 1) + x;
            quads.insert(quads.end(), {a, a + 1, a + columns + 2, ~(a + columns + 1)});
        }
    Scene* scene = LoadModel("grid.fbx", grid, quads, {}, {"Paint"});
    ASSERT_NE(scene, nullptr);
    Node* node = Scene_GetNode(scene, "P");
    EXPECT_EQ(node->mesh, nullptr);
    ASSERT_EQ(DynamicArray_CountNode(node->children), 2);
    Node* first = Child(node, 0);
    Node* second = Child(node, 1);
    EXPECT_STREQ(first->name, "P/Paint");
    EXPECT_STREQ(second->name, "P/Paint 2");
    EXPECT_EQ(first->mesh->vertexCount, 65532u); // 16 383 whole quads
    EXPECT_EQ(second->mesh->vertexCount, 70000u - 65532u);
    for (Node* part : {first, second}) {
        EXPECT_STREQ(part->material->name, "Paint");
        EXPECT_EQ(part->transform->position.x, 0.0f);
        EXPECT_EQ(part->transform->scale.x, 1.0f);
        ExpectAddressable(part->mesh);
    }
    EXPECT_NE(log.text.find(") with 17500 faces, in 2 parts\n"), std::string::npos);
    // Nothing lost, nothing garbled: each square holds two triangles of half
    // its area.
    std::vector<Triangle> triangles = Triangles(node);
    ASSERT_EQ(triangles.size(), 35000u);
    std::vector<int> perSquare(columns * rows, 0);
    for (const Triangle& t : triangles) {
        double cx = (t.p[0][0] + t.p[1][0] + t.p[2][0]) / 3,
               cy = (t.p[0][1] + t.p[1][1] + t.p[2][1]) / 3;
        double area = ((t.p[1][0] - t.p[0][0]) * (t.p[2][1] - t.p[0][1]) -
                       (t.p[1][1] - t.p[0][1]) * (t.p[2][0] - t.p[0][0])) /
                      2;
        ASSERT_EQ(area, 0.5);
        perSquare[(int)cy * columns + (int)cx]++;
    }
    EXPECT_EQ(*std::min_element(perSquare.begin(), perSquare.end()), 2);
    EXPECT_EQ(*std::max_element(perSquare.begin(), perSquare.end()), 2);

    // One polygon of 66 000 corners (a square with 16 500 on each side) is
    // cut between its triangles, three slots each. Cutting it takes longer
    // than the importer allows; its fan is right all the same.
    std::vector<double> square;
    std::vector<int32_t> polygon;
    const int side = 16500;
    for (int i = 0; i < 4 * side; ++i) {
        int s = i / side, k = i % side;
        double x = s == 0 ? k : s == 1 ? side : s == 2 ? side - k : 0;
        double y = s == 0 ? 0 : s == 1 ? k : s == 2 ? side : side - k;
        square.insert(square.end(), {x, y, 0});
        polygon.push_back(i);
    }
    polygon.back() = ~polygon.back();
    scene = LoadModel("big-polygon.fbx", square, polygon);
    ASSERT_NE(scene, nullptr);
    node = Scene_GetNode(scene, "P");
    EXPECT_EQ(node->mesh, nullptr);
    EXPECT_GE(DynamicArray_CountNode(node->children), 2);
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        ExpectAddressable(Child(node, i)->mesh);
    double covered = 0;
    for (const Triangle& t : Triangles(node)) {
        double area = ((t.p[1][0] - t.p[0][0]) * (t.p[2][1] - t.p[0][1]) -
                       (t.p[1][1] - t.p[0][1]) * (t.p[2][0] - t.p[0][0])) /
                      2;
        EXPECT_GT(area, 0);
        covered += area;
    }
    EXPECT_NEAR(covered, (double)side * side, 1e-6 * side * side);
    EXPECT_NE(log.text.find("Mesh PMesh: polygons too large to cut into triangles in time, the "
                            "rest are fanned\n"),
              std::string::npos);
}

TEST(FBX, EachMaterialOfAMeshGetsAPartOfItsOwn) {
    // Four unit squares in a row; the per-polygon layer picks their materials.
    std::vector<double> vertices;
    for (int x = 0; x <= 4; ++x)
        vertices.insert(vertices.end(), {(double)x, 0, 0, (double)x, 1, 0});
    std::vector<int32_t> squares;
    for (int32_t x = 0; x < 4; ++x)
        squares.insert(squares.end(), {2 * x, 2 * x + 2, 2 * x + 3, ~(2 * x + 1)});
    const std::vector<std::string> materials = {"Red", "Green", "Blue"};
    struct Case {
        const char* what;
        const char* mapping;
        std::vector<int32_t> layer;
        std::vector<std::string> parts; // name, and the squares it holds by x
        const char* material;           // of the node itself, when it is not split
    };
    const Case cases[] = {
        {"one per face",
         "ByPolygon",
         {2, 0, 1, 7},
         {"P/Red:1", "P/Green:2", "P/Blue:0", "P/no material:3"},
         nullptr},
        {"one for all", "AllSame", {1}, {}, "Green"},
        {"all faces alike", "ByPolygon", {2, 2, 2, 2}, {}, "Blue"},
        {"no layer: the first", nullptr, {}, {}, "Red"},
    };
    AssertCapture asserts;
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> layers;
        if (c.mapping) layers.push_back(MaterialLayer(c.mapping, c.layer));
        Scene* scene = LoadModel("materials.fbx", vertices, squares, layers, materials);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(DynamicArray_CountMaterial(scene->materials), 3);
        Node* node = Scene_GetNode(scene, "P");
        if (c.material) {
            ASSERT_NE(node->mesh, nullptr);
            EXPECT_EQ(node->mesh->indexCount, 24);
            EXPECT_STREQ(node->material->name, c.material);
            EXPECT_EQ(DynamicArray_CountNode(node->children), 0);
            continue;
        }
        EXPECT_EQ(node->mesh, nullptr);
        EXPECT_EQ(node->material, nullptr);
        ASSERT_EQ(DynamicArray_CountNode(node->children), (int64_t)c.parts.size());
        for (size_t i = 0; i < c.parts.size(); ++i) {
            Node* part = Child(node, (int64_t)i);
            std::string name = c.parts[i].substr(0, c.parts[i].find(':'));
            int square = std::stoi(c.parts[i].substr(c.parts[i].find(':') + 1));
            EXPECT_EQ(part->name, name);
            EXPECT_EQ(part->material ? std::string("P/") + part->material->name
                                     : std::string("P/no material"),
                      name);
            ASSERT_NE(part->mesh, nullptr);
            EXPECT_EQ(part->mesh->vertexCount, 4u);
            EXPECT_EQ(part->mesh->indexCount, 6);
            EXPECT_EQ(part->mesh->positions[0], (float)square);
        }
        EXPECT_NE(log.text.find(", in 4 parts\n"), std::string::npos);
    }
}

TEST(FBX, FileAskingForTooMuchIsRefusedWithAMessage) {
    // 70 kilobytes that claim an array of 16 million doubles.
    std::vector<Element> top = {
        Header(7400),
        E("Objects", {},
          {Model(1, "P", "Mesh"), E("Geometry", {L(2), N("G", "Geometry"), S("Mesh")},
                                    {E("Vertices", {Claimed(FBX_MAX_ARRAY_VALUES + 1, 140000)})})}),
        E("Connections", {}, {C(1, 0), C(2, 1)})};
    std::string path = WriteTemp("greedy.fbx", WriteBinary(top, 7400, true));
    AssertCapture asserts;
    LogCapture log;
    EXPECT_EQ(FBX_Load(path.c_str()), nullptr);
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_NE(asserts.reports[0].find(path + ": too large at byte "), std::string::npos)
        << asserts.reports[0];
    EXPECT_NE(asserts.reports[0].find(": arrays hold more than 16777216 numbers in all\n"),
              std::string::npos)
        << asserts.reports[0];
}

namespace {

// A small texture: rows bottom first, each pixel 0xRRGGBB from `colour`.
Image* MakeTexture(const std::string& file, int width, int height,
                   uint32_t (*colour)(int x, int y, int width, int height)) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = colour(x, y, width, height);
            rgba.insert(rgba.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, 255});
        }
    std::string path = WriteTemp(file, "");
    EXPECT_TRUE(TestGL_WritePNG(path, rgba, width, height));
    return Image_LoadFile(path.c_str(), 0);
}

// Draws the scene flat (no light, white) looking down -z at x and y from
// -1 to 1 across the 640 x 480 picture... scaled to fit (x0..x1, y0..y1).
std::vector<uint8_t> RenderFlat(Scene* scene, float x0, float x1, float y0, float y1) {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(x0, x1, y0, y1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Scene_Draw(scene);
    return TestGL_ReadPixels(0, 0, 640, 480);
}

uint32_t PixelAt(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = &rgba[((size_t)y * 640 + x) * 4];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

} // namespace

TEST(FBXGL, TexturedQuadReadsUprightAndUnmirrored) {
    REQUIRE_GL();
    // A quad with the usual FBX texture coordinates: (0, 0) at the
    // picture's bottom left corner, (1, 1) at its top right.
    std::vector<double> corners = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    Element uv = Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex", "IndexToDirect",
                       {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 3});
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = LoadModel("textured.fbx", corners, {0, 1, 2, ~3}, {uv}, {"Picture"});
    ASSERT_NE(scene, nullptr);
    // The picture: red top left, green top right, blue below.
    Image* picture = MakeTexture("picture.png", 4, 4, [](int x, int y, int w, int h) {
        return y < h / 2 ? 0x0000ffu : x < w / 2 ? 0xff0000u : 0x00ff00u;
    });
    Scene_SetAllMaterialTextures(scene, picture);
    std::vector<uint8_t> pixels = RenderFlat(scene, -1.5f, 1.5f, -1.5f, 1.5f);
    TestGL_WritePNG(TestPath_Binary("fbx_textured_quad.png"), pixels, 640, 480);
    EXPECT_EQ(PixelAt(pixels, 240, 330), 0xff0000u); // top left
    EXPECT_EQ(PixelAt(pixels, 400, 330), 0x00ff00u); // top right
    EXPECT_EQ(PixelAt(pixels, 240, 150), 0x0000ffu); // bottom
    EXPECT_EQ(PixelAt(pixels, 400, 150), 0x0000ffu);
}

TEST(FBXGL, EachMaterialDrawsItsOwnFaces) {
    REQUIRE_GL();
    std::vector<double> vertices;
    for (int x = 0; x <= 3; ++x)
        vertices.insert(vertices.end(), {(double)x, 0, 0, (double)x, 1, 0});
    std::vector<int32_t> squares;
    for (int32_t x = 0; x < 3; ++x)
        squares.insert(squares.end(), {2 * x, 2 * x + 2, 2 * x + 3, ~(2 * x + 1)});
    AssertCapture asserts;
    LogCapture log;
    Scene* scene = LoadModel("three.fbx", vertices, squares,
                             {MaterialLayer("ByPolygon", {2, 0, 1})}, {"Red", "Green", "Blue"});
    ASSERT_NE(scene, nullptr);
    Scene_SetMaterialTexture(
        scene, "Red", MakeTexture("red.png", 2, 2, [](int, int, int, int) { return 0xff0000u; }));
    Scene_SetMaterialTexture(scene, "Green", MakeTexture("green.png", 2, 2, [](int, int, int, int) {
                                 return 0x00ff00u;
                             }));
    Scene_SetMaterialTexture(
        scene, "Blue", MakeTexture("blue.png", 2, 2, [](int, int, int, int) { return 0x0000ffu; }));
    std::vector<uint8_t> pixels = RenderFlat(scene, 0, 3, 0, 1);
    TestGL_WritePNG(TestPath_Binary("fbx_three_materials.png"), pixels, 640, 480);
    EXPECT_EQ(PixelAt(pixels, 107, 240), 0x0000ffu); // square 0: material 2
    EXPECT_EQ(PixelAt(pixels, 320, 240), 0xff0000u); // square 1: material 0
    EXPECT_EQ(PixelAt(pixels, 533, 240), 0x00ff00u); // square 2: material 1
}
