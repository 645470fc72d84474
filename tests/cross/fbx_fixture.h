// Small FBX files of our own for the reader and importer tests: an element
// tree written as binary (32- or 64-bit record headers, raw or compressed
// arrays) or as text (7.x arrays or 6.1 plain lists), and a test model built
// from it. The FBX fuzz target's seed generator (fuzz/fbx_seeds.cpp) writes
// its seeds with it too.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fbxfixture {

struct Value {
    char type; // C I L D S, N (name and class), d i f l b (arrays), c (a claimed array)
    int64_t integer;
    double real;
    std::string text, cls;
    std::vector<double> reals;
    std::vector<int32_t> integers;
};

inline Value I(int64_t v) {
    Value x = {};
    x.type = 'I';
    x.integer = v;
    return x;
}
// A flag: a byte in binary, the word T or F in text.
inline Value B(bool v) {
    Value x = I(v);
    x.type = 'C';
    return x;
}
inline Value L(int64_t v) {
    Value x = I(v);
    x.type = 'L';
    return x;
}
inline Value D(double v) {
    Value x = {};
    x.type = 'D';
    x.real = v;
    return x;
}
inline Value S(const std::string& v) {
    Value x = {};
    x.type = 'S';
    x.text = v;
    return x;
}
// An object name: "name\0\1Class" in binary, "Class::name" in text.
inline Value N(const std::string& name, const std::string& cls) {
    Value x = S(name);
    x.type = 'N';
    x.cls = cls;
    return x;
}
inline Value DA(const std::vector<double>& v) {
    Value x = {};
    x.type = 'd';
    x.reals = v;
    return x;
}
inline Value IA(const std::vector<int32_t>& v) {
    Value x = {};
    x.type = 'i';
    x.integers = v;
    return x;
}

// An array of floats ('f'), 64-bit integers ('l') or bytes ('b'); text
// writes its numbers as any other array's.
inline Value A(char type, const std::vector<double>& v) {
    Value x = DA(v);
    x.type = type;
    return x;
}

// A compressed array of doubles that claims `count` elements and holds
// `stored` bytes that are never unpacked (binary files only): what a reader
// must refuse before it allocates.
inline Value Claimed(uint64_t count, size_t stored) {
    Value x = {};
    x.type = 'c';
    x.integer = (int64_t)count;
    x.text.assign(stored, '\x5a');
    return x;
}

struct Element {
    std::string name;
    std::vector<Value> values;
    std::vector<Element> children;
};

inline Element E(const std::string& name, std::vector<Value> values = {},
                 std::vector<Element> children = {}) {
    return Element{name, std::move(values), std::move(children)};
}

// A Properties70 entry with numbers.
inline Element P(const std::string& name, const std::string& type, std::vector<double> numbers) {
    Element p = E("P", {S(name), S(type), S(""), S("A")});
    for (double n : numbers) p.values.push_back(D(n));
    return p;
}
inline Element PI(const std::string& name, int64_t value) {
    return E("P", {S(name), S("int"), S("Integer"), S(""), I(value)});
}

// ---- Binary ----

inline void PutLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back((char)(v >> (8 * i) & 255));
}

inline void WriteBinaryArray(std::string& out, char type, const std::string& raw, size_t count,
                             bool compress) {
    out.push_back(type);
    PutLE(out, count, 4);
    if (!compress) {
        PutLE(out, 0, 4);
        PutLE(out, raw.size(), 4);
        out += raw;
        return;
    }
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    // Large arrays (the tests of size limits) at the fastest level.
    int level = raw.size() > (1u << 20) ? 1 : 9;
    compress2((Bytef*)&packed[0], &size, (const Bytef*)raw.data(), raw.size(), level);
    packed.resize(size);
    PutLE(out, 1, 4);
    PutLE(out, packed.size(), 4);
    out += packed;
}

inline void WriteBinaryValue(std::string& out, const Value& v, bool compress) {
    std::string raw;
    switch (v.type) {
        case 'C':
            out.push_back('C');
            out.push_back(v.integer ? 1 : 0);
            break;
        case 'I':
            out.push_back('I');
            PutLE(out, (uint64_t)v.integer, 4);
            break;
        case 'L':
            out.push_back('L');
            PutLE(out, (uint64_t)v.integer, 8);
            break;
        case 'D': {
            uint64_t bits;
            memcpy(&bits, &v.real, 8);
            out.push_back('D');
            PutLE(out, bits, 8);
            break;
        }
        case 'S':
        case 'N': {
            std::string text = v.type == 'N' ? v.text + std::string("\0\1", 2) + v.cls : v.text;
            out.push_back('S');
            PutLE(out, text.size(), 4);
            out += text;
            break;
        }
        case 'd':
            for (double d : v.reals) {
                uint64_t bits;
                memcpy(&bits, &d, 8);
                PutLE(raw, bits, 8);
            }
            WriteBinaryArray(out, 'd', raw, v.reals.size(), compress);
            break;
        case 'i':
            raw.resize(4 * v.integers.size());
            for (size_t k = 0; k < v.integers.size(); ++k) {
                uint32_t u = (uint32_t)v.integers[k];
                char le[4] = {(char)(u & 255), (char)(u >> 8 & 255), (char)(u >> 16 & 255),
                              (char)(u >> 24)};
                memcpy(&raw[4 * k], le, 4);
            }
            WriteBinaryArray(out, 'i', raw, v.integers.size(), compress);
            break;
        case 'f':
        case 'l':
        case 'b': {
            int width = v.type == 'f' ? 4 : v.type == 'l' ? 8 : 1;
            for (double d : v.reals) {
                float f = (float)d;
                uint32_t bits;
                memcpy(&bits, &f, 4);
                PutLE(raw, v.type == 'f' ? bits : (uint64_t)(int64_t)d, width);
            }
            WriteBinaryArray(out, v.type, raw, v.reals.size(), compress);
            break;
        }
        case 'c':
            out.push_back('d');
            PutLE(out, (uint64_t)v.integer, 4);
            PutLE(out, 1, 4);
            PutLE(out, v.text.size(), 4);
            out += v.text;
            break;
    }
}

inline void WriteBinaryElement(std::string& out, const Element& e, bool wide, bool compress) {
    size_t start = out.size();
    int field = wide ? 8 : 4;
    out.append(3 * field, '\0');
    out.push_back((char)e.name.size());
    out += e.name;
    size_t valuesAt = out.size();
    for (const Value& v : e.values) WriteBinaryValue(out, v, compress);
    size_t valuesEnd = out.size();
    for (const Element& child : e.children) WriteBinaryElement(out, child, wide, compress);
    if (!e.children.empty()) out.append(3 * field + 1, '\0');
    std::string header;
    PutLE(header, out.size(), field);
    PutLE(header, e.values.size(), field);
    PutLE(header, valuesEnd - valuesAt, field);
    out.replace(start, header.size(), header);
}

inline std::string WriteBinary(const std::vector<Element>& top, uint32_t version, bool compress) {
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    PutLE(out, version, 4);
    bool wide = version >= 7500;
    for (const Element& e : top) WriteBinaryElement(out, e, wide, compress);
    out.append(wide ? 25 : 13, '\0');
    out.append(16, '\xfa'); // a footer the reader does not need
    return out;
}

// ---- Text ----

inline std::string Number(double v) {
    char buffer[40];
    snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Arrays are "*N { a: ... }" blocks from 7.0 on; 6.1 writes their numbers as
// a plain list.
inline void WriteTextElement(std::string& out, const Element& e, int depth, bool blocks) {
    out.append(depth, '\t');
    out += e.name + ": ";
    bool array = false;
    for (size_t i = 0; i < e.values.size(); ++i) {
        const Value& v = e.values[i];
        if (i) out += ",";
        switch (v.type) {
            case 'C': out += v.integer ? "T" : "F"; break;
            case 'I':
            case 'L': out += std::to_string(v.integer); break;
            case 'D': out += Number(v.real); break;
            case 'S': out += "\"" + v.text + "\""; break;
            case 'N': out += "\"" + v.cls + "::" + v.text + "\""; break;
            case 'd':
            case 'i':
            case 'f':
            case 'l':
            case 'b': {
                size_t n = v.type == 'i' ? v.integers.size() : v.reals.size();
                if (blocks) {
                    out += "*" + std::to_string(n) + " {\n";
                    out.append(depth + 1, '\t');
                    out += "a: ";
                }
                for (size_t k = 0; k < n; ++k) {
                    if (k) out += k % 8 ? "," : ",\n" + std::string(depth + 1, '\t');
                    out += v.type == 'i' ? std::to_string(v.integers[k]) : Number(v.reals[k]);
                }
                if (blocks) {
                    out += "\n";
                    out.append(depth, '\t');
                    out += "}";
                    array = true;
                }
                break;
            }
        }
    }
    if (!array && !e.children.empty()) {
        out += " {\n";
        for (const Element& child : e.children) WriteTextElement(out, child, depth + 1, blocks);
        out.append(depth, '\t');
        out += "}";
    }
    out += "\n";
}

inline std::string WriteText(const std::vector<Element>& top, uint32_t version = 7400) {
    std::string out = "; FBX " + std::to_string(version / 1000) + "." +
                      std::to_string(version / 100 % 10) + ".0 project file\n; written by ruvo\n";
    for (const Element& e : top) WriteTextElement(out, e, 0, version >= 7000);
    return out;
}

// ---- A test model ----

struct Axes {
    int up, upSign, front, frontSign, coord, coordSign;
};
const Axes kYUp = {1, 1, 2, 1, 0, 1};
const Axes kZUp = {2, 1, 1, -1, 0, 1};
const Axes kLeftHanded = {1, 1, 2, 1, 0, -1}; // Y up, Z front, -X right

inline Element Header(uint32_t version) {
    return E("FBXHeaderExtension", {},
             {E("FBXHeaderVersion", {I(1003)}), E("FBXVersion", {I(version)}),
              E("Creator", {S("ruvo tests")})});
}

inline Element GlobalSettings(const Axes& a, double unitScale) {
    return E("GlobalSettings", {},
             {E("Version", {I(1000)}),
              E("Properties70", {},
                {PI("UpAxis", a.up), PI("UpAxisSign", a.upSign), PI("FrontAxis", a.front),
                 PI("FrontAxisSign", a.frontSign), PI("CoordAxis", a.coord),
                 PI("CoordAxisSign", a.coordSign), P("UnitScaleFactor", "double", {unitScale})})});
}

inline Element Model(int64_t id, const std::string& name, const std::string& type,
                     std::vector<double> translation = {0, 0, 0},
                     std::vector<double> rotation = {0, 0, 0}) {
    return E("Model", {L(id), N(name, "Model"), S(type)},
             {E("Version", {I(232)}), E("Properties70", {},
                                        {P("Lcl Translation", "Lcl Translation", translation),
                                         P("Lcl Rotation", "Lcl Rotation", rotation)})});
}

// A Model with exactly these Properties70 entries.
inline Element ModelWith(int64_t id, const std::string& name, const std::string& type,
                         std::vector<Element> properties) {
    return E("Model", {L(id), N(name, "Model"), S(type)},
             {E("Version", {I(232)}), E("Properties70", {}, std::move(properties))});
}

// Corners of polygons: a negative entry (~i) closes a polygon.
inline Element Geometry(int64_t id, const std::string& name, const std::vector<double>& vertices,
                        const std::vector<int32_t>& polygons, std::vector<Element> layers = {}) {
    Element g = E("Geometry", {L(id), N(name, "Geometry"), S("Mesh")},
                  {E("Vertices", {DA(vertices)}), E("PolygonVertexIndex", {IA(polygons)})});
    for (Element& layer : layers) g.children.push_back(std::move(layer));
    return g;
}

inline Element Layer(const std::string& layer, const std::string& data, const std::string& index,
                     const std::string& mapping, const std::string& reference,
                     const std::vector<double>& values, const std::vector<int32_t>& indices = {}) {
    Element e = E(layer, {I(0)},
                  {E("Version", {I(101)}), E("MappingInformationType", {S(mapping)}),
                   E("ReferenceInformationType", {S(reference)}), E(data, {DA(values)})});
    if (!indices.empty()) e.children.push_back(E(index, {IA(indices)}));
    return e;
}

inline Element Material(int64_t id, const std::string& name) {
    return E("Material", {L(id), N(name, "Material"), S("")}, {E("Version", {I(102)})});
}

// The per-polygon material layer: "AllSame" with one entry or "ByPolygon"
// with one per face.
inline Element MaterialLayer(const std::string& mapping, const std::vector<int32_t>& materials) {
    return E("LayerElementMaterial", {I(0)},
             {E("Version", {I(101)}), E("MappingInformationType", {S(mapping)}),
              E("ReferenceInformationType", {S("IndexToDirect")}),
              E("Materials", {IA(materials)})});
}

inline Element LightAttribute(int64_t id, const std::string& name, int type, double outerAngle,
                              int decay) {
    return E("NodeAttribute", {L(id), N(name, "NodeAttribute"), S("Light")},
             {E("Properties70", {},
                {P("Color", "Color", {0.5, 0.25, 1.0}), P("Intensity", "Number", {50}),
                 PI("LightType", type), P("OuterAngle", "Number", {outerAngle}),
                 PI("DecayType", decay)})});
}

inline Element C(int64_t child, int64_t parent) {
    return E("C", {S("OO"), L(child), L(parent)});
}

// The unit cube as six quads, normals per corner, UVs indexed; corner 0 of
// the first face has the UV (0.25, 0.75).
inline Element CubeGeometry(int64_t id, const std::string& name, double half = 0.5) {
    double h = half;
    std::vector<double> v = {-h, -h, h,  h, -h, h,  -h, h,  h,  h, h,  h,
                             -h, h,  -h, h, h,  -h, -h, -h, -h, h, -h, -h};
    std::vector<int32_t> p = {0, 1, 3, -3, 2, 3, 5, -5, 4, 5, 7, -7,
                              6, 7, 1, -1, 1, 7, 5, -4, 6, 0, 2, -5};
    const double faceNormals[6][3] = {{0, 0, 1},  {0, 1, 0}, {0, 0, -1},
                                      {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    std::vector<double> normals;
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            normals.insert(normals.end(), faceNormals[f], faceNormals[f] + 3);
    std::vector<double> uvs = {0.25, 0.75, 1, 0, 1, 1, 0, 1};
    std::vector<int32_t> uvIndex;
    for (int k = 0; k < 24; ++k) uvIndex.push_back(k % 4);
    return Geometry(id, name, v, p,
                    {Layer("LayerElementNormal", "Normals", "NormalsIndex", "ByPolygonVertex",
                           "Direct", normals),
                     Layer("LayerElementUV", "UV", "UVIndex", "ByPolygonVertex", "IndexToDirect",
                           uvs, uvIndex)});
}

// Box (cube, material Paint) at (1, 2, 3) turned (10, 20, 30) with the child
// Inner (a triangle, a pentagon, a two-corner face; no normals or UVs) whose
// child Deep holds another cube with Paint; a spot Lamp (outer angle 40,
// linear decay) and a directional Sun at the top level.
inline std::vector<Element> TestScene(uint32_t version, const Axes& axes = kYUp,
                                      double unitScale = 1.0) {
    std::vector<double> flat = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0.5, 0, 0.5, 2, 0};
    std::vector<int32_t> flatFaces = {0, 1, ~2, 0, 2, 5, 3, ~4, 1, ~2};
    return {Header(version), GlobalSettings(axes, unitScale),
            E("Objects", {},
              {Model(100, "Box", "Mesh", {1, 2, 3}, {10, 20, 30}), CubeGeometry(200, "BoxMesh"),
               Material(300, "Paint"), Model(101, "Inner", "Mesh", {0, 1, 0}),
               Geometry(201, "InnerMesh", flat, flatFaces), Model(102, "Deep", "Mesh", {0, 0, 1}),
               CubeGeometry(202, "DeepMesh", 0.25), Model(103, "Lamp", "Light", {0, 5, 0}),
               LightAttribute(400, "LampLight", 2, 40, 1), Model(104, "Sun", "Light"),
               LightAttribute(401, "SunLight", 1, 45, 0)}),
            E("Connections", {},
              {C(100, 0), C(200, 100), C(300, 100), C(101, 100), C(201, 101), C(102, 101),
               C(202, 102), C(300, 102), C(103, 0), C(400, 103), C(104, 0), C(401, 104)})};
}

// A model template (Definitions) giving models the InheritType `inherit`.
inline Element ModelTemplate(int inherit) {
    return E("Definitions", {},
             {E("Version", {I(100)}),
              E("ObjectType", {S("Model")},
                {E("Count", {I(1)}), E("PropertyTemplate", {S("FbxNode")},
                                       {E("Properties70", {}, {PI("InheritType", inherit)})})})});
}

// ---- Expected transforms, composed the plain way ----

struct Mat4 {
    double m[4][4]; // m[row][column], the last row 0 0 0 1
};

inline Mat4 Identity() {
    Mat4 r = {};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline Mat4 Translate(double x, double y, double z) {
    Mat4 r = Identity();
    r.m[0][3] = x, r.m[1][3] = y, r.m[2][3] = z;
    return r;
}

inline Mat4 Scale(double x, double y, double z) {
    Mat4 r = Identity();
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
    return r;
}

// A right-handed turn about 'x', 'y' or 'z'.
inline Mat4 Turn(char axis, double degrees) {
    double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    int i = axis - 'x', j = (i + 1) % 3, k = (i + 2) % 3;
    Mat4 r = Identity();
    r.m[j][j] = c, r.m[j][k] = -s, r.m[k][j] = s, r.m[k][k] = c;
    return r;
}

// Euler angles turned one axis after the other, in the order the letters
// name ("XYZ": about x first).
inline Mat4 Euler(const char* order, double x, double y, double z) {
    Mat4 r = Identity();
    for (int n = 0; n < 3; ++n) {
        char axis = (char)(order[n] - 'X' + 'x');
        r = Turn(axis, axis == 'x' ? x : axis == 'y' ? y : z) * r;
    }
    return r;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return true;
}

} // namespace fbxfixture
