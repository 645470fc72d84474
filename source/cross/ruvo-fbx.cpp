// ruvo-fbx: FBX scenes into engine scenes.
#include "ruvo/ruvo-fbx.h"

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

static const char* const kPath = "source/cross/ruvo-fbx";

#define FBX_CHECK(condition, line, message) RUVO_ASSERT_AT(condition, kPath, line, message)

static const char* const kLightTypeNames[5] = {"point", "directional", "spot", "area",
                                               "volumetric"};

Scene* FBX_Load(const char* path) {
    FBXLoadOptions options = {};
    options.target_axes = FBXAxes_RightHandedYUp;
    options.target_unit_meters = 1.0;
    Log_InfoF("Reading fbx file %s\n", path);
    FBXError error;
    FBXScene* fbx = FBXReader_LoadFile(path, &options, &error);
    if (!fbx) {
        static bool ignoreThis = false;
        if (!ignoreThis)
            AssertFunctionPrintf(kPath, 20, &ignoreThis, "Cannot load fbx: %s\n",
                                 error.description);
        return nullptr;
    }
    // The parsed scene stays for the whole run (node names point into it);
    // kept here (a plain array: no destructor runs at exit), it is still
    // referenced when the process ends.
    static FBXScene** kept = nullptr;
    static size_t keptCount = 0;
    FBXScene** grown = (FBXScene**)realloc(kept, (keptCount + 1) * sizeof *kept);
    if (grown) {
        kept = grown;
        kept[keptCount++] = fbx;
    }
    Scene* scene = Scene_CreateEmpty();
    _FBX_LoadNode(scene, Scene_GetRootNode(scene), fbx->root_node, 0);
    return scene;
}

void Indent(int16_t depth) {
    for (int16_t i = 0; i < depth; ++i) Log_Info("\t");
}

static vec3 _FBX_Vec3(FBXVec3 v) {
    return vec3{v.x, v.y, v.z};
}

static void _FBX_LoadMaterials(Scene* scene, Node* node, FBXNode* source) {
    for (size_t i = 0; i < source->materials.count; ++i) {
        FBXMaterial* fbxMaterial = source->materials[i];
        if (!fbxMaterial) continue;
        FBX_CHECK(scene->materials, 112, "No materials array in scene");
        FBX_CHECK(!scene->materials || scene->materials->items, 113,
                  "Scene materials array is nullptr");
        if (!scene->materials || !scene->materials->items) continue;
        Material* material = Scene_GetMaterial(scene, fbxMaterial->name);
        if (!material) {
            material = Material_Load(fbxMaterial->name, nullptr, MaterialType_Textured);
            Scene_AddMaterial(scene, material);
        }
        node->material = material;
    }
}

// ---- Placing nodes ----
//
// Drawing composes T(position) Rx Ry Rz S(scale) per node down the tree,
// the same product an FBX node's frame is (inherit type RSrs) when its local
// matrix is a translation, a rotation and a scale, which it always is: pivots
// and offsets only move the translation. So each node's engine transform is
// its frame relative to the frame the engine draws its parent in. What that
// cannot say for a mesh (a geometry transform, the other inherit types, the
// shear they bring) is the difference between where the engine draws the
// node and where the mesh lies; it is applied to the mesh itself.

namespace {

// An affine map x -> m x + t in double precision.
struct Affine {
    double m[3][3];
    double t[3];
};

Affine _FBX_Affine(const FBXMatrix& matrix) {
    Affine a;
    for (int j = 0; j < 3; ++j) {
        a.m[0][j] = matrix.cols[j].x;
        a.m[1][j] = matrix.cols[j].y;
        a.m[2][j] = matrix.cols[j].z;
    }
    a.t[0] = matrix.cols[3].x, a.t[1] = matrix.cols[3].y, a.t[2] = matrix.cols[3].z;
    return a;
}

// From the 16 floats of a GL matrix (column-major).
Affine _FBX_AffineFromGL(const float* gl) {
    Affine a;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) a.m[r][c] = gl[4 * c + r];
        a.t[r] = gl[12 + r];
    }
    return a;
}

Affine _FBX_Compose(const Affine& a, const Affine& b) {
    Affine r = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        r.t[i] = a.t[i];
        for (int k = 0; k < 3; ++k) r.t[i] += a.m[i][k] * b.t[k];
    }
    return r;
}

double _FBX_Determinant(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The cofactor matrix: the inverse transpose times the determinant, which
// turns normals (up to their length) and never divides.
void _FBX_Cofactors(const double m[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            out[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
}

// False for a map that flattens space (a zero scale somewhere).
bool _FBX_Invert(const Affine& a, Affine& out) {
    double det = _FBX_Determinant(a.m);
    if (!(std::fabs(det) > 1e-300)) return false;
    double cof[3][3];
    _FBX_Cofactors(a.m, cof);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = cof[j][i] / det;
    for (int i = 0; i < 3; ++i) {
        out.t[i] = 0;
        for (int k = 0; k < 3; ++k) out.t[i] -= out.m[i][k] * a.t[k];
    }
    return true;
}

// Position, Euler angles for Rx Ry Rz and scale nearest to a: the columns
// made orthonormal in order give the rotation, their lengths along it the
// scale (the last one negative for a mirror). Exact when a is T R S.
Transform _FBX_EngineTransform(const Affine& a) {
    double c[3][3], len[3], e[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c[j][i] = a.m[i][j];
    auto dot = [](const double* x, const double* y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    for (int j = 0; j < 2; ++j) {
        double v[3] = {c[j][0], c[j][1], c[j][2]};
        if (j == 1) {
            double d = dot(e[0], v);
            for (int i = 0; i < 3; ++i) v[i] -= d * e[0][i];
        }
        len[j] = std::sqrt(dot(v, v));
        if (len[j] < 1e-30) {
            // A flat column: any direction square to the columns before.
            len[j] = 0;
            double axis[3] = {0, 0, 0};
            axis[j == 1 && std::fabs(e[0][0]) > 0.9 ? 1 : 0] = 1;
            double d = j == 1 ? dot(e[0], axis) : 0;
            for (int i = 0; i < 3; ++i) v[i] = axis[i] - d * (j == 1 ? e[0][i] : 0);
        }
        double l = std::sqrt(dot(v, v));
        for (int i = 0; i < 3; ++i) e[j][i] = v[i] / l;
    }
    e[2][0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    e[2][1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    e[2][2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    len[2] = dot(e[2], c[2]);
    // r = [e0 e1 e2] = Rx(x) Ry(y) Rz(z): r[0][2] = sin y.
    double r02 = e[2][0], r12 = e[2][1], r22 = e[2][2], r01 = e[1][0], r00 = e[0][0];
    double sy = r02 > 1 ? 1 : r02 < -1 ? -1 : r02;
    double x, y = std::asin(sy), z;
    if (std::fabs(sy) < 1 - 1e-12) {
        x = std::atan2(-r12, r22);
        z = std::atan2(-r01, r00);
    } else { // y at +-90 degrees: x and z turn about the same axis
        x = std::atan2(e[1][2], e[1][1]);
        z = 0;
    }
    const double k = 180.0 / M_PI;
    Transform t;
    t.position = vec3{(float)a.t[0], (float)a.t[1], (float)a.t[2]};
    t.rotation = vec3{(float)(x * k), (float)(y * k), (float)(z * k)};
    t.scale = vec3{(float)len[0], (float)len[1], (float)len[2]};
    return t;
}

// How a node's mesh differs from the frame the engine draws the node in.
struct MeshPlacement {
    Affine bake;   // applied to positions (and, inverse transposed, to normals)
    bool needed;   // false: the mesh lies where the node is drawn
    bool mirrored; // drawn mirrored: the triangles turn round to keep their front
};

} // namespace

// Applies a placement to a mesh: the slots its triangles name are moved,
// their normals turned and made unit length again; a mirrored mesh gets its
// triangles' winding reversed so that front faces stay front faces.
static void _FBX_PlaceMesh(Mesh* mesh, const MeshPlacement& placement) {
    if (!mesh) return;
    if (placement.needed) {
        const Affine& b = placement.bake;
        double cof[3][3];
        _FBX_Cofactors(b.m, cof);
        double sign = _FBX_Determinant(b.m) < 0 ? -1 : 1;
        std::vector<bool> done(mesh->vertexCount, false);
        for (int32_t k = 0; k < mesh->indexCount; ++k) {
            uint16_t slot = mesh->indices[k];
            if (slot >= mesh->vertexCount || done[slot]) continue;
            done[slot] = true;
            float* p = mesh->positions + 3 * slot;
            double q[3] = {p[0], p[1], p[2]};
            for (int i = 0; i < 3; ++i)
                p[i] = (float)(b.m[i][0] * q[0] + b.m[i][1] * q[1] + b.m[i][2] * q[2] + b.t[i]);
            if (!mesh->normals || mesh->normals == mesh->positions) continue;
            float* n = mesh->normals + 3 * slot;
            double v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = sign * (cof[i][0] * n[0] + cof[i][1] * n[1] + cof[i][2] * n[2]);
            double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (length > 0)
                for (int i = 0; i < 3; ++i) n[i] = (float)(v[i] / length);
        }
    }
    if (placement.mirrored)
        for (int32_t k = 0; k + 2 < mesh->indexCount; k += 3) {
            uint16_t second = mesh->indices[k + 1];
            mesh->indices[k + 1] = mesh->indices[k + 2];
            mesh->indices[k + 2] = second;
        }
}

// The node's engine transform relative to its parent's drawing frame, the
// node's own drawing frame (written to `world`, GL order) and where its mesh
// lies relative to that.
static Transform _FBX_PlaceNode(FBXNode* source, const float* parentWorld, float* world,
                                MeshPlacement& mesh) {
    Affine parent = _FBX_AffineFromGL(parentWorld), parentInverse;
    Affine frame = _FBX_Affine(source->node_to_world);
    Transform t = {vec3{0, 0, 0}, vec3{0, 0, 0}, vec3{1, 1, 1}};
    if (_FBX_Invert(parent, parentInverse))
        t = _FBX_EngineTransform(_FBX_Compose(parentInverse, frame));
    float local[16];
    Transform_GetMatrix(&t, local);
    // The frame as the engine will draw it, multiplied in single precision
    // as GL does.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += parentWorld[4 * k + r] * local[4 * c + k];
            world[4 * c + r] = sum;
        }
    Affine drawn = _FBX_AffineFromGL(world), drawnInverse;
    Affine geometry = _FBX_Affine(source->geometry_to_world);
    mesh.mirrored = _FBX_Determinant(geometry.m) < 0;
    mesh.needed = false;
    if (!_FBX_Invert(drawn, drawnInverse)) return t; // a flat frame draws nothing anyway
    mesh.bake = _FBX_Compose(drawnInverse, geometry);
    // Float rounding leaves the bake a hair off the identity; only a real
    // difference is worth moving the vertices for. The shift is judged
    // against how far the node sits from its parent, which the rounding
    // grows with.
    double reach = 1 + std::sqrt(t.position.x * t.position.x + t.position.y * t.position.y +
                                 t.position.z * t.position.z);
    double off = 0, shift = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) off = std::fmax(off, std::fabs(mesh.bake.m[i][j] - (i == j)));
        shift = std::fmax(shift, std::fabs(mesh.bake.t[i]));
    }
    mesh.needed = off > 1e-5 || shift > 1e-5 * reach;
    return t;
}

static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static bool _FBX_LoadNodeAt(Scene* scene, Node* parent, FBXNode* source, int16_t depth,
                            const float* parentWorld);

bool _FBX_LoadNode(Scene* scene, Node* parent, FBXNode* source, int16_t depth) {
    float parentWorld[16];
    memcpy(parentWorld, kIdentity, sizeof parentWorld);
    if (scene && parent && !Scene_GetNodeModelMatrix(scene, parent, parentWorld))
        memcpy(parentWorld, kIdentity, sizeof parentWorld);
    return _FBX_LoadNodeAt(scene, parent, source, depth, parentWorld);
}

static bool _FBX_LoadNodeAt(Scene* scene, Node* parent, FBXNode* source, int16_t depth,
                            const float* parentWorld) {
    FBX_CHECK(source, 49, "Tried to load null node");
    FBX_CHECK(scene, 50, "No scene to load nodes to");
    if (!source || !scene) return true;
    size_t childCount = source->children.count;
    FBX_CHECK(childCount < 256, 67, "UFBX node has too many children > 255");
    Node* node = Node_Create((uint8_t)childCount);
    FBX_CHECK(node, 69, "Could not create new Node");
    if (!node) return true;
    // A child array sized from the true count, so every child is attached.
    if (childCount >= 256) node->children = DynamicArray_CreateNode((int64_t)childCount);
    float world[16];
    MeshPlacement placement;
    Transform transform = _FBX_PlaceNode(source, parentWorld, world, placement);
    Node_SetTransform(node, source->name, transform.position, transform.rotation);
    Transform_SetScale3f(node->transform, transform.scale);
    Indent(depth);

    if (FBXMesh* mesh = source->mesh) {
        Log_InfoF("Mesh %s (%u) with %zu faces", mesh->name, mesh->element_id, mesh->faces.count);
        if (mesh->vertex_normal.exists)
            Log_InfoF(", %zu normals", mesh->vertex_normal.values.count);
        if (mesh->vertex_uv.exists) Log_InfoF(",%zu uvs", mesh->vertex_uv.values.count);
        Log_Info("\n");
        node->mesh = _FBX_LoadMesh(mesh);
        _FBX_PlaceMesh(node->mesh, placement);
        _FBX_LoadMaterials(scene, node, source);
    } else if (FBXLight* light = source->light) {
        Log_InfoF("\tLight %s, color: (%.2f, %.2f, %.2f) intensity: %.2f type: ", light->name,
                  light->color.x, light->color.y, light->color.z, light->intensity);
        if (light->type <= FBX_LIGHT_VOLUME) Log_Info(kLightTypeNames[light->type]);
        node->light = _FBX_LoadLight(light);
        Log_Info("\n");
    } else if (FBXCamera* camera = source->camera) {
        Log_InfoF("\tCamera %s\n", camera->name);
    } else if (FBXBone* bone = source->bone) {
        Log_InfoF("\tBone %s, radius: %.2f relative length: %.2f\n", bone->name, bone->radius,
                  bone->relative_length);
    }

    Scene_AddChildNode(scene, parent, node);
    for (size_t i = 0; i < childCount; ++i)
        _FBX_LoadNodeAt(scene, node, source->children[i], (int16_t)(depth + 1), world);
    return true;
}

Mesh* _FBX_AllocateMesh(FBXMesh* source) {
    uint64_t triangles = source->num_triangles;
    uint32_t flags = 0;
    if (source->vertex_normal.exists) flags |= MeshFlag_Normals;
    if (source->vertex_uv.exists) flags |= MeshFlag_UVs;
    Mesh* mesh = (Mesh*)calloc(1, sizeof(Mesh));
    Mesh_Init(mesh, 3 * triangles, (int64_t)(3 * triangles), flags);
    return mesh;
}

Mesh* _FBX_LoadMesh(FBXMesh* source) {
    Mesh* mesh = _FBX_AllocateMesh(source);
    uint64_t s = 0, e = 0;
    for (size_t f = 0; f < source->faces.count; ++f) {
        FBXFace face = source->faces[f];
        uint32_t n = face.num_indices;
        if (n < 3) continue; // points and lines add no triangle
        // Every corner gets a slot; the triangles fan out from the first
        // corner (a quad gives (c0, c1, c2) and (c0, c2, c3)).
        for (uint32_t k = 0; k < n; ++k) PushVertex(source, mesh, face.index_begin + k, s + k);
        for (uint32_t k = 1; k + 1 < n; ++k) {
            mesh->indices[e++] = (uint16_t)s;
            mesh->indices[e++] = (uint16_t)(s + k);
            mesh->indices[e++] = (uint16_t)(s + k + 1);
        }
        s += n;
    }
    mesh->name = source->name;
    return mesh;
}

void PushVertex(FBXMesh* source, Mesh* mesh, uint32_t corner, uint64_t slot) {
    PushPosition(mesh, slot, source->vertex_position[corner]);
    if (source->vertex_normal.exists) PushNormal(mesh, slot, source->vertex_normal[corner]);
    if (source->vertex_uv.exists && mesh->uvs) {
        FBXVec2 uv = source->vertex_uv[corner];
        PushUV(mesh, slot, FBXVec2{uv.x, 1.0f - uv.y});
    }
}

void PushPosition(Mesh* mesh, uint64_t slot, FBXVec3 position) {
    mesh->positions[3 * slot + 0] = position.x;
    mesh->positions[3 * slot + 1] = position.y;
    mesh->positions[3 * slot + 2] = position.z;
}

void PushNormal(Mesh* mesh, uint64_t slot, FBXVec3 normal) {
    FBX_CHECK(mesh->normals, 190, "Cannot push normal to nullptr");
    if (!mesh->normals) return;
    mesh->normals[3 * slot + 0] = normal.x;
    mesh->normals[3 * slot + 1] = normal.y;
    mesh->normals[3 * slot + 2] = normal.z;
}

void PushUV(Mesh* mesh, uint64_t slot, FBXVec2 uv) {
    mesh->uvs[2 * slot + 0] = uv.x;
    mesh->uvs[2 * slot + 1] = uv.y;
}

Light* _FBX_LoadLight(FBXLight* source) {
    Light* light = (Light*)calloc(1, sizeof(Light));
    light->color = _FBX_Vec3(source->color);
    light->intensity = source->intensity;
    light->name = source->name;
    light->spotCutoff = 180.0f;
    switch (source->type) {
        case FBX_LIGHT_DIRECTIONAL: light->type = LightType_Directional; break;
        case FBX_LIGHT_SPOT:
            light->type = LightType_Spot;
            light->spotCutoff = source->outer_angle;
            break;
        case FBX_LIGHT_AREA:
            light->type = LightType_Point;
            Log_Warning("Area lights not supported\n");
            break;
        case FBX_LIGHT_VOLUME:
            light->type = LightType_Point;
            Log_Warning("Volumetric lights not supported\n");
            break;
        default: light->type = LightType_Point; break;
    }
    switch (source->decay) {
        case FBX_LIGHT_DECAY_NONE: light->attenuation = vec3{1, 0, 0}; break;
        case FBX_LIGHT_DECAY_LINEAR: light->attenuation = vec3{0, 1, 0}; break;
        default: light->attenuation = vec3{0, 0, 1}; break;
    }
    return light;
}
