// The generated racing ship (assets/wipeout.fbx) and its livery
// (assets/wipeout_texture.png), read back independently of the engine: the
// binary FBX framing, the scene the show needs (Y-up, one "ship" model with
// one mesh and one material), the mesh's size, budget, normals and texture
// layout, and that the livery's features sit where the layout puts them.
#include "support/test_support.h"
#include "generators/ship/ship_layout.h"
#include "generators/ship/fbx_records.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Reads the whole file in 64 KiB chunks. A file that cannot be opened gives an empty vector, which
// the fixture's SetUp reports as not generated.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// A null parent gives null, so lookups can be chained through missing records without checking
// each step.
const FbxRecord* Child(const FbxRecord* parent, const char* name) {
    return parent ? FbxRecord_Find(*parent, name) : nullptr;
}

// Returns the first value's numbers, or a shared empty vector when the record or its values are
// missing. Being static, the empty vector keeps the returned reference valid after the call.
const std::vector<double>& Numbers(const FbxRecord* parent, const char* name) {
    static const std::vector<double> none;
    const FbxRecord* r = Child(parent, name);
    return r && !r->values.empty() ? r->values[0].numbers : none;
}

// Uses the same fallback as Numbers, giving an empty string.
std::string Text(const FbxRecord* parent, const char* name) {
    const FbxRecord* r = Child(parent, name);
    return r && !r->values.empty() ? r->values[0].text : "";
}

// The asset is read and parsed once for the whole suite. geometry_, model_ and material_ point
// into the static file_, so they stay valid for every test.
class ShipAsset : public ::testing::Test {
  protected:
    // Child accepts a null Objects record, so a bad file leaves the pointers null here instead of
    // failing during suite setup.
    static void SetUpTestSuite() {
        bytes_ = ReadAll(TestPath_Binary("assets/wipeout.fbx"));
        file_ = FbxRecords_Parse(bytes_);
        const FbxRecord* objects = FbxRecord_Find(file_.root, "Objects");
        geometry_ = Child(objects, "Geometry");
        model_ = Child(objects, "Model");
        material_ = Child(objects, "Material");
    }
    void SetUp() override {
        // These asserts run before every test, so a missing or unparsable asset fails each test
        // with its reason before any test reaches geometry_.
        ASSERT_FALSE(bytes_.empty()) << "assets/wipeout.fbx was not generated";
        ASSERT_EQ(file_.error, "");
        ASSERT_NE(geometry_, nullptr);
    }
    // Corner lists of the polygons (the last corner is stored as -(index + 1)).
    static std::vector<std::vector<int>> Polygons() {
        // The list starts with one empty polygon. Each negative index closes the current polygon
        // and opens a new one, so the trailing empty polygon is popped afterwards. For example, 0,
        // 1, -3 gives one triangle with corners 0, 1, 2.
        std::vector<std::vector<int>> polygons(1);
        for (double v : Numbers(geometry_, "PolygonVertexIndex")) {
            int index = static_cast<int>(v);
            polygons.back().push_back(index < 0 ? -index - 1 : index);
            if (index < 0) polygons.emplace_back();
        }
        polygons.pop_back();
        return polygons;
    }
    static std::vector<uint8_t> bytes_;
    static FbxRecordFile file_;
    static const FbxRecord *geometry_, *model_, *material_;
};

std::vector<uint8_t> ShipAsset::bytes_;
FbxRecordFile ShipAsset::file_;
const FbxRecord *ShipAsset::geometry_, *ShipAsset::model_, *ShipAsset::material_;

TEST_F(ShipAsset, BinaryFramingIsFbx74WithItsFooter) {
    EXPECT_EQ(file_.version, 7400u);
    // After the top-level end marker: 16-byte id, zero padding to a multiple
    // of 16, four zeros, the version, 120 zeros, 16 fixed bytes.
    size_t footer = file_.recordsEnd + 16;
    // Rounds up to a multiple of 16; for example, a footer start of 1001 gives 1008.
    size_t padded = (footer + 15) / 16 * 16;
    // The file must end exactly after the four zeros, the 4-byte version, 120 zeros and the 16
    // closing bytes.
    ASSERT_EQ(bytes_.size(), padded + 4 + 4 + 120 + 16);
    for (size_t i = footer; i < padded + 4; i++) EXPECT_EQ(bytes_[i], 0) << "at " << i;
    uint32_t version;
    // memcpy avoids an unaligned read. The version is read in host byte order and compared with
    // 7400.
    std::memcpy(&version, &bytes_[padded + 4], 4);
    EXPECT_EQ(version, 7400u);
    const uint8_t closing[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    EXPECT_EQ(std::memcmp(&bytes_[bytes_.size() - 16], closing, 16), 0);
}

TEST_F(ShipAsset, TruncatedCopiesFailToParse) {
    // The cuts range from inside the header to one byte before the records end. Each prefix must
    // report an error rather than parse as a shorter file.
    for (size_t cut : {size_t(30), bytes_.size() / 3, bytes_.size() / 2, file_.recordsEnd - 1}) {
        std::vector<uint8_t> part(bytes_.begin(), bytes_.begin() + cut);
        EXPECT_NE(FbxRecords_Parse(part).error, "") << "cut at " << cut;
    }
}

TEST_F(ShipAsset, GlobalSettingsAreYUpInMetres) {
    std::map<std::string, double> settings;
    // Each P record holds the property name first and its value last, whatever sits between them.
    for (const FbxRecord* p :
         FbxRecord_FindAll(*Child(Child(&file_.root, "GlobalSettings"), "Properties70"), "P"))
        settings[p->values[0].text] = p->values.back().number;
    const std::pair<const char*, double> expected[] = {
        {"UpAxis", 1},    {"UpAxisSign", 1},    {"FrontAxis", 2},         {"FrontAxisSign", 1},
        {"CoordAxis", 0}, {"CoordAxisSign", 1}, {"UnitScaleFactor", 100}, {"OriginalUpAxis", 1}};
    for (const auto& e : expected) {
        ASSERT_TRUE(settings.count(e.first)) << e.first;
        EXPECT_EQ(settings[e.first], e.second) << e.first;
    }
}

TEST_F(ShipAsset, OneShipModelWithOneMeshAndOneMaterial) {
    const FbxRecord* objects = FbxRecord_Find(file_.root, "Objects");
    EXPECT_EQ(FbxRecord_FindAll(*objects, "Model").size(), 1u);
    EXPECT_EQ(FbxRecord_FindAll(*objects, "Geometry").size(), 1u);
    EXPECT_EQ(FbxRecord_FindAll(*objects, "Material").size(), 1u);
    ASSERT_NE(model_, nullptr);
    ASSERT_NE(material_, nullptr);
    // The explicit length of 11 keeps the embedded zero byte; a plain literal would stop after
    // "ship".
    EXPECT_EQ(model_->values[1].text, std::string("ship\0\1Model", 11));
    EXPECT_EQ(model_->values[2].text, "Mesh");
    EXPECT_EQ(geometry_->values[2].text, "Mesh");

    // Connections: model under the root, mesh and material under the model.
    std::map<int64_t, int64_t> parentOf;
    // Each C record is object-to-object, with the child id before the parent id, and parent 0 is
    // the root.
    for (const FbxRecord* c : FbxRecord_FindAll(*Child(&file_.root, "Connections"), "C")) {
        EXPECT_EQ(c->values[0].text, "OO");
        parentOf[c->values[1].integer] = c->values[2].integer;
    }
    int64_t model = model_->values[0].integer;
    EXPECT_EQ(parentOf[model], 0);
    EXPECT_EQ(parentOf[geometry_->values[0].integer], model);
    EXPECT_EQ(parentOf[material_->values[0].integer], model);
}

TEST_F(ShipAsset, LayersArePerCornerNormalsIndexedUvsAndOneMaterial) {
    struct Layer {
        const char* element;
        const char* mapping;
        const char* reference;
    };
    // Normals are stored directly, one per polygon corner. UVs are one index per corner into a UV
    // table. The material is given once for the whole mesh.
    const Layer layers[] = {{"LayerElementNormal", "ByPolygonVertex", "Direct"},
                            {"LayerElementUV", "ByPolygonVertex", "IndexToDirect"},
                            {"LayerElementMaterial", "AllSame", "IndexToDirect"}};
    for (const Layer& l : layers) {
        const FbxRecord* element = Child(geometry_, l.element);
        ASSERT_NE(element, nullptr) << l.element;
        EXPECT_EQ(Text(element, "MappingInformationType"), l.mapping) << l.element;
        EXPECT_EQ(Text(element, "ReferenceInformationType"), l.reference) << l.element;
    }
    // The single material index 0 refers to the model's only material.
    EXPECT_EQ(Numbers(Child(geometry_, "LayerElementMaterial"), "Materials"),
              std::vector<double>{0});
    // Big arrays are stored compressed, the one-entry material list raw.
    EXPECT_EQ(Child(geometry_, "Vertices")->values[0].encoding, 1u);
    EXPECT_EQ(Child(Child(geometry_, "LayerElementMaterial"), "Materials")->values[0].encoding, 0u);
}

TEST_F(ShipAsset, MeshIsWithinTheTriangleBudgetWithValidIndices) {
    // Vertices is a flat x, y, z list, so the point count is a third of its length.
    size_t points = Numbers(geometry_, "Vertices").size() / 3;
    size_t triangles = 0, corners = 0;
    for (const auto& polygon : Polygons()) {
        ASSERT_TRUE(polygon.size() == 3 || polygon.size() == 4);
        // For the budget, a triangle counts once and a quad as two triangles.
        triangles += polygon.size() - 2;
        corners += polygon.size();
        for (int i : polygon) ASSERT_LT(static_cast<size_t>(i), points);
    }
    EXPECT_GE(triangles, 1000u);
    EXPECT_LE(triangles, 4000u);
    // Direct per-corner normals need three numbers per corner.
    EXPECT_EQ(Numbers(Child(geometry_, "LayerElementNormal"), "Normals").size(), 3 * corners);
    const FbxRecord* uv = Child(geometry_, "LayerElementUV");
    const std::vector<double>& uvIndex = Numbers(uv, "UVIndex");
    ASSERT_EQ(uvIndex.size(), corners);
    // UV holds flat u, v pairs, so every index must be below half its length.
    for (double i : uvIndex) ASSERT_LT(i, Numbers(uv, "UV").size() / 2);
    for (double t : Numbers(uv, "UV")) {
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
    }
}

TEST_F(ShipAsset, ShipIs560UnitsLongWithItsNoseTowardsMinusZ) {
    const std::vector<double>& v = Numbers(geometry_, "Vertices");
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9}, noseX = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
        ASSERT_TRUE(std::isfinite(v[i]) && std::isfinite(v[i + 1]) && std::isfinite(v[i + 2]));
        // noseX is updated only on a strictly lower z, so it ends as the x of the first vertex
        // found at the foremost z.
        if (v[i + 2] < lo[2]) noseX = v[i];
        for (int k = 0; k < 3; k++)
            lo[k] = std::fmin(lo[k], v[i + k]), hi[k] = std::fmax(hi[k], v[i + k]);
    }
    EXPECT_NEAR(hi[2] - lo[2], 560, 7);
    EXPECT_NEAR(noseX, 0, 1) << "the foremost point is the nose tip on the centre line";
    // With the length near 560, these two bounds put -lo[2] between 280 and 315 and hi[2] between
    // 245 and 280. The origin therefore sits slightly towards the tail.
    EXPECT_LT(-lo[2], 315); // the nose end is the far one from the origin ...
    EXPECT_GT(-lo[2], hi[2]);
    EXPECT_LT(hi[1] - lo[1], hi[0] - lo[0]); // ... and the ship is flat: lower than wide
    // Symmetry is checked only on the extremes of x.
    EXPECT_NEAR(lo[0], -hi[0], 1e-3);        // and symmetric
}

// Normals are unit length and agree with the winding (counter-clockwise
// seen from outside), so back faces can be culled.
TEST_F(ShipAsset, NormalsAreUnitAndFaceTheWindingsFront) {
    const std::vector<double>& v = Numbers(geometry_, "Vertices");
    const std::vector<double>& n = Numbers(Child(geometry_, "LayerElementNormal"), "Normals");
    size_t corner = 0;
    for (const auto& polygon : Polygons()) {
        double w[3] = {0, 0, 0}; // Newell's normal
        // Newell's sum gives a vector pointing out of the front of a counter-clockwise polygon,
        // and it also works for non-planar quads. Only the sign of its dot product with each
        // normal is used, so it is left unnormalised.
        for (size_t i = 0; i < polygon.size(); i++) {
            const double* a = &v[3 * polygon[i]];
            const double* b = &v[3 * polygon[(i + 1) % polygon.size()]];
            w[0] += (a[1] - b[1]) * (a[2] + b[2]);
            w[1] += (a[2] - b[2]) * (a[0] + b[0]);
            w[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        for (size_t i = 0; i < polygon.size(); i++, corner++) {
            // corner walks the normals in the same order as PolygonVertexIndex, one normal per
            // corner.
            const double* c = &n[3 * corner];
            ASSERT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0, 1e-4);
            ASSERT_GT(c[0] * w[0] + c[1] * w[1] + c[2] * w[2], 0) << "corner " << corner;
        }
    }
}

// Each polygon's texture corners lie inside one region of the atlas, so no
// face reaches into paint meant for another part.
TEST_F(ShipAsset, EveryPolygonMapsIntoOneAtlasRegion) {
    const FbxRecord* uvLayer = Child(geometry_, "LayerElementUV");
    const std::vector<double>& uv = Numbers(uvLayer, "UV");
    const std::vector<double>& uvIndex = Numbers(uvLayer, "UVIndex");
    std::vector<int> used(ShipRegion_Count, 0);
    size_t corner = 0;
    for (const auto& polygon : Polygons()) {
        int region = -1;
        // A polygon is assigned to the first region that holds all its corners, with 0.01 pixel of
        // slack at the edges. A region of -1 means the polygon crosses regions or lies outside all
        // of them.
        for (int r = 0; r < ShipRegion_Count && region < 0; r++) {
            const ShipRegionLayout& l = kShipRegions[r];
            bool inside = true;
            for (size_t i = 0; i < polygon.size(); i++) {
                int t = static_cast<int>(uvIndex[corner + i]);
                // v is flipped because atlas rows count down from the top, so v = 1 is row 0.
                double px = uv[2 * t] * kShipAtlasSize, py = (1 - uv[2 * t + 1]) * kShipAtlasSize;
                inside = inside && px >= l.x - 0.01 && px <= l.x + l.w + 0.01 && py >= l.y - 0.01 &&
                         py <= l.y + l.h + 0.01;
            }
            if (inside) region = r;
        }
        ASSERT_GE(region, 0) << "polygon at corner " << corner << " spans regions";
        used[region]++;
        // corner advances by the polygon's size because UVIndex has one entry per corner.
        corner += polygon.size();
    }
    // Every region of the layout must be used by at least one polygon.
    for (int r = 0; r < ShipRegion_Count; r++) EXPECT_GT(used[r], 0) << kShipRegions[r].name;
}

TEST(ShipLayout, RegionsLieInsideTheAtlasWithoutOverlapping) {
    for (int r = 0; r < ShipRegion_Count; r++) {
        const ShipRegionLayout& a = kShipRegions[r];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= kShipAtlasSize &&
                    a.y + a.h <= kShipAtlasSize)
            << a.name;
        for (int s = r + 1; s < ShipRegion_Count; s++) {
            const ShipRegionLayout& b = kShipRegions[s];
            // Two rectangles are apart when one ends at or before the other starts on either axis,
            // so touching edges count as apart.
            bool apart =
                a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
        }
    }
}

// The livery's features, looked up through the layout at ship-space points.
TEST(ShipLivery, FeaturesSitWhereTheLayoutPutsThem) {
    // Uses libpng's simplified API. Setting the format to RGB before the finishing read gives 3
    // bytes per pixel, and a row stride of 0 means packed rows.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::string path = TestPath_Binary("assets/wipeout_texture.png");
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 512u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Through the texture coordinates the ship carries: v = 0 is the bottom row.
    auto at = [&](ShipRegion region, float x, float y, float z) {
        float u, v;
        ShipLayout_UV(region, x, y, z, &u, &v);
        // The row is clamped to 511 because v = 0 maps to 512, one past the last row; for example,
        // v = 0.25 gives row 384.
        int row = std::min(511, static_cast<int>((1 - v) * 512));
        const uint8_t* p = &rgb[(row * 512 + static_cast<int>(u * 512)) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    struct Case {
        const char* what;
        ShipRegion region;
        float x, y, z;
        // Each case carries its own colour test, written as a lambda with no captures so it
        // converts to this function pointer.
        bool (*looks)(const std::vector<int>&);
    };
    // Points are given in ship space and pass through ShipLayout_UV, so a change in either the
    // layout or the painted livery shows up here.
    const Case cases[] = {
        {"white-hot centre engine core", ShipRegion_Nozzle, 0, kEngineY, 350,
         [](const std::vector<int>& c) { return c[0] > 230 && c[1] > 230 && c[2] > 200; }},
        {"cyan glowing intake", ShipRegion_Intake, kPodX + 8, kPodY + 6, -240,
         [](const std::vector<int>& c) { return c[2] > 200 && c[1] > 180 && c[0] < 160; }},
        {"dark canopy glass", ShipRegion_CanopySide, 20, 50, -200,
         [](const std::vector<int>& c) { return c[2] > c[0] && c[0] < 90; }},
        {"pearl upper hull flank", ShipRegion_HullLeft, -60, 30, 0,
         [](const std::vector<int>& c) { return c[0] > 170 && c[1] > 170 && c[2] > 170; }},
        {"cobalt lower hull flank", ShipRegion_HullRight, 60, -25, 0,
         [](const std::vector<int>& c) { return c[2] > 2 * c[0] && c[2] > 80; }},
        {"orange spine stripe", ShipRegion_HullTop, 9, 40, 100,
         [](const std::vector<int>& c) {
             return c[0] > 200 && c[1] > 80 && c[1] < 160 && c[2] < 80;
         }},
    };
    for (const Case& c : cases) {
        std::vector<int> colour = at(c.region, c.x, c.y, c.z);
        EXPECT_TRUE(c.looks(colour))
            << c.what << ": " << colour[0] << "," << colour[1] << "," << colour[2];
    }
}

} // namespace
