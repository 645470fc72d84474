// fbx_seeds: writes the FBX fuzz target's seeds into a folder.
//
//   fbx_seeds DIR
//
// Small files, most under 2 KB, in every encoding the reader knows: binary
// 6100 to 7700 (32-bit record headers, 64-bit from 7500 on; arrays raw or
// zlib-compressed) and text 6100 to 7700. Between them they hold what the
// importer handles: polygons of every size (concave, crossing, flat, with a
// hole, corners at infinity), normals, UVs and materials in every mapping, a
// node hierarchy with pivots, offsets, pre- and post-rotation, rotation
// orders, inherit types, geometry transforms and mirrors, lights, a camera,
// bones, axis and unit settings, and the 6.1 layout with its data inside the
// models. Each seed holds little beyond what the reader looks at: every byte
// of every seed is parsed again in each execution the fuzzer makes from it.
//
// Every seed is loaded here as the target loads it and must be accepted and
// stay under 16 KB; otherwise nothing is written and the exit status is 1.
#include "cross/fbx_fixture.h"
#include "ruvo/ruvo-fbxreader.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace fbxfixture;

namespace {

const size_t kMaxSeedBytes = 16384;

struct Seed {
    std::string name;
    std::string bytes;
};

// The header: the version (text files have no other) and the creator.
Element Head(uint32_t version) {
    return E("FBXHeaderExtension", {}, {E("FBXVersion", {I(version)}), E("Creator", {S("seeds")})});
}

std::vector<Element> File(uint32_t version, std::vector<Element> objects,
                          std::vector<Element> links, std::vector<Element> front = {}) {
    std::vector<Element> top = {Head(version)};
    for (Element& e : front) top.push_back(std::move(e));
    top.push_back(E("Objects", {}, std::move(objects)));
    top.push_back(E("Connections", {}, std::move(links)));
    return top;
}

Element Vector(const std::string& name, double x, double y, double z) {
    return P(name, "Vector3D", {x, y, z});
}

// A model with just the properties given.
Element Node(int64_t id, const std::string& name, const std::string& type,
             std::vector<Element> properties = {}) {
    return E("Model", {L(id), N(name, "Model"), S(type)},
             {E("Properties70", {}, std::move(properties))});
}

// The scene with the first array named `name` stored as another element
// type: 'f' floats, 'l' 64-bit integers or 'b' bytes.
bool _Retype(Element& e, const char* name, char type) {
    if (e.name == name && !e.values.empty()) {
        Value& v = e.values[0];
        if (v.type == 'i') v.reals.assign(v.integers.begin(), v.integers.end());
        v.type = type;
        return true;
    }
    for (Element& child : e.children)
        if (_Retype(child, name, type)) return true;
    return false;
}

std::vector<Element> Retype(std::vector<Element> top, const char* name, char type) {
    for (Element& e : top)
        if (_Retype(e, name, type)) break;
    return top;
}

// ---- Polygons ----

// Control points: a 5 x 5 grid in z = 0 (point x + 5 y), then six points of
// a slanted hexagon and one at infinity (as a float).
const int32_t kSlanted = 25, kFar = 31;

std::vector<double> PolygonPoints() {
    std::vector<double> v;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) v.insert(v.end(), {(double)x, (double)y, 0});
    v.insert(v.end(), {0, 0, 0, 1, 0, 1, 2, 1, 1, 2, 2, 0, 1, 2, -1, 0, 1, -1, 1e300, 0, 0});
    return v;
}

// A face of grid points given as x, y pairs.
std::vector<int32_t> GridFace(std::vector<int> xy) {
    std::vector<int32_t> face;
    for (size_t k = 0; k + 1 < xy.size(); k += 2) face.push_back(xy[k] + 5 * xy[k + 1]);
    return face;
}

// One mesh with a face of every kind the triangulation tells apart, indexed
// UVs with entries out of range, and a material per face (three materials on
// the node, faces naming none or one past them).
std::vector<Element> PolygonScene(uint32_t version) {
    std::vector<std::vector<int32_t>> faces = {
        GridFace({0, 0, 1, 0, 0, 1}),                         // triangle
        GridFace({1, 0, 2, 0, 2, 1, 1, 1}),                   // convex quad
        GridFace({0, 0, 1, 1, 2, 0, 1, 2}),                   // dented at corner 1
        GridFace({2, 0, 1, 2, 0, 0, 1, 1}),                   // dented at corner 3
        GridFace({0, 0, 1, 1, 1, 0, 0, 1}),                   // crossing quad
        GridFace({0, 0, 1, 0, 2, 0, 3, 0}),                   // all in a line
        GridFace({0, 0, 2, 0, 2, 2, 1, 1, 0, 2}),             // concave pentagon
        GridFace({2, 4, 3, 0, 0, 3, 4, 3, 1, 0}),             // pentagram, crossing
        GridFace({0, 0, 4, 0, 4, 4, 3, 2, 2, 4, 1, 2, 0, 4}), // two teeth
        GridFace({0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 1, 1, 1, 3, 3, 3, 3, 1, 1, 1}), // hole, seam
        GridFace({0, 0, 1, 0, 2, 0, 2, 1, 0, 1}),                               // a straight corner
        GridFace({1, 1, 1, 1, 1, 1, 1, 1}),                                     // all in one point
        {kSlanted, kSlanted + 1, kSlanted + 2, kSlanted + 3, kSlanted + 4, kSlanted + 5},
        GridFace({1, 1, 2, 3, 0, 1, 2, 0, 1, 2, 4, 3}), // crossing, no corner an ear
        GridFace({0, 4, 2, 0, 0, 0, 0, 3, 0, 2}),       // folded back along an edge
        {0, kFar, 5},                                   // a corner at infinity
        GridFace({0, 0, 1, 0}),                         // two corners
        GridFace({2, 2}),                               // one corner
    };
    std::vector<int32_t> polygons;
    for (std::vector<int32_t>& face : faces) {
        face.back() = ~face.back();
        polygons.insert(polygons.end(), face.begin(), face.end());
    }
    // A last face without its closing marker, one corner past the points.
    polygons.insert(polygons.end(), {0, 6, 9999});
    size_t faceCount = faces.size() + 1;
    std::vector<int32_t> uvIndex, materials;
    for (size_t c = 0; c < polygons.size(); ++c)
        uvIndex.push_back(c == 5 ? -1 : c == 6 ? 9 : c % 4);
    for (size_t f = 0; f < faceCount; ++f) materials.push_back(f == 3 ? -1 : f == 4 ? 7 : f % 3);
    return File(version,
                {Node(1, "Faces", "Mesh"),
                 Geometry(2, "Faces", PolygonPoints(), polygons,
                          {Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex",
                                 "IndexToDirect", {0, 0, 1, 0, 1, 1, 0.25, 0.75}, uvIndex),
                           MaterialLayer("ByPolygon", materials)}),
                 Material(3, "Red"), Material(4, "Green"), Material(5, "Blue")},
                {C(1, 0), C(2, 1), C(3, 1), C(4, 1), C(5, 1)});
}

// One larger concave face, a comb of 12 teeth: ear clipping with many
// corners filed in its grid.
std::vector<Element> CombScene(uint32_t version) {
    std::vector<double> points;
    std::vector<int32_t> polygon;
    for (int k = 0; k < 12; ++k) points.insert(points.end(), {k + 0.0, 0, 0, k + 0.5, 4, 0});
    points.insert(points.end(), {12, -1, 0, 0, -1, 0});
    for (int32_t k = 0; k < 26; ++k) polygon.push_back(k == 25 ? ~k : k);
    return File(version, {Node(1, "Comb", "Mesh"), Geometry(2, "Comb", points, polygon)},
                {C(1, 0), C(2, 1)});
}

// ---- Attribute mappings ----

// Two quads and a triangle over seven control points: 11 corners, 3 faces.
Element Strip(int64_t id, std::vector<Element> layers) {
    return Geometry(id, "Strip", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0},
                    {0, 1, 4, ~3, 1, 2, 5, ~4, 3, 4, ~6}, std::move(layers));
}

std::vector<double> Repeat(std::vector<double> one, size_t times) {
    std::vector<double> out;
    for (size_t k = 0; k < times; ++k) out.insert(out.end(), one.begin(), one.end());
    return out;
}

// A node with the strip, its layers, and two materials.
std::vector<Element> StripScene(uint32_t version, std::vector<Element> layers) {
    return File(version,
                {Node(1, "Strip", "Mesh"), Strip(2, std::move(layers)), Material(3, "Red"),
                 Material(4, "Green")},
                {C(1, 0), C(2, 1), C(3, 1), C(4, 1)});
}

// Normals per control point, UVs per corner, both direct; one material for all.
std::vector<Element> ByVertexScene(uint32_t version) {
    return StripScene(version, {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByVertice",
                                      "Direct", Repeat({0, 0, 1}, 7)),
                                Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex",
                                      "Direct", Repeat({0.5, 0.25}, 11)),
                                MaterialLayer("AllSame", {1})});
}

// Normals per polygon; UVs per control point through an index with entries
// out of range; a material per polygon.
std::vector<Element> ByPolygonScene(uint32_t version) {
    return StripScene(version,
                      {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByPolygon", "Direct",
                             {0, 0, 1, 0, 1, 0, 1, 0, 0}),
                       Layer("LayerElementUV", "UV", "UVIndex", "ByVertex", "IndexToDirect",
                             {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 3, 9, -1, 2}),
                       MaterialLayer("ByPolygon", {0, 1, 0})});
}

// Normals per corner through a short index under its other name; one UV for
// all; a material per corner.
std::vector<Element> ByCornerScene(uint32_t version) {
    return StripScene(version,
                      {Layer("LayerElementNormal", "Normals", "NormalIndex", "ByPolygonVertex",
                             "IndexToDirect", {0, 0, 1, 0, 0, -1}, {0, 1, 1, 0, 1}),
                       Layer("LayerElementUV", "UV", "UVIndex", "AllSame", "Direct", {0.5, 0.5}),
                       MaterialLayer("ByPolygonVertex", {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1})});
}

// Layers the reader passes over (by edge, without data) before the ones it
// takes; a material layer it cannot use.
std::vector<Element> SkippedLayerScene(uint32_t version) {
    return StripScene(
        version,
        {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByEdge", "Direct", {0, 1, 0}),
         Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByControlPoint", "Index",
               {0, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1, 0}),
         Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex", "Direct", {}),
         Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex", "IndexToDirect", {0, 0, 1, 1},
               {0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1}),
         MaterialLayer("ByEdge", {0})});
}

// A mesh shared by two nodes, one without control points, one without
// polygons.
std::vector<Element> SharedScene(uint32_t version) {
    return File(version,
                {Node(1, "Strip", "Mesh"),
                 Node(2, "Twin", "Mesh", {Vector("Lcl Translation", 3, 0, 0)}),
                 Strip(10, {MaterialLayer("ByPolygon", {0, 1, 0})}), Node(3, "Origin", "Mesh"),
                 E("Geometry", {L(11), N("NoPoints", "Geometry"), S("Mesh")},
                   {E("PolygonVertexIndex", {IA({0, 1, ~2})})}),
                 Node(4, "Empty", "Mesh"),
                 E("Geometry", {L(12), N("NoFaces", "Geometry"), S("Mesh")},
                   {E("Vertices", {DA({0, 0, 0, 1, 0, 0})})}),
                 Material(20, "Red"), Material(21, "Green")},
                {C(1, 0), C(2, 0), C(3, 0), C(4, 0), C(10, 1), C(10, 2), C(11, 3), C(12, 4),
                 C(20, 1), C(21, 1), C(21, 2), C(20, 2)});
}

// ---- Hierarchy ----

// A triangle with one normal for the whole polygon.
Element Triangle(int64_t id) {
    return Geometry(
        id, "Tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, ~2},
        {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByPolygon", "Direct", {0, 0, 1})});
}

// Nested nodes with every part of a local transform, each inherit type, a
// geometry transform, a mirror and a flat scale; defaults from the file's
// model template.
std::vector<Element> TransformScene(uint32_t version) {
    Element definitions =
        E("Definitions", {},
          {E("Version", {I(100)}), E("ObjectType", {S("Geometry")}, {E("Count", {I(1)})}),
           E("ObjectType", {S("Model")},
             {E("PropertyTemplate", {S("FbxNode")},
                {E("Properties70", {},
                   {PI("InheritType", 1), Vector("Lcl Translation", 0, 0.5, 0)})})})});
    return File(
        version,
        {Node(1, "Base", "Null",
              {Vector("Lcl Translation", 1, 2, 3), Vector("Lcl Rotation", 0, 90, 0),
               Vector("Lcl Scaling", 2, 1, 1)}),
         Node(2, "Arm", "Null",
              {PI("RotationOrder", 4), Vector("PreRotation", 0, 0, 45),
               Vector("PostRotation", 10, 0, 0), Vector("RotationPivot", 0, 1, 0),
               Vector("RotationOffset", 0.5, 0, 0), Vector("ScalingPivot", 0, 0.5, 0),
               Vector("ScalingOffset", 0, 0, 0.25), Vector("Lcl Scaling", 1, 3, 1),
               Vector("Lcl Rotation", 30, 0, 15)}),
         Node(3, "Hand", "Mesh",
              {PI("InheritType", 0), Vector("Lcl Rotation", 0, 0, 30),
               Vector("GeometricTranslation", 0, 0.5, 0), Vector("GeometricRotation", 0, 45, 0),
               Vector("GeometricScaling", 1, 2, 1)}),
         Node(4, "Finger", "Mesh",
              {PI("InheritType", 2), PI("RotationOrder", 6), Vector("Lcl Scaling", 0.5, 1, 1)}),
         Node(5, "Mirror", "Mesh", {Vector("Lcl Scaling", -1, 1, 1)}),
         Node(6, "Flat", "Mesh", {Vector("Lcl Scaling", 1, 0, 1), PI("InheritType", 7)}),
         Triangle(10), Material(20, "Skin")},
        {C(1, 0), C(2, 1), C(3, 2), C(4, 3), C(5, 0), C(6, 5), C(10, 3), C(10, 4), C(10, 5),
         C(10, 6), C(20, 3)},
        {definitions});
}

Element NodeAttribute(int64_t id, const std::string& type, std::vector<Element> properties = {}) {
    return E("NodeAttribute", {L(id), N("", "NodeAttribute"), S(type)},
             {E("Properties70", {}, std::move(properties))});
}

Element Light(int64_t id, int type, int decay, std::vector<Element> more = {}) {
    more.push_back(PI("LightType", type));
    more.push_back(PI("DecayType", decay));
    return NodeAttribute(id, "Light", std::move(more));
}

// Bones with and without their attribute, a camera, a light of every type
// (and one the reader does not know), objects the reader passes over (a
// texture, a curve), a loop, a duplicate id, links to objects that do not
// exist or are no node, and a link to a property.
std::vector<Element> AttributeScene(uint32_t version) {
    return File(
        version,
        {Node(1, "Joint", "LimbNode", {Vector("Lcl Translation", 0, 1, 0)}),
         Node(2, "Tip", "LimbNode", {Vector("Lcl Translation", 2, 0, 0)}),
         Node(3, "Eye", "Camera", {Vector("Lcl Translation", 0, 0, 10)}),
         Node(4, "Spot", "Light", {Vector("Lcl Translation", 0, 5, 0)}), Node(5, "Panel", "Light"),
         Node(6, "Fog", "Light"), Node(7, "Bulb", "Light"), Node(8, "Loop", "Null"),
         Node(9, "Pool", "Null"), Node(1, "Again", "Null"),
         NodeAttribute(10, "LimbNode",
                       {P("Size", "double", {3}), P("LimbLength", "double", {0.5})}),
         NodeAttribute(11, "Camera"),
         Light(12, 2, 2,
               {P("Color", "Color", {1, 0.5, 0.25}), P("Intensity", "Number", {75}),
                P("OuterAngle", "Number", {40}), P("InnerAngle", "Number", {20})}),
         Light(13, 3, 3), Light(14, 4, 1), Light(15, 9, 7), Material(20, "Paint"),
         E("Texture", {L(21), N("Wood", "Texture"), S("")}),
         E("Geometry", {L(22), N("Curve", "Geometry"), S("NurbsCurve")})},
        {C(1, 0),  C(2, 1),   C(3, 0),   C(4, 3),
         C(5, 0),  C(6, 5),   C(7, 0),   C(8, 9),
         C(9, 8),  C(10, 1),  C(11, 3),  C(12, 4),
         C(13, 5), C(14, 6),  C(15, 7),  C(99, 1),
         C(2, 99), C(20, 99), C(21, 20), C(21, 7),
         C(22, 8), C(8, 20),  C(20, 7),  E("C", {S("OP"), L(20), L(4), S("DiffuseColor")})});
}

// ---- Axes and units ----

// A triangle under a node, in the given axes and unit.
std::vector<Element> SettingsScene(uint32_t version, const Axes& axes, double unitScale) {
    std::vector<Element> front = {GlobalSettings(axes, unitScale)};
    return File(version,
                {Node(1, "Tri", "Mesh",
                      {Vector("Lcl Translation", 0, 0, 1), Vector("Lcl Rotation", 0, 0, 30)}),
                 Triangle(2)},
                {C(1, 0), C(2, 1)}, front);
}

// ---- The 6.1 layout ----

// A 6.1 property: name, type, flags, values.
Element Property(const std::string& name, const std::string& type, std::vector<double> numbers) {
    Element p = E("Property", {S(name), S(type), S("A")});
    for (double n : numbers) p.values.push_back(D(n));
    return p;
}

Element Model61(const std::string& name, const std::string& type, std::vector<Element> children) {
    return E("Model", {N(name, "Model"), S(type)}, std::move(children));
}

// Models keyed by name that carry their geometry and attribute properties
// themselves, global settings inside the objects (Z up, inches), links by
// name to "Model::Scene", the creator at the top level.
std::vector<Element> Scene61() {
    std::vector<double> cube = {-1, -1, 1,  1, -1, 1,  -1, 1,  1,  1, 1,  1,
                                -1, 1,  -1, 1, 1,  -1, -1, -1, -1, 1, -1, -1};
    std::vector<int32_t> faces = {0, 1, 3, ~2, 2, 3, 5, ~4, 4, 5, 7, ~6,
                                  6, 7, 1, ~0, 1, 7, 5, ~3, 6, 0, 2, ~4};
    std::vector<int32_t> uvIndex;
    for (int k = 0; k < 24; ++k) uvIndex.push_back(k % 4);
    Element mesh = Model61(
        "Cube", "Mesh",
        {E("Shading", {B(true)}),
         E("Properties60", {},
           {Property("Lcl Translation", "Lcl Translation", {1, 0, 0}),
            Property("Lcl Rotation", "Lcl Rotation", {0, 45, 0}),
            Property("Lcl Scaling", "Lcl Scaling", {1, 1, 2}),
            Property("RotationPivot", "Vector3D", {0, 1, 0}),
            Property("GeometricTranslation", "Vector3D", {0, 0, 1})}),
         E("Vertices", {DA(cube)}), E("PolygonVertexIndex", {IA(faces)}),
         Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByVertice", "Direct", cube),
         Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex", "IndexToDirect",
               {0, 0, 1, 0, 1, 1, 0, 1}, uvIndex),
         MaterialLayer("ByPolygon", {0, 1, 0, 1, 0, 1})});
    Element wedge =
        Model61("Wedge", "Mesh",
                {E("Properties60", {}, {Property("Lcl Translation", "Lcl Translation", {0, 2, 0})}),
                 E("Vertices", {DA({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1})}),
                 E("PolygonVertexIndex", {IA({0, 1, ~2, 0, 2, 3, 4, ~1})})});
    Element lamp =
        Model61("Lamp", "Light",
                {E("Properties60", {},
                   {Property("LightType", "enum", {2}), Property("Color", "Color", {1, 1, 0}),
                    Property("Intensity", "Number", {150}), Property("Cone angle", "Number", {30}),
                    Property("HotSpot", "Number", {10})})});
    Element settings =
        E("GlobalSettings", {},
          {E("Properties60", {},
             {Property("UpAxis", "int", {2}), Property("UpAxisSign", "int", {1}),
              Property("FrontAxis", "int", {1}), Property("FrontAxisSign", "int", {-1}),
              Property("CoordAxis", "int", {0}), Property("CoordAxisSign", "int", {1}),
              Property("UnitScaleFactor", "double", {2.54})})});
    auto link = [](const char* child, const char* childClass, const char* parent) {
        return E("Connect", {S("OO"), N(child, childClass), N(parent, "Model")});
    };
    // 6.1 keeps the creator at the top level.
    Element head = E("FBXHeaderExtension", {}, {E("FBXVersion", {I(6100)})});
    return {head, E("Creator", {S("fbx_seeds")}),
            E("Objects", {},
              {mesh, wedge, lamp, Model61("Eye", "Camera", {E("Properties60", {})}),
               Model61("Bone", "Limb", {E("Properties60", {}, {Property("Size", "double", {2})})}),
               E("Material", {N("Red", "Material"), S("")}),
               E("Material", {N("Blue", "Material"), S("")}), settings}),
            E("Connections", {},
              {link("Cube", "Model", "Scene"), link("Wedge", "Model", "Cube"),
               link("Lamp", "Model", "Scene"), link("Eye", "Model", "Cube"),
               link("Bone", "Model", "Scene"), link("Red", "Material", "Cube"),
               link("Blue", "Material", "Cube")})};
}

// Text with Windows line ends after a byte-order mark.
std::string Crlf(const std::string& text) {
    std::string out = "\xef\xbb\xbf";
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<Seed> Seeds() {
    return {
        {"polygons_7400_binary_zlib.fbx", WriteBinary(PolygonScene(7400), 7400, true)},
        {"polygons_7500_binary.fbx", WriteBinary(PolygonScene(7500), 7500, false)},
        {"polygons_7500_ascii.fbx", WriteText(PolygonScene(7500), 7500)},
        {"comb_7700_binary_zlib.fbx", WriteBinary(CombScene(7700), 7700, true)},
        {"comb_7200_ascii.fbx", WriteText(CombScene(7200), 7200)},
        {"by_vertex_7100_binary.fbx",
         WriteBinary(Retype(ByVertexScene(7100), "Normals", 'f'), 7100, false)},
        {"by_polygon_7400_ascii.fbx", WriteText(ByPolygonScene(7400), 7400)},
        {"by_corner_7500_binary_zlib.fbx",
         WriteBinary(
             Retype(Retype(ByCornerScene(7500), "PolygonVertexIndex", 'l'), "Materials", 'b'), 7500,
             true)},
        {"skipped_layers_7700_ascii.fbx", WriteText(SkippedLayerScene(7700), 7700)},
        {"shared_mesh_7200_binary.fbx", WriteBinary(SharedScene(7200), 7200, false)},
        {"transforms_7400_binary.fbx",
         WriteBinary(Retype(TransformScene(7400), "Vertices", 'f'), 7400, false)},
        {"transforms_7300_ascii_crlf.fbx", Crlf(WriteText(TransformScene(7300), 7300))},
        {"attributes_7500_binary_zlib.fbx", WriteBinary(AttributeScene(7500), 7500, true)},
        {"attributes_7100_ascii.fbx", WriteText(AttributeScene(7100), 7100)},
        {"z_up_inch_7300_binary.fbx", WriteBinary(SettingsScene(7300, kZUp, 2.54), 7300, false)},
        {"left_handed_m_7200_ascii.fbx", WriteText(SettingsScene(7200, kLeftHanded, 100), 7200)},
        {"scene_6100_binary.fbx", WriteBinary(Scene61(), 6100, false)},
        {"scene_6100_binary_zlib.fbx", WriteBinary(Scene61(), 6100, true)},
        {"scene_6100_ascii.fbx", WriteText(Scene61(), 6100)},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fbx_seeds DIR\n");
        return 2;
    }
    std::vector<Seed> seeds = Seeds();
    // The target's options: a seed must be read whole, not refused.
    FBXLoadOptions options = {};
    options.target_axes = FBXAxes_RightHandedYUp;
    options.target_unit_meters = 1.0;
    bool ok = true;
    for (const Seed& seed : seeds) {
        FBXError error;
        FBXScene* scene =
            FBXReader_LoadMemory(seed.bytes.data(), seed.bytes.size(), &options, &error);
        if (!scene)
            fprintf(stderr, "fbx_seeds: %s is refused: %s\n", seed.name.c_str(), error.description);
        if (seed.bytes.size() >= kMaxSeedBytes)
            fprintf(stderr, "fbx_seeds: %s holds %zu bytes, more than a seed may\n",
                    seed.name.c_str(), seed.bytes.size());
        ok = ok && scene && seed.bytes.size() < kMaxSeedBytes;
        FBXReader_Free(scene);
    }
    if (!ok) return 1;
    for (const Seed& seed : seeds)
        if (!WriteFile(std::string(argv[1]) + "/" + seed.name, seed.bytes)) {
            fprintf(stderr, "fbx_seeds: cannot write %s/%s\n", argv[1], seed.name.c_str());
            return 1;
        }
    return 0;
}
