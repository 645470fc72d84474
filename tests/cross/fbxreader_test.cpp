// The FBX reader on files of our own: the same model as binary (32- and
// 64-bit headers, raw and compressed arrays) and as text, attribute and
// material mappings, axis and unit conversion, refusal of broken input with
// the place of the fault, and of files that ask for too much.
#include "cross/fbx_fixture.h"
#include "ruvo/ruvo-fbxreader.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace fbxfixture;

namespace {

// Left zeroed, the options ask for no conversion, as the unconverted cases of the axis test show
// (a Y-up file in centimetres keeps a root scale of 1). With convert set, the scene is brought to
// right-handed Y-up in metres. A non-null result belongs to the caller, and each test hands it
// back with FBXReader_Free.
FBXScene* Load(const std::string& bytes, FBXError* error, bool convert = false) {
    FBXLoadOptions options = {};
    if (convert) {
        options.target_axes = FBXAxes_RightHandedYUp;
        options.target_unit_meters = 1.0;
    }
    return FBXReader_LoadMemory(bytes.data(), bytes.size(), &options, error);
}

// Everything the importer reads, as text, for comparing two loads.
void Describe(std::ostringstream& out, const FBXNode* node, int depth) {
    // One line per node: its name is indented by its depth, then the translation and the Euler
    // angles as stored, not the matrix built from them.
    out << std::string(depth, ' ') << node->name << " t(" << node->local_transform.translation.x
        << "," << node->local_transform.translation.y << "," << node->local_transform.translation.z
        << ") r(" << node->euler_rotation.x << "," << node->euler_rotation.y << ","
        << node->euler_rotation.z << ")";
    if (const FBXMesh* m = node->mesh) {
        out << " mesh " << m->name << " faces " << m->faces.count << " tris " << m->num_triangles;
        // One bracket per corner (num_indices of them), giving position, normal and UV. Meshes
        // without normals or UVs, such as Inner, are read here as well, so this relies on the
        // checked accessors answering for absent attributes.
        for (size_t c = 0; c < m->num_indices; ++c) {
            FBXVec3 p = m->vertex_position[c], n = m->vertex_normal[c];
            FBXVec2 uv = m->vertex_uv[c];
            out << " [" << p.x << "," << p.y << "," << p.z << "|" << n.x << "," << n.y << "," << n.z
                << "|" << uv.x << "," << uv.y << "]";
        }
    }
    // Materials go in list order, so the compared text also fixes the order in which a node's
    // materials were linked.
    for (size_t i = 0; i < node->materials.count; ++i) out << " mat " << node->materials[i]->name;
    if (const FBXLight* l = node->light)
        out << " light " << l->type << " " << l->outer_angle << " " << l->decay << " "
            << l->intensity;
    out << "\n";
    // Children recurse in list order at depth + 1. Two loads compare equal only if the hierarchy
    // and the order of siblings match too.
    for (size_t i = 0; i < node->children.count; ++i) Describe(out, node->children[i], depth + 1);
}

// The stream keeps its default precision of six significant digits. Differences below that between
// two encodings of the same value are not seen, and anything larger shows up as a text mismatch.
std::string Describe(const FBXScene* scene) {
    std::ostringstream out;
    Describe(out, scene->root_node, 0);
    return out.str();
}

// Linear scan over every node, root included, returning the first whose name matches, or nullptr.
// Most callers dereference the result unchecked, so the name must exist in the scene.
const FBXNode* FindNode(const FBXScene* scene, const char* name) {
    for (size_t i = 0; i < scene->nodes.count; ++i)
        if (strcmp(scene->nodes[i]->name, name) == 0) return scene->nodes[i];
    return nullptr;
}

// cols[j] is column j of an affine matrix, with cols[3] as the translation. Only rows 0 to 2 are
// filled, and row 3 stays the identity row from Identity(), so these matrices compose with the
// fixture's Translate, Scale and Euler.
Mat4 ToMat4(const FBXMatrix& f) {
    Mat4 r = Identity();
    for (int j = 0; j < 4; ++j) {
        r.m[0][j] = f.cols[j].x;
        r.m[1][j] = f.cols[j].y;
        r.m[2][j] = f.cols[j].z;
    }
    return r;
}

// T R S of a reader transform.
Mat4 ToMat4(const FBXTransform& t) {
    // A unit quaternion is assumed, since the formula has no normalisation. Example: 90 degrees
    // about z is q = (0, 0, 0.7071, 0.7071), which gives m[0][0] = 1 - 2*0.5 = 0, m[0][1] = -1 and
    // m[1][0] = 1, so x turns onto y.
    const FBXQuat& q = t.rotation;
    Mat4 r = Identity();
    r.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2 * (q.x * q.y - q.z * q.w);
    r.m[0][2] = 2 * (q.x * q.z + q.y * q.w);
    r.m[1][0] = 2 * (q.x * q.y + q.z * q.w);
    r.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2 * (q.y * q.z - q.x * q.w);
    r.m[2][0] = 2 * (q.x * q.z - q.y * q.w);
    r.m[2][1] = 2 * (q.y * q.z + q.x * q.w);
    r.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    // Scale first, then rotation, then translation: a point p maps to T * R * (S * p).
    return Translate(t.translation.x, t.translation.y, t.translation.z) * r *
           Scale(t.scale.x, t.scale.y, t.scale.z);
}

// Only the top three rows are compared, over all four columns. Both sides are affine, so the
// bottom row carries no information. Each failing entry reports its row and column.
void ExpectMatrix(const Mat4& actual, const Mat4& expected, double tolerance = 1e-5) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "row " << i << " col " << j;
}

// Determinant of the upper-left 3x3 alone; translation does not count. A negative sign means the
// matrix mirrors handedness.
double Determinant(const Mat4& a) {
    const double(*m)[4] = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// One model (and its children) hanging from the root, in a file with the
// given header elements in front.
std::string OneModelFile(std::vector<Element> models, std::vector<Element> links,
                         std::vector<Element> front = {}) {
    // The header comes first, then the caller's front elements (a model template, for example),
    // then Objects and Connections. The result is always the text encoding, and the vectors are
    // consumed by the moves.
    std::vector<Element> top = {Header(7400)};
    for (Element& e : front) top.push_back(std::move(e));
    top.push_back(E("Objects", {}, std::move(models)));
    top.push_back(E("Connections", {}, std::move(links)));
    return WriteText(top);
}

} // namespace

// Six encodings of one scene. Each must report its own version and text flag, the same creator and
// counts, and the same Describe text as the first case.
TEST(FBXReader, ReadsTheTestSceneInEveryEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t version;
        bool ascii;
    };
    // The cases cover raw and compressed arrays on both sides of 7500, plus two text inputs that
    // differ only by a leading UTF-8 byte-order mark.
    const Case cases[] = {
        {"binary 7100 raw", WriteBinary(TestScene(7100), 7100, false), 7100, false},
        {"binary 7400 compressed", WriteBinary(TestScene(7400), 7400, true), 7400, false},
        {"binary 7500 raw", WriteBinary(TestScene(7500), 7500, false), 7500, false},
        {"binary 7700 compressed", WriteBinary(TestScene(7700), 7700, true), 7700, false},
        {"text 7400", WriteText(TestScene(7400)), 7400, true},
        {"text 7400 after a byte-order mark", "\xef\xbb\xbf" + WriteText(TestScene(7400)), 7400,
         true},
    };
    std::string reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBXError error;
        FBXScene* scene = Load(c.bytes, &error);
        ASSERT_NE(scene, nullptr) << error.description;
        EXPECT_EQ(scene->metadata.version, c.version);
        EXPECT_EQ(scene->metadata.ascii, c.ascii);
        EXPECT_STREQ(scene->metadata.creator, "ruvo tests");
        EXPECT_EQ(scene->nodes.count, 6u);
        EXPECT_EQ(scene->meshes.count, 3u);
        EXPECT_EQ(scene->materials.count, 1u);
        EXPECT_EQ(scene->lights.count, 2u);
        std::string text = Describe(scene);
        // The first case sets the reference. The emptiness test is sound because Describe always
        // writes at least the root's line, so the text is never empty.
        if (reference.empty())
            reference = text;
        else
            EXPECT_EQ(text, reference);
        FBXReader_Free(scene);
    }
}

// Spot checks on one load of the compressed binary scene: the root, the Box quad mesh, the Inner
// mesh with uneven faces, and both lights.
TEST(FBXReader, SceneContent) {
    FBXError error;
    FBXScene* scene = Load(WriteBinary(TestScene(7400), 7400, true), &error);
    ASSERT_NE(scene, nullptr) << error.description;
    const FBXNode* root = scene->root_node;
    EXPECT_TRUE(root->is_root);
    EXPECT_STREQ(root->name, "");
    ASSERT_EQ(root->children.count, 3u);
    EXPECT_STREQ(root->children[0]->name, "Box");
    // With three children, index 3 is one past the end and must give nullptr, not a read outside
    // the list.
    EXPECT_EQ(root->children[3], nullptr); // list indexing is checked

    const FBXNode* box = root->children[0];
    EXPECT_EQ(box->local_transform.translation.y, 2.0f);
    EXPECT_EQ(box->euler_rotation.z, 30.0f);
    ASSERT_NE(box->mesh, nullptr);
    EXPECT_STREQ(box->mesh->name, "BoxMesh");
    EXPECT_EQ(box->mesh->faces.count, 6u);
    // Each of the six quads splits into two triangles: 6 * 2 = 12.
    EXPECT_EQ(box->mesh->num_triangles, 12u);
    // Face 0 has four corners, so face 1 starts at corner 4.
    EXPECT_EQ(box->mesh->faces[1].index_begin, 4u);
    EXPECT_EQ(box->mesh->faces[1].num_indices, 4u);
    EXPECT_EQ(box->mesh->vertex_uv[0].y, 0.75f);
    EXPECT_EQ(box->mesh->vertex_normal[4].y, 1.0f);
    EXPECT_EQ(box->mesh->vertex_position[999].x, 0.0f); // a corner past the end reads zero
    ASSERT_EQ(box->materials.count, 1u);
    EXPECT_STREQ(box->materials[0]->name, "Paint");

    const FBXMesh* inner = FindNode(scene, "Inner")->mesh;
    EXPECT_EQ(inner->faces.count, 3u);
    EXPECT_EQ(inner->faces[1].num_indices, 5u);
    // A two-corner face stays in the face list but adds no triangle. A face of n corners adds n -
    // 2 triangles, and never fewer than zero.
    EXPECT_EQ(inner->faces[2].num_indices, 2u);
    EXPECT_EQ(inner->num_triangles, 4u); // 1 + 3 + 0
    EXPECT_FALSE(inner->vertex_normal.exists);
    EXPECT_FALSE(inner->vertex_uv.exists);

    const FBXLight* lamp = FindNode(scene, "Lamp")->light;
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->type, FBX_LIGHT_SPOT);
    EXPECT_EQ(lamp->outer_angle, 40.0f);
    EXPECT_EQ(lamp->decay, FBX_LIGHT_DECAY_LINEAR);
    EXPECT_FLOAT_EQ(lamp->intensity, 0.5f);
    EXPECT_EQ(lamp->color.y, 0.25f);
    EXPECT_STREQ(lamp->name, "LampLight");
    EXPECT_EQ(FindNode(scene, "Sun")->light->type, FBX_LIGHT_DIRECTIONAL);
    FBXReader_Free(scene);
}

TEST(FBXReader, AttributeMappings) {
    // Two triangles over four control points; corner c of the file gets
    // the normal (x, 0, 0) whose x this table expects.
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // The last corner of each polygon is stored bitwise-negated, so ~2 is -3 and closes the first
    // triangle. The corners refer to control points 0 1 2 | 0 2 3.
    std::vector<int32_t> faces = {0, 1, ~2, 0, 2, ~3};
    // Each x becomes the normal (x, 0, 0). Only x is compared later, so x alone carries the value
    // under test.
    auto normals = [](std::vector<double> xs) {
        std::vector<double> out;
        for (double x : xs) out.insert(out.end(), {x, 0, 0});
        return out;
    };
    struct Case {
        const char* mapping;
        const char* reference;
        std::vector<double> values;
        std::vector<int32_t> index;
        std::vector<float> expected;
    };
    // Worked example for ByVertex Direct: the corners use control points 0,1,2,0,2,3, so the
    // values {1,2,3,4} come out as 1,2,3,1,3,4. "ByVertice" is read like "ByVertex" and is indexed
    // per control point: {0,1,0,1} gives 5,6,5,6 per point, hence 5,6,5,5,5,6. In the clamped case
    // both 5 and -1 land on the last value, 8. The short Direct list gives its last value, 2, to
    // corners 2 to 5.
    const Case cases[] = {
        {"ByPolygonVertex", "Direct", {1, 2, 3, 4, 5, 6}, {}, {1, 2, 3, 4, 5, 6}},
        {"ByPolygonVertex", "IndexToDirect", {7, 8}, {1, 1, 0, 0, 1, 0}, {8, 8, 7, 7, 8, 7}},
        {"ByVertex", "Direct", {1, 2, 3, 4}, {}, {1, 2, 3, 1, 3, 4}},
        {"ByVertice", "IndexToDirect", {5, 6}, {0, 1, 0, 1}, {5, 6, 5, 5, 5, 6}},
        {"ByControlPoint", "Direct", {1, 2, 3, 4}, {}, {1, 2, 3, 1, 3, 4}},
        {"ByPolygon", "Direct", {9, 10}, {}, {9, 9, 9, 10, 10, 10}},
        {"ByPolygon", "IndexToDirect", {9, 10}, {1, 0}, {10, 10, 10, 9, 9, 9}},
        {"AllSame", "Direct", {3}, {}, {3, 3, 3, 3, 3, 3}},
        {"AllSame", "IndexToDirect", {3, 4}, {1}, {4, 4, 4, 4, 4, 4}},
        // Out-of-range references are clamped to the last value.
        {"ByPolygonVertex", "IndexToDirect", {7, 8}, {5, -1, 0, 0, 99, 0}, {8, 8, 7, 7, 8, 7}},
        {"ByPolygonVertex", "Direct", {1, 2}, {}, {1, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mapping) + " " + c.reference);
        std::vector<Element> top = {
            Header(7400),
            E("Objects", {},
              {Model(1, "M", "Mesh"),
               Geometry(2, "G", vertices, faces,
                        {Layer("LayerElementNormal", "Normals", "NormalsIndex", c.mapping,
                               c.reference, normals(c.values), c.index)})}),
            E("Connections", {}, {C(1, 0), C(2, 1)})};
        // Every case is checked in raw binary and in text, so the same mapping logic must hold for
        // both parsers.
        for (const std::string& bytes : {WriteBinary(top, 7400, false), WriteText(top)}) {
            FBXError error;
            FBXScene* scene = Load(bytes, &error);
            ASSERT_NE(scene, nullptr) << error.description;
            const FBXMesh* mesh = scene->meshes[0];
            ASSERT_TRUE(mesh->vertex_normal.exists);
            // Exact comparison is fine here because these small integers are exact in float.
            for (size_t k = 0; k < 6; ++k) EXPECT_EQ(mesh->vertex_normal[k].x, c.expected[k]) << k;
            FBXReader_Free(scene);
        }
    }
}

TEST(FBXReader, MaterialLayerGivesEachFaceItsMaterial) {
    // Four triangles; the table gives each face's material number.
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Four triangles whose corners start at 0, 3, 6 and 9. The per-corner case relies on this,
    // since faces take the values at those positions: 5, 6, 7, 8.
    std::vector<int32_t> faces = {0, 1, ~2, 0, 2, ~3, 1, 2, ~3, 0, 1, ~3};
    const uint32_t none = FBX_NO_MATERIAL;
    struct Case {
        const char* what;
        const char* mapping;
        std::vector<int32_t> materials;
        std::vector<uint32_t> expected; // empty: no per-face list
    };
    // In "negative means none", -1 becomes FBX_NO_MATERIAL rather than being clamped. A short list
    // gives its last entry to the remaining faces: {1, 3} becomes 1, 3, 3, 3. An unrecognised
    // mapping such as ByEdge leaves the list empty, the same as having no layer.
    const Case cases[] = {
        {"no layer", nullptr, {}, {}},
        {"one for all", "AllSame", {2}, {2, 2, 2, 2}},
        {"one per face", "ByPolygon", {0, 2, 1, 0}, {0, 2, 1, 0}},
        {"a short list repeats its last entry", "ByPolygon", {1, 3}, {1, 3, 3, 3}},
        {"negative means none", "ByPolygon", {0, -1, 1, 0}, {0, none, 1, 0}},
        {"per corner: a face takes its first corner's",
         "ByPolygonVertex",
         {5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0},
         {5, 6, 7, 8}},
        {"an unknown mapping is no layer", "ByEdge", {1, 1, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> layers;
        // With a null mapping no material layer is written at all. That is the "no layer" case.
        if (c.mapping) layers.push_back(MaterialLayer(c.mapping, c.materials));
        std::vector<Element> top = {
            Header(7400),
            E("Objects", {}, {Model(1, "M", "Mesh"), Geometry(2, "G", vertices, faces, layers)}),
            E("Connections", {}, {C(1, 0), C(2, 1)})};
        for (const std::string& bytes : {WriteBinary(top, 7400, true), WriteText(top)}) {
            FBXError error;
            FBXScene* scene = Load(bytes, &error);
            ASSERT_NE(scene, nullptr) << error.description;
            const FBXMesh* mesh = scene->meshes[0];
            // The count must match exactly, so with no usable layer the mesh has zero per-face
            // entries, not a list filled with FBX_NO_MATERIAL.
            ASSERT_EQ(mesh->face_material.count, c.expected.size());
            for (size_t f = 0; f < c.expected.size(); ++f)
                EXPECT_EQ(mesh->face_material[f], c.expected[f]) << f;
            FBXReader_Free(scene);
        }
    }
}

TEST(FBXReader, AxisAndUnitConversionSitsOnTheRoot) {
    // Where the root takes the file's right, up and front axes: onto x, y
    // and z of the target (right-handed Y-up), times the unit in metres.
    struct Case {
        const char* what;
        // The fields of Axes read below are coord, up and front, each with a sign. Together they
        // say which file axis points right, up and front.
        Axes axes;
        double unit;
        bool convert;
        // The unit is the file's length in centimetres. Converted to metres, the scale is unit /
        // 100: inches give 2.54 / 100 = 0.0254. Unconverted, the scale stays 1 whatever the unit.
        double scale; // the root's length for one file unit
        bool mirrored;
    };
    const Case cases[] = {
        {"Y-up in cm, kept", kYUp, 1, false, 1, false},
        {"Y-up in cm to metres", kYUp, 1, true, 0.01, false},
        {"Z-up in m", kZUp, 100, true, 1, false},
        {"Z-up kept", kZUp, 100, false, 1, false},
        {"X-up in inches", {0, 1, 1, 1, 2, 1}, 2.54, true, 0.0254, false},
        {"left-handed in m", kLeftHanded, 100, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBXError error;
        FBXScene* scene =
            Load(WriteBinary(TestScene(7400, c.axes, c.unit), 7400, false), &error, c.convert);
        ASSERT_NE(scene, nullptr) << error.description;
        const FBXNode* root = scene->root_node;
        // All of the conversion sits on the root. Its local transform equals its world transform,
        // because nothing is above it.
        Mat4 conversion = ToMat4(root->node_to_world);
        ExpectMatrix(ToMat4(root->local_transform), conversion);
        // The file's axes as vectors: {axis, sign} for right, up and front.
        const int axis[3][2] = {{c.axes.coord, c.axes.coordSign},
                                {c.axes.up, c.axes.upSign},
                                {c.axes.front, c.axes.frontSign}};
        for (int k = 0; k < 3; ++k)
            for (int row = 0; row < 3; ++row) {
                // Column axis[k][0] times its sign is where file axis k goes. Converted, that is
                // target axis k times the scale. Unconverted, it is the file axis itself, which
                // amounts to the 3x3 being scale times the identity.
                double expected = c.convert ? (row == k ? c.scale : 0)
                                            : (row == axis[k][0] ? axis[k][1] * c.scale : 0);
                EXPECT_NEAR(conversion.m[row][axis[k][0]] * axis[k][1], expected, 1e-6)
                    << "file axis " << k << " row " << row;
            }
        // Axis swaps with their signs and a positive scale keep the determinant positive. Only
        // converting a left-handed file mirrors.
        EXPECT_EQ(Determinant(conversion) < 0, c.mirrored && c.convert);
        // The conversion lives in the root's matrix only; its Euler angles stay zero.
        EXPECT_EQ(root->euler_rotation.x, 0.0f);
        // The file's own numbers stay as they are; the children's place
        // includes the conversion.
        const FBXNode* box = root->children[0];
        EXPECT_EQ(box->local_transform.translation.z, 3.0f);
        // The Box's world matrix is the root conversion applied to its unconverted local
        // transform: translation (1, 2, 3) and XYZ rotation (10, 20, 30).
        Mat4 expected = conversion * Translate(1, 2, 3) * Euler("XYZ", 10, 20, 30);
        ExpectMatrix(ToMat4(box->node_to_world), expected);
        FBXReader_Free(scene);
    }
}

TEST(FBXReader, IntegerPropertiesWithoutAnIntegerValueReadAsAbsent) {
    // An up axis, light type and decay type of NaN, an infinity or a number
    // past 64 bits: the file's axes come out left-handed Y-up as if the up
    // axis were not given, the light a point light without decay.
    auto file = [](double bad) {
        // UpAxis is written as a double holding the bad value. The other four axis settings are
        // valid integers, so only the up axis falls back to its default.
        Element settings =
            E("GlobalSettings", {},
              {E("Properties70", {},
                 {P("UpAxis", "double", {bad}), PI("FrontAxis", 2), PI("FrontAxisSign", 1),
                  PI("CoordAxis", 0), PI("CoordAxisSign", -1)})});
        // A light attribute with id 400, linked to model 1, whose LightType and DecayType are both
        // the same bad double.
        Element light = E("NodeAttribute", {L(400), N("Lamp", "NodeAttribute"), S("Light")},
                          {E("Properties70", {},
                             {P("LightType", "double", {bad}), P("DecayType", "double", {bad})})});
        return std::vector<Element>{Header(7400), settings,
                                    E("Objects", {}, {Model(1, "Lamp", "Light"), light}),
                                    E("Connections", {}, {C(1, 0), C(400, 1)})};
    };
    // 2^63 is one above the largest signed 64-bit integer, so it cannot be read as an int64
    // without overflow.
    const double notANumber = std::nan(""), inf = INFINITY;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Text writes NaN and infinity as words unless they carry a minus sign.
    const Case cases[] = {
        {"binary NaN", WriteBinary(file(notANumber), 7400, false)},
        {"binary infinity", WriteBinary(file(inf), 7400, false)},
        {"binary minus infinity", WriteBinary(file(-inf), 7400, false)},
        {"binary 1e300", WriteBinary(file(1e300), 7400, false)},
        {"binary 2^63", WriteBinary(file(9223372036854775808.0), 7400, false)},
        {"text -nan", WriteText(file(-notANumber))},
        {"text -inf", WriteText(file(-inf))},
        {"text 1e300", WriteText(file(1e300))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBXError error;
        FBXScene* scene = Load(c.bytes, &error);
        ASSERT_NE(scene, nullptr) << error.description;
        // CoordAxis 0 with sign -1 gives -X, FrontAxis 2 with sign 1 gives +Z, and the up axis
        // falls back to +Y.
        EXPECT_EQ(scene->metadata.axes.right, FBX_AXIS_NEGATIVE_X);
        EXPECT_EQ(scene->metadata.axes.up, FBX_AXIS_POSITIVE_Y);
        EXPECT_EQ(scene->metadata.axes.front, FBX_AXIS_POSITIVE_Z);
        ASSERT_EQ(scene->lights.count, 1u);
        EXPECT_EQ(scene->lights[0]->type, FBX_LIGHT_POINT);
        EXPECT_EQ(scene->lights[0]->decay, FBX_LIGHT_DECAY_NONE);
        FBXReader_Free(scene);
    }
}

TEST(FBXReader, LocalTransformFoldsPivotsOffsetsAndRotations) {
    // RotationOrder 4 is read as ZXY, as checked below. RotationActive 1 is what lets the pre- and
    // post-rotations take effect in this file.
    Element model = ModelWith(
        1, "Pivoted", "Null",
        {P("Lcl Translation", "Lcl Translation", {1, 2, 3}),
         P("Lcl Rotation", "Lcl Rotation", {20, -30, 90}), PI("RotationOrder", 4),
         P("Lcl Scaling", "Lcl Scaling", {2, 1, 0.5}), P("RotationOffset", "Vector3D", {0, 0, 5}),
         P("RotationPivot", "Vector3D", {1, 0, 0}), P("ScalingOffset", "Vector3D", {0, 0.5, 0}),
         P("ScalingPivot", "Vector3D", {0, 1, -1}), P("PreRotation", "Vector3D", {90, 0, 0}),
         P("PostRotation", "Vector3D", {0, 30, 10}), PI("RotationActive", 1)});
    FBXError error;
    FBXScene* scene = Load(OneModelFile({model}, {C(1, 0)}), &error);
    ASSERT_NE(scene, nullptr) << error.description;
    const FBXNode* node = FindNode(scene, "Pivoted");
    ASSERT_NE(node, nullptr);
    // T Roff Rp Rpre R Rpost^-1 Rp^-1 Soff Sp S Sp^-1, factor by factor.
    // The post-rotation enters inverted: XYZ (0, 30, 10) undone is ZYX
    // (0, -30, -10).
    Mat4 rotation = Euler("XYZ", 90, 0, 0) * Euler("ZXY", 20, -30, 90) * Euler("ZYX", 0, -30, -10);
    // The factors come in the order of the chain above: T, Roff, Rp, the three rotations, Rp^-1,
    // Soff, Sp, S and Sp^-1. The pivots are undone on the right so that rotation and scale act
    // about them.
    Mat4 expected = Translate(1, 2, 3) * Translate(0, 0, 5) * Translate(1, 0, 0) * rotation *
                    Translate(-1, 0, 0) * Translate(0, 0.5, 0) * Translate(0, 1, -1) *
                    Scale(2, 1, 0.5) * Translate(0, -1, 1);
    ExpectMatrix(ToMat4(node->local_transform), expected);
    // The node hangs straight from an unconverted root, so its world matrix must equal its local
    // one.
    ExpectMatrix(ToMat4(node->node_to_world), expected);
    // Even with pivots and offsets folded into the matrix, the stored scale stays the file's Lcl
    // Scaling: x 2 and z 0.5.
    EXPECT_FLOAT_EQ(node->local_transform.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(node->local_transform.scale.z, 0.5f);
    EXPECT_EQ(node->rotation_order, FBX_ROTATION_ORDER_ZXY);
    // The Euler angles stay those of Lcl Rotation; the pre- and post-rotations do not fold into
    // them.
    EXPECT_EQ(node->euler_rotation.z, 90.0f);
    FBXReader_Free(scene);
}

TEST(FBXReader, InheritTypesPlaceAChildUnderAnUnevenlyScaledParent) {
    // Parent scaled (2, 1, 1); child one unit along x, turned 90 degrees
    // about z. Where the child's x and y axes end up, by inherit type.
    struct Case {
        const char* what;
        // Raw InheritType values as the table maps them: 0 is RrSs, 1 is RSrs and 2 is Rrs.
        int inherit;      // -1: the model leaves it out
        int fromTemplate; // -1: no model template
        FBXInheritType type;
        double x[3], y[3];
    };
    // Worked example for RSrs. The world matrix is S(2,1,1) * T * Rz90. The child's x turns onto
    // y, (0, 1, 0), and y stays unscaled. The child's y turns onto -x and is doubled, giving (-2,
    // 0, 0). RrSs applies the parent scale before the turn, so x becomes (0, 2, 0). Rrs drops it,
    // leaving (0, 1, 0) and (-1, 0, 0).
    const Case cases[] = {
        {"RSrs: the plain product, sheared", 1, -1, FBX_INHERIT_RSRS, {0, 1, 0}, {-2, 0, 0}},
        {"RrSs: parent scale along the child's axes",
         0,
         -1,
         FBX_INHERIT_RRSS,
         {0, 2, 0},
         {-1, 0, 0}},
        {"Rrs: the parent's scale left out", 2, -1, FBX_INHERIT_RRS, {0, 1, 0}, {-1, 0, 0}},
        {"left out, template says RSrs", -1, 1, FBX_INHERIT_RSRS, {0, 1, 0}, {-2, 0, 0}},
        {"left out, no template: RrSs", -1, -1, FBX_INHERIT_RRSS, {0, 2, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Element> childProperties = {P("Lcl Translation", "Lcl Translation", {1, 0, 0}),
                                                P("Lcl Rotation", "Lcl Rotation", {0, 0, 90})};
        // InheritType is written only when the case gives one, so the last two cases test the
        // default.
        if (c.inherit >= 0) childProperties.push_back(PI("InheritType", c.inherit));
        std::vector<Element> front;
        // The model template goes in front of Objects, so it can supply the missing InheritType
        // (RSrs in the fourth case). Without it, RrSs applies.
        if (c.fromTemplate >= 0) front.push_back(ModelTemplate(c.fromTemplate));
        std::string file = OneModelFile(
            {ModelWith(1, "Parent", "Null",
                       {P("Lcl Scaling", "Lcl Scaling", {2, 1, 1}), PI("InheritType", 1)}),
             ModelWith(2, "Child", "Null", childProperties)},
            {C(1, 0), C(2, 1)}, front);
        FBXError error;
        FBXScene* scene = Load(file, &error);
        ASSERT_NE(scene, nullptr) << error.description;
        const FBXNode* child = FindNode(scene, "Child");
        EXPECT_EQ(child->inherit_type, c.type);
        const FBXMatrix& m = child->node_to_world;
        EXPECT_NEAR(m.cols[0].x, c.x[0], 1e-6);
        EXPECT_NEAR(m.cols[0].y, c.x[1], 1e-6);
        EXPECT_NEAR(m.cols[1].x, c.y[0], 1e-6);
        EXPECT_NEAR(m.cols[1].y, c.y[1], 1e-6);
        EXPECT_NEAR(m.cols[2].z, 1, 1e-6);
        EXPECT_NEAR(m.cols[3].x, 2, 1e-6); // the offset is scaled with the parent in every type
        FBXReader_Free(scene);
    }

    // Rrs takes out only the parent's own scale, not its parent's.
    std::string file = OneModelFile(
        {ModelWith(1, "Grandparent", "Null", {P("Lcl Scaling", "Lcl Scaling", {3, 3, 3})}),
         ModelWith(2, "Parent", "Null", {P("Lcl Scaling", "Lcl Scaling", {2, 2, 2})}),
         ModelWith(3, "Joint", "Null",
                   {P("Lcl Translation", "Lcl Translation", {1, 0, 0}), PI("InheritType", 2)})},
        {C(1, 0), C(2, 1), C(3, 2)});
    FBXError error;
    FBXScene* scene = Load(file, &error);
    ASSERT_NE(scene, nullptr) << error.description;
    ExpectMatrix(ToMat4(FindNode(scene, "Joint")->node_to_world),
                 Translate(6, 0, 0) * Scale(3, 3, 3));
    FBXReader_Free(scene);
}

TEST(FBXReader, GeometryTransformMovesTheMeshNotTheChildren) {
    // GeometricTranslation, GeometricRotation and GeometricScaling make up the geometry transform.
    // It is applied after the node's own transform and only to the mesh.
    Element part = ModelWith(1, "Part", "Mesh",
                             {P("Lcl Translation", "Lcl Translation", {1, 0, 0}),
                              P("Lcl Rotation", "Lcl Rotation", {0, 0, 90}),
                              P("GeometricTranslation", "Vector3D", {0, 0, 2}),
                              P("GeometricRotation", "Vector3D", {0, 90, 0}),
                              P("GeometricScaling", "Vector3D", {1, 2, 1})});
    Element tip = ModelWith(2, "Tip", "Null", {P("Lcl Translation", "Lcl Translation", {0, 1, 0})});
    FBXError error;
    FBXScene* scene = Load(OneModelFile({part, tip}, {C(1, 0), C(2, 1)}), &error);
    ASSERT_NE(scene, nullptr) << error.description;
    const FBXNode* node = FindNode(scene, "Part");
    Mat4 frame = Translate(1, 0, 0) * Turn('z', 90);
    Mat4 geometry = Translate(0, 0, 2) * Turn('y', 90) * Scale(1, 2, 1);
    ExpectMatrix(ToMat4(node->node_to_world), frame);
    ExpectMatrix(ToMat4(node->geometry_transform), geometry);
    // The geometry transform is applied in node space, to the right of the frame.
    ExpectMatrix(ToMat4(node->geometry_to_world), frame * geometry);
    // Tip is a child of Part and sees only the frame, not the geometry offset, rotation or scale.
    ExpectMatrix(ToMat4(FindNode(scene, "Tip")->node_to_world), frame * Translate(0, 1, 0));
    FBXReader_Free(scene);
}

TEST(FBXReader, PivotsAndPreRotationMoveTheTranslation) {
    Element model = Model(1, "Pivoted", "Null", {1, 0, 0}, {0, 0, 90});
    // The model's second child element takes the extra property records. A Model built with a
    // translation and a rotation is assumed to have that element there.
    Element& props = model.children[1];
    props.children.push_back(P("RotationPivot", "Vector3D", {1, 0, 0}));
    props.children.push_back(P("RotationOffset", "Vector3D", {0, 0, 5}));
    std::vector<Element> top = {Header(7400), E("Objects", {}, {model}),
                                E("Connections", {}, {C(1, 0)})};
    FBXError error;
    FBXScene* scene = Load(WriteText(top), &error);
    ASSERT_NE(scene, nullptr) << error.description;
    // T + Roff + Rp - R Rp = (1,0,0) + (0,0,5) + (1,0,0) - (0,1,0).
    FBXVec3 t = scene->root_node->children[0]->local_transform.translation;
    // R Rp here is (1, 0, 0) turned 90 degrees about z, which is (0, 1, 0). The pivot rotation is
    // folded into a plain translation of (2, -1, 5), with the rotation itself unchanged.
    EXPECT_NEAR(t.x, 2.0f, 1e-5f);
    EXPECT_NEAR(t.y, -1.0f, 1e-5f);
    EXPECT_NEAR(t.z, 5.0f, 1e-5f);
    FBXReader_Free(scene);
}

TEST(FBXReader, HierarchyLoopsAndDepth) {
    // A parent link back into the own subtree is ignored rather than followed.
    std::vector<Element> loop = {
        Header(7400),
        E("Objects", {}, {Model(1, "A", "Null"), Model(2, "B", "Null"), Model(3, "C", "Null")}),
        E("Connections", {}, {C(1, 2), C(2, 3), C(3, 1), C(1, 1)})};
    FBXError error;
    FBXScene* scene = Load(WriteBinary(loop, 7400, false), &error);
    ASSERT_NE(scene, nullptr) << error.description;
    // Four nodes are the root plus A, B and C: no model is dropped. Breaking the loop leaves
    // exactly one of them directly under the root.
    EXPECT_EQ(scene->nodes.count, 4u);
    EXPECT_EQ(scene->root_node->children.count, 1u);
    FBXReader_Free(scene);

    // A chain deeper than the node limit is refused.
    std::vector<Element> objects, links;
    // Model 1 hangs from the root (id 0) and each later model from the one before. That makes a
    // chain one level deeper than FBX_MAX_NODE_DEPTH allows.
    for (int i = 1; i <= FBX_MAX_NODE_DEPTH + 1; ++i) {
        objects.push_back(Model(i, "N" + std::to_string(i), "Null"));
        links.push_back(C(i, i - 1));
    }
    std::vector<Element> deep = {Header(7400), E("Objects", {}, objects),
                                 E("Connections", {}, links)};
    // The same error value is reused; a failing load must fill it in again with the depth error.
    scene = Load(WriteBinary(deep, 7400, false), &error);
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(error.type, FBX_ERROR_TOO_DEEP);
    EXPECT_STREQ(error.description, "node hierarchy deeper than 256 levels");
}

TEST(FBXReader, RefusesBrokenInput) {
    const std::string good = WriteBinary(TestScene(7400), 7400, true);
    const std::string text = WriteText(TestScene(7400));
    // Overwrites bytes.size() bytes of the good file at the given offset, keeping the length
    // unchanged, so only the patched field is wrong.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // The first record starts at 27: its end offset is the first field.
    size_t firstArray = good.find("Vertices") + 8; // the array's type code follows the name
    // One A wrapped 40 times is 41 nested records, past the record depth of 32 named in the
    // expected message.
    Element chain = E("A");
    for (int i = 0; i < 40; ++i) chain = E("A", {}, {chain});
    std::string nested = WriteBinary({chain}, 7400, false);
    std::string badZlib = good;
    // From the array's type code, the count is at +1, the encoding at +5 and the packed data
    // starts at +13. Flipping the top bit of that first data byte spoils the zlib header.
    badZlib[firstArray + 13] ^= 0x80; // the zlib header's first byte
    struct Case {
        const char* what;
        std::string bytes;
        FBXErrorType type;
        const char* description; // a part of it
    };
    // The description column needs only to be a substring of the reader's message. The end-offset
    // case checks that the message quotes the record's name and the patched end value.
    const Case cases[] = {
        {"empty", "", FBX_ERROR_NOT_FBX, "neither"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), FBX_ERROR_NOT_FBX, "neither"},
        {"other text", "hello world\n", FBX_ERROR_NOT_FBX, "expected 'Name:'"},
        {"header only", good.substr(0, 20), FBX_ERROR_NOT_FBX, "expected"},
        {"version 8000", patched(23, std::string("\x40\x1f\0\0", 4)), FBX_ERROR_UNSUPPORTED,
         "version 8000"},
        {"cut inside the first record", good.substr(0, 60), FBX_ERROR_CORRUPT, "claims to end"},
        {"end offset past the file", patched(27, std::string("\xff\xff\xff\x00", 4)),
         FBX_ERROR_CORRUPT, "FBXHeaderExtension' claims to end at 16777215"},
        {"bad zlib stream", badZlib, FBX_ERROR_DECOMPRESS, "zlib"},
        {"array claims more than its bytes unpack to",
         patched(firstArray + 1, std::string("\xff\xff\xff\x0f", 4)), FBX_ERROR_CORRUPT, "claim"},
        {"unknown array encoding", patched(firstArray + 5, std::string("\x07", 1)),
         FBX_ERROR_UNSUPPORTED, "encoding 7"},
        {"records nested 40 deep", nested, FBX_ERROR_TOO_DEEP, "deeper than 32"},
        {"text cut in a string", text.substr(0, text.find("Box") + 1), FBX_ERROR_TRUNCATED,
         "never closed"},
        {"text cut in a block", text.substr(0, text.find("Properties70")), FBX_ERROR_TRUNCATED,
         "inside a block"},
        {"text with a stray brace", "}\n", FBX_ERROR_NOT_FBX, "'}'"},
        {"text without a header", "Objects: {\n}\n", FBX_ERROR_NOT_FBX, "FBXHeaderExtension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBXError error;
        // Every case must refuse the input outright, with no partial scene, and classify the fault
        // by type.
        FBXScene* scene = Load(c.bytes, &error);
        EXPECT_EQ(scene, nullptr);
        EXPECT_EQ(error.type, c.type) << error.description;
        EXPECT_NE(std::string(error.description).find(c.description), std::string::npos)
            << error.description;
        FBXReader_Free(scene);
    }
}

TEST(FBXReader, ErrorsSayWhere) {
    // The byte offset of the record or value at fault in a binary file, the
    // line in a text file (counted after a byte-order mark too).
    const std::string good = WriteBinary(TestScene(7400), 7400, false);
    // Expected offsets point at the start of the record's header, not at its name. The cut at
    // objects + 40 falls inside the Objects record.
    size_t objects = good.find("Objects") - 13; // the record header in front of its name
    std::string badType = good;
    size_t vertices = good.find("Vertices") + 8;
    // The type code after "Vertices" becomes 'Q', a code the reader does not know. The fault is
    // reported at that byte.
    badType[vertices] = 'Q';
    std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension: {\n\tFBXVersion: 7400\n}\n"
                       "Objects: {\n\tModel: 1, \"Model::M\", \"Mesh\" {\n\t\t= 3\n";
    struct Case {
        const char* what;
        std::string bytes;
        FBXErrorType type;
        uint64_t offset;
        bool line;
    };
    const Case cases[] = {
        {"binary cut inside the Objects record", good.substr(0, objects + 40), FBX_ERROR_CORRUPT,
         objects, false},
        {"binary value of an unknown type", badType, FBX_ERROR_CORRUPT, vertices, false},
        {"text with a stray character on line 7", text, FBX_ERROR_CORRUPT, 7, true},
        {"the same after a byte-order mark", "\xef\xbb\xbf" + text, FBX_ERROR_CORRUPT, 7, true},
        {"text cut inside a block", text.substr(0, text.find("\t\t= 3")), FBX_ERROR_TRUNCATED, 7,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBXError error;
        EXPECT_EQ(Load(c.bytes, &error), nullptr);
        EXPECT_EQ(error.type, c.type) << error.description;
        EXPECT_EQ(error.offset, c.offset) << error.description;
        EXPECT_EQ(error.offset_is_line, c.line);
    }
    EXPECT_STREQ(FBXReader_ErrorReason(FBX_ERROR_TRUNCATED), "truncated file");
    EXPECT_STREQ(FBXReader_ErrorReason(FBX_ERROR_TOO_LARGE), "too large");
}

TEST(FBXReader, RefusesFilesThatAskForTooMuch) {
    // Each file is small; unpacked or converted it would need hundreds of
    // megabytes. The reader refuses it before allocating that.
    auto file = [](std::vector<Element> objects, std::vector<Element> links) {
        return WriteBinary({Header(7400), E("Objects", {}, std::move(objects)),
                            E("Connections", {}, std::move(links))},
                           7400, true);
    };
    // Deflate packs up to 1032 bytes into one: the least a claim needs.
    auto claim = [](uint64_t count) { return Claimed(count, (size_t)(count * 8 / 1032 + 1)); };
    Element oneHugeArray = E("Geometry", {L(2), N("G", "Geometry"), S("Mesh")},
                             {E("Vertices", {claim(FBX_MAX_ARRAY_VALUES + 1)})});
    // Half the numbers allowed, really there, then a claim for the rest and one more.
    Element twoLargeArrays =
        E("Geometry", {L(2), N("G", "Geometry"), S("Mesh")},
          {E("PolygonVertexIndex", {IA(std::vector<int32_t>(FBX_MAX_ARRAY_VALUES / 2, 7))}),
           E("Vertices", {claim(FBX_MAX_ARRAY_VALUES / 2 + 1)})});
    // One polygon of more corners than all meshes together may have.
    std::vector<int32_t> manyCorners(FBX_MAX_CORNERS + 1, 0);
    // All corners point at control point 0. Only the last one is negated (~0 is -1), so the whole
    // list forms a single polygon.
    manyCorners.back() = ~0;
    // 4000 triangles drawn by 400 nodes: 4.8 million vertex slots.
    std::vector<int32_t> triangles;
    // 4000 triangles of 3 corners are 12000 corners per mesh. Shared by 400 nodes, that makes 4.8
    // million slots against the 4194304 in the message.
    for (int t = 0; t < 4000; ++t) triangles.insert(triangles.end(), {0, 1, ~2});
    std::vector<Element> sharedObjects = {Geometry(2, "G", {0, 0, 0, 1, 0, 0, 0, 1, 0}, triangles)};
    std::vector<Element> sharedLinks;
    for (int i = 0; i < 400; ++i) {
        sharedObjects.push_back(Model(100 + i, "M" + std::to_string(i), "Mesh"));
        sharedLinks.push_back(C(100 + i, 0));
        // Each model hangs from the root, and the one geometry (id 2) is linked under every model.
        sharedLinks.push_back(C(2, 100 + i));
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* description;
    };
    const Case cases[] = {
        {"an array of 16 million doubles", file({oneHugeArray}, {}), "more than 16777216 numbers"},
        {"arrays that together hold too much", file({twoLargeArrays}, {}),
         "more than 16777216 numbers"},
        {"a polygon of 4 million corners",
         file({Model(1, "M", "Mesh"), Geometry(2, "G", {0, 0, 0}, manyCorners)},
              {C(1, 0), C(2, 1)}),
         "more than 4194304 polygon corners"},
        {"a mesh shared by 400 nodes", file(sharedObjects, sharedLinks),
         "more than 4194304 vertex slots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.bytes.size(), 300000u); // bytes, against hundreds of megabytes
        FBXError error;
        // Loaded with conversion, so the per-node vertex slots of the shared mesh are counted too.
        EXPECT_EQ(Load(c.bytes, &error, true), nullptr);
        EXPECT_EQ(error.type, FBX_ERROR_TOO_LARGE) << error.description;
        EXPECT_NE(std::string(error.description).find(c.description), std::string::npos)
            << error.description;
        // A nonzero offset shows the refusal names where in the file the request came from.
        EXPECT_GT(error.offset, 0u);
    }

    // A file too large to read is refused before its bytes are read.
    std::string path = TestPath_TempDir("fbxreader") + "/huge.fbx";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A sparse file one byte over FBX_MAX_FILE_BYTES is created; the message must quote that size.
    ASSERT_EQ(ftruncate(fileno(f), (off_t)FBX_MAX_FILE_BYTES + 1), 0); // sparse: no disk used
    fclose(f);
    FBXError error;
    // Null options are passed here, unlike Load, which always passes a zeroed set.
    EXPECT_EQ(FBXReader_LoadFile(path.c_str(), nullptr, &error), nullptr);
    EXPECT_EQ(error.type, FBX_ERROR_TOO_LARGE);
    EXPECT_NE(std::string(error.description).find("268435457 bytes"), std::string::npos)
        << error.description;
    remove(path.c_str());
}

TEST(FBXReader, EveryTruncationAndByteFlipEndsCleanly) {
    // Whatever happens, a load either fails with a description or gives a
    // scene whose checked accessors stay inside their data.
    const std::string files[] = {WriteBinary(TestScene(7400), 7400, true),
                                 WriteBinary(TestScene(7500), 7500, false),
                                 WriteText(TestScene(7400))};
    // Loads with conversion, so the conversion paths also face the damaged data.
    auto check = [](const std::string& bytes) {
        FBXError error;
        FBXScene* scene = Load(bytes, &error, true);
        if (!scene) {
            EXPECT_NE(error.type, FBX_ERROR_NONE);
            EXPECT_NE(error.description[0], '\0');
            return;
        }
        for (size_t m = 0; m < scene->meshes.count; ++m) {
            const FBXMesh* mesh = scene->meshes[m];
            for (size_t f = 0; f < mesh->faces.count; ++f) {
                FBXFace face = mesh->faces[f];
                // Each face must lie inside the mesh's corners. Each corner's position index must
                // lie inside the position values, and the normal and UV reads must not fault.
                ASSERT_LE((size_t)face.index_begin + face.num_indices, mesh->num_indices);
                for (uint32_t k = 0; k < face.num_indices; ++k) {
                    size_t c = face.index_begin + k;
                    ASSERT_LT(mesh->vertex_position.indices.data[c],
                              mesh->vertex_position.values.count);
                    (void)mesh->vertex_normal[c];
                    (void)mesh->vertex_uv[c];
                }
            }
        }
        FBXReader_Free(scene);
    };
    for (const std::string& file : files) {
        // Every seventh prefix length from 0 upward, so the empty file and cuts at many offsets
        // inside headers, records and text tokens are all tried.
        for (size_t n = 0; n < file.size(); n += 7) check(file.substr(0, n));
        // A fixed seed with a linear congruential step makes every run flip the same bits.
        uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            std::string bytes = file;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Bits from 8 upward choose the byte. The top bits, seed >> 28 & 7, choose one of
                // its eight bits. Each of the 300 copies gets four flips.
                bytes[(seed >> 8) % bytes.size()] ^= (char)(1 << (seed >> 28 & 7));
            }
            check(bytes);
        }
    }
}

TEST(FBXReader, RunningOutOfMemoryFailsTheLoadAsOutOfMemory) {
    // Every limit on the scene's blocks short of what the test scene needs
    // fails the load as out of memory, whichever block it refuses (the root,
    // a node, a mesh, a material, a list or a name), never as a corrupt file
    // and never with part of the scene; the first limit that suffices gives
    // the whole scene.
    const std::string files[] = {WriteBinary(TestScene(7400), 7400, true),
                                 WriteText(TestScene(6100))};
    for (const std::string& bytes : files) {
        FBXError error;
        FBXScene* whole = Load(bytes, &error, true);
        ASSERT_NE(whole, nullptr) << error.description;
        const std::string expected = Describe(whole);
        FBXReader_Free(whole);
        FBXLoadOptions options = {};
        options.target_axes = FBXAxes_RightHandedYUp;
        options.target_unit_meters = 1.0;
        FBXScene* scene = nullptr;
        // The allocation limit rises from 1 until a load succeeds. Each failure in between must
        // report out of memory and nothing else.
        for (options.max_allocations = 1; !scene; ++options.max_allocations) {
            // 10000 attempts bound the loop, so a limit that is never enough fails the test
            // instead of hanging it.
            ASSERT_LT(options.max_allocations, 10000u) << "the limit never suffices";
            scene = FBXReader_LoadMemory(bytes.data(), bytes.size(), &options, &error);
            // The break skips the increment, so max_allocations keeps the first limit that
            // sufficed.
            if (scene) break;
            SCOPED_TRACE(options.max_allocations);
            EXPECT_EQ(error.type, FBX_ERROR_OUT_OF_MEMORY);
            EXPECT_STREQ(error.description, "out of memory");
        }
        EXPECT_GT(options.max_allocations, 20u) << "the scene is made of more blocks than that";
        // A scene loaded under the tightest sufficient limit must describe exactly like the
        // unlimited load.
        EXPECT_EQ(Describe(scene), expected);
        FBXReader_Free(scene);
    }
    EXPECT_STREQ(FBXReader_ErrorReason(FBX_ERROR_OUT_OF_MEMORY), "out of memory");
}

TEST(FBXReader, UnreadableFilesSayWhy) {
    FBXError error;
    // The description quotes the path and the system's reason text.
    EXPECT_EQ(FBXReader_LoadFile("no/such/file.fbx", nullptr, &error), nullptr);
    EXPECT_EQ(error.type, FBX_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(error.description, "cannot open 'no/such/file.fbx': No such file or directory");
    std::string folder = TestPath_Source("tests");
    // Opening a directory also reports FILE_NOT_FOUND. The message tells it apart by saying it is
    // a directory.
    EXPECT_EQ(FBXReader_LoadFile(folder.c_str(), nullptr, &error), nullptr);
    EXPECT_EQ(error.type, FBX_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(std::string(error.description), "cannot read '" + folder + "': Is a directory");
}
