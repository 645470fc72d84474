// ruvo-fbx: FBX scenes into engine scenes.
#include "ruvo/ruvo-fbx.h"

#include "ruvo/ruvo-affine.h"

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-triangulate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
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
        // "cannot open 'x': why" says it all; otherwise the file, what is
        // wrong with it, where, and the details.
        char reason[512];
        if (error.type == FBX_ERROR_FILE_NOT_FOUND)
            snprintf(reason, sizeof reason, "%s", error.description);
        else
            snprintf(reason, sizeof reason, "%s: %s at %s %llu: %s", path,
                     FBXReader_ErrorReason(error.type), error.offset_is_line ? "line" : "byte",
                     (unsigned long long)error.offset, error.description);
        static bool ignoreThis = false;
        if (!ignoreThis)
            AssertFunctionPrintf(kPath, 20, &ignoreThis, "Cannot load fbx: %s\n", reason);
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

// The engine material of one FBX material: the scene's of that name, or a
// new one registered in the scene.
static Material* _FBX_LoadMaterial(Scene* scene, FBXMaterial* fbxMaterial) {
    if (!fbxMaterial) return nullptr;
    FBX_CHECK(scene->materials, 112, "No materials array in scene");
    FBX_CHECK(!scene->materials || scene->materials->items, 113,
              "Scene materials array is nullptr");
    if (!scene->materials || !scene->materials->items) return nullptr;
    Material* material = Scene_GetMaterial(scene, fbxMaterial->name);
    if (!material) {
        material = Material_Load(fbxMaterial->name, nullptr, MaterialType_Textured);
        Scene_AddMaterial(scene, material);
    }
    return material;
}

// "node/material", and "node/material 2" and so on for further parts with
// the same material. The string is kept for the life of the scene.
static const char* _FBX_PartName(const char* node, const char* material, unsigned run) {
    char name[256];
    int length = run > 1 ? snprintf(name, sizeof name, "%s/%s %u", node, material, run)
                         : snprintf(name, sizeof name, "%s/%s", node, material);
    size_t size = (size_t)std::min(std::max(length, 0), (int)sizeof name - 1) + 1;
    char* kept = (char*)malloc(size);
    memcpy(kept, name, size - 1);
    kept[size - 1] = '\0';
    return kept;
}

void _FBX_AttachMeshParts(Scene* scene, Node* node, FBXNode* source, FBXMeshParts parts) {
    // Every material of the node is registered, used or not, as the show
    // gives all of a model's materials its texture.
    size_t count = source->materials.count;
    std::vector<Material*> materials(count);
    for (size_t i = 0; i < count; ++i)
        materials[i] = _FBX_LoadMaterial(scene, source->materials[i]);
    auto material = [&](int32_t index) {
        return index >= 0 && (size_t)index < count ? materials[index] : nullptr;
    };
    if (parts.count == 1) {
        node->mesh = parts.items[0].mesh;
        node->material = material(parts.items[0].material);
    } else if (parts.count > 1) {
        // Room for the parts in front of the node's own children.
        DynamicArray* children = node->children;
        node->children = DynamicArray_CreateNode(children->capacity + (int64_t)parts.count);
        free(children->items);
        free(children);
        unsigned run = 0;
        for (size_t k = 0; k < parts.count; ++k) {
            const FBXMeshPart& part = parts.items[k];
            run = k > 0 && parts.items[k - 1].material == part.material ? run + 1 : 1;
            Material* m = material(part.material);
            Node* piece = Node_Create(0);
            Node_SetContent(piece, _FBX_PartName(source->name, m ? m->name : "no material", run),
                            part.mesh, m);
            Scene_AddChildNode(scene, node, piece);
        }
    }
    free(parts.items);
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

Affine3d _FBX_Affine(const FBXMatrix& matrix) {
    Affine3d a;
    for (int j = 0; j < 3; ++j) {
        a.m.m[0][j] = matrix.cols[j].x;
        a.m.m[1][j] = matrix.cols[j].y;
        a.m.m[2][j] = matrix.cols[j].z;
    }
    a.t = Vec3d{matrix.cols[3].x, matrix.cols[3].y, matrix.cols[3].z};
    return a;
}

// Position, Euler angles for Rx Ry Rz and scale nearest to a: the columns
// made orthonormal in order give the rotation, their lengths along it the
// scale (the last one negative for a mirror). Exact when a is T R S.
Transform _FBX_EngineTransform(const Affine3d& a) {
    Vec3d e[3];
    double len[3];
    Affine_Orthonormalize(a.m, e, len);
    len[2] = Affine_Dot(e[2], Vec3d{a.m.m[0][2], a.m.m[1][2], a.m.m[2][2]});
    // r = [e0 e1 e2] = Rx(x) Ry(y) Rz(z): r[0][2] = sin y.
    double r02 = e[2].x, r12 = e[2].y, r22 = e[2].z, r01 = e[1].x, r00 = e[0].x;
    double sy = r02 > 1 ? 1 : r02 < -1 ? -1 : r02;
    double x, y = std::asin(sy), z;
    if (std::fabs(sy) < 1 - 1e-12) {
        x = std::atan2(-r12, r22);
        z = std::atan2(-r01, r00);
    } else { // y at +-90 degrees: x and z turn about the same axis
        x = std::atan2(e[1].z, e[1].y);
        z = 0;
    }
    const double k = 180.0 / M_PI;
    Transform t;
    t.position = vec3{(float)a.t.x, (float)a.t.y, (float)a.t.z};
    t.rotation = vec3{(float)(x * k), (float)(y * k), (float)(z * k)};
    t.scale = vec3{(float)len[0], (float)len[1], (float)len[2]};
    return t;
}

// How a node's mesh differs from the frame the engine draws the node in.
struct MeshPlacement {
    Affine3d bake; // applied to positions (and, inverse transposed, to normals)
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
        const Affine3d& b = placement.bake;
        Mat3d cofactors = Affine_Cofactors(b.m);
        double sign = Affine_Determinant(b.m) < 0 ? -1 : 1;
        std::vector<bool> done(mesh->vertexCount, false);
        for (int32_t k = 0; k < mesh->indexCount; ++k) {
            uint16_t slot = mesh->indices[k];
            if (slot >= mesh->vertexCount || done[slot]) continue;
            done[slot] = true;
            float* p = mesh->positions + 3 * slot;
            Vec3d q = Affine_Map(b, Vec3d{p[0], p[1], p[2]});
            p[0] = (float)q.x, p[1] = (float)q.y, p[2] = (float)q.z;
            if (!mesh->normals || mesh->normals == mesh->positions) continue;
            float* n = mesh->normals + 3 * slot;
            Vec3d v = Affine_Apply(cofactors, Vec3d{n[0], n[1], n[2]});
            v = Vec3d{sign * v.x, sign * v.y, sign * v.z};
            double length = std::sqrt(Affine_Dot(v, v));
            if (length > 0)
                n[0] = (float)(v.x / length), n[1] = (float)(v.y / length),
                n[2] = (float)(v.z / length);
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
    Affine3d parent = Affine_FromGL(parentWorld), parentInverse;
    Affine3d frame = _FBX_Affine(source->node_to_world);
    Transform t = {vec3{0, 0, 0}, vec3{0, 0, 0}, vec3{1, 1, 1}};
    if (Affine_Invert(parent, &parentInverse))
        t = _FBX_EngineTransform(Affine_Compose(parentInverse, frame));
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
    Affine3d drawn = Affine_FromGL(world), drawnInverse;
    Affine3d geometry = _FBX_Affine(source->geometry_to_world);
    mesh.mirrored = Affine_Determinant(geometry.m) < 0;
    mesh.needed = false;
    if (!Affine_Invert(drawn, &drawnInverse)) return t; // a flat frame draws nothing anyway
    mesh.bake = Affine_Compose(drawnInverse, geometry);
    // Float rounding leaves the bake a hair off the identity; only a real
    // difference is worth moving the vertices for. The shift is judged
    // against how far the node sits from its parent, which the rounding
    // grows with.
    double reach = 1 + std::sqrt(t.position.x * t.position.x + t.position.y * t.position.y +
                                 t.position.z * t.position.z);
    double off = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) off = std::fmax(off, std::fabs(mesh.bake.m.m[i][j] - (i == j)));
    const Vec3d& move = mesh.bake.t;
    double shift = std::fmax(std::fmax(std::fabs(move.x), std::fabs(move.y)), std::fabs(move.z));
    mesh.needed = off > 1e-5 || shift > 1e-5 * reach;
    return t;
}

static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static bool _FBX_LoadNodeAt(Scene* scene, Node* parent, FBXNode* source, int16_t depth,
                            const float* parentWorld, Triangulator& triangulator);

bool _FBX_LoadNode(Scene* scene, Node* parent, FBXNode* source, int16_t depth) {
    float parentWorld[16];
    memcpy(parentWorld, kIdentity, sizeof parentWorld);
    if (scene && parent && !Scene_GetNodeModelMatrix(scene, parent, parentWorld))
        memcpy(parentWorld, kIdentity, sizeof parentWorld);
    // One budget of work for cutting the whole tree's polygons.
    Triangulator triangulator;
    return _FBX_LoadNodeAt(scene, parent, source, depth, parentWorld, triangulator);
}

static bool _FBX_LoadNodeAt(Scene* scene, Node* parent, FBXNode* source, int16_t depth,
                            const float* parentWorld, Triangulator& triangulator) {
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
        FBXMeshParts parts = _FBX_LoadMeshParts(source, &triangulator);
        if (parts.count > 1) Log_InfoF(", in %zu parts", parts.count);
        Log_Info("\n");
        // The node's own copy of each part, placed as the file places the mesh.
        for (size_t k = 0; k < parts.count; ++k) _FBX_PlaceMesh(parts.items[k].mesh, placement);
        _FBX_AttachMeshParts(scene, node, source, parts);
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
        _FBX_LoadNodeAt(scene, node, source->children[i], (int16_t)(depth + 1), world,
                        triangulator);
    return true;
}

// ---- Polygons into triangles ----

// A mesh's faces as triangles: the corners of face f's triangles are
// corners[3 * first[f]] up to corners[3 * first[f + 1]].
struct _FBX_Triangles {
    std::vector<uint32_t> corners;
    std::vector<uint32_t> first;
};

// The first polygons a conversion fans for want of work are logged, once.
static void _FBX_Triangulate(const FBXMesh* source, _FBX_Triangles& t, Triangulator& triangulator) {
    size_t faces = source->faces.count;
    t.first.resize(faces + 1);
    t.corners.clear();
    t.corners.reserve(3 * source->num_triangles);
    bool ranOut = triangulator.ranOut;
    std::vector<vec3> corners;
    uint32_t count = 0;
    for (size_t f = 0; f < faces; ++f) {
        t.first[f] = count;
        FBXFace face = source->faces.data[f];
        corners.resize(face.num_indices);
        for (uint32_t k = 0; k < face.num_indices; ++k)
            corners[k] = _FBX_Vec3(source->vertex_position[face.index_begin + k]);
        count += Triangulate_Polygon(&triangulator, corners.data(), face.num_indices, &t.corners);
    }
    t.first[faces] = count;
    if (!ranOut && triangulator.ranOut)
        Log_InfoF("Mesh %s: polygons too large to cut into triangles in time, the rest are "
                  "fanned\n",
                  source->name);
}

// ---- Meshes ----

// Vertex slots of one engine mesh cut from a larger one: under 65536, so
// that its 16-bit vertex numbers address them all.
static const uint32_t kPartSlots = 65535;

// Slots a face takes: one per corner, shared by its triangles; a face too
// large for one engine mesh gives each triangle three of its own instead.
static uint32_t _FBX_FaceSlots(uint32_t corners, uint32_t triangles) {
    if (triangles == 0) return 0;
    return corners <= kPartSlots ? corners : 3 * triangles;
}

// Triangles begin to end of face `face`, one piece of an engine mesh.
struct _FBX_Span {
    uint32_t face, begin, end;
};

static _FBX_Span _FBX_WholeFace(const _FBX_Triangles& t, size_t f) {
    return _FBX_Span{(uint32_t)f, 0, t.first[f + 1] - t.first[f]};
}

// Writes a span at slot s and index entry e of the mesh and moves both on.
static void _FBX_PutSpan(FBXMesh* source, Mesh* mesh, const _FBX_Triangles& t, _FBX_Span span,
                         uint32_t& s, int64_t& e) {
    if (span.begin == span.end) return;
    FBXFace face = source->faces.data[span.face];
    const uint32_t* corner = t.corners.data() + 3 * (size_t)t.first[span.face];
    if (face.num_indices <= kPartSlots) {
        for (uint32_t k = 0; k < face.num_indices; ++k)
            PushVertex(source, mesh, face.index_begin + k, s + k);
        for (uint32_t i = 3 * span.begin; i < 3 * span.end; ++i)
            mesh->indices[e++] = (uint16_t)(s + corner[i]);
        s += face.num_indices;
        return;
    }
    for (uint32_t i = 3 * span.begin; i < 3 * span.end; ++i) {
        PushVertex(source, mesh, face.index_begin + corner[i], s);
        mesh->indices[e++] = (uint16_t)s++;
    }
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

// The whole mesh as one engine mesh, sized as _FBX_AllocateMesh does; the
// index array is cut to the triangles made.
static Mesh* _FBX_LoadWholeMesh(FBXMesh* source, const _FBX_Triangles& t) {
    Mesh* mesh = _FBX_AllocateMesh(source);
    uint32_t s = 0;
    int64_t e = 0;
    for (size_t f = 0; f < source->faces.count; ++f)
        _FBX_PutSpan(source, mesh, t, _FBX_WholeFace(t, f), s, e);
    mesh->indexCount = (int32_t)e;
    mesh->name = source->name;
    return mesh;
}

Mesh* _FBX_LoadMesh(FBXMesh* source) {
    Triangulator triangulator;
    _FBX_Triangles t;
    _FBX_Triangulate(source, t, triangulator);
    return _FBX_LoadWholeMesh(source, t);
}

// One engine mesh of exactly the given spans.
static Mesh* _FBX_LoadSpans(FBXMesh* source, const _FBX_Triangles& t,
                            const std::vector<_FBX_Span>& spans, uint32_t slots,
                            uint32_t triangles) {
    uint32_t flags = 0;
    if (source->vertex_normal.exists) flags |= MeshFlag_Normals;
    if (source->vertex_uv.exists) flags |= MeshFlag_UVs;
    Mesh* mesh = (Mesh*)calloc(1, sizeof(Mesh));
    Mesh_Init(mesh, slots, 3 * (int64_t)triangles, flags);
    uint32_t s = 0;
    int64_t e = 0;
    for (const _FBX_Span& span : spans) _FBX_PutSpan(source, mesh, t, span, s, e);
    mesh->name = source->name;
    return mesh;
}

FBXMeshParts _FBX_LoadMeshParts(FBXNode* node, Triangulator* triangulator) {
    FBXMeshParts parts = {nullptr, 0};
    FBXMesh* source = node ? node->mesh : nullptr;
    if (!source) return parts;
    _FBX_Triangles t;
    _FBX_Triangulate(source, t, *triangulator);

    // Faces by material: the node's materials 0 to m - 1, then m for none.
    size_t faceCount = source->faces.count;
    uint32_t m = (uint32_t)std::min<size_t>(node->materials.count, FBX_NO_MATERIAL - 1);
    auto group = [&](size_t f) {
        uint32_t material = source->face_material.count ? source->face_material[f] : 0;
        return material < m ? material : m;
    };
    std::vector<uint64_t> faces(m + 1, 0);
    uint64_t allSlots = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        uint32_t triangles = t.first[f + 1] - t.first[f];
        if (!triangles) continue;
        faces[group(f)] += 1;
        allSlots += _FBX_FaceSlots(source->faces.data[f].num_indices, triangles);
    }
    uint32_t groups = 0, only = m > 0 ? 0 : m;
    for (uint32_t g = 0; g <= m; ++g)
        if (faces[g]) ++groups, only = g;

    std::vector<FBXMeshPart> out;
    if (groups <= 1 && allSlots <= 65536) {
        out.push_back(FBXMeshPart{_FBX_LoadWholeMesh(source, t), only < m ? (int32_t)only : -1});
    } else {
        // Face numbers by material, in file order within one.
        std::vector<uint64_t> start(m + 2, 0);
        for (uint32_t g = 0; g <= m; ++g) start[g + 1] = start[g] + faces[g];
        std::vector<uint32_t> order(start[m + 1]);
        std::vector<uint64_t> fill(start.begin(), start.end() - 1);
        for (size_t f = 0; f < faceCount; ++f)
            if (t.first[f + 1] > t.first[f]) order[fill[group(f)]++] = (uint32_t)f;

        // Each material's faces in runs of at most kPartSlots slots; a face
        // too large for one mesh is cut between its triangles.
        std::vector<_FBX_Span> run;
        uint32_t runSlots = 0, runTriangles = 0;
        auto flush = [&](uint32_t g) {
            if (run.empty()) return;
            out.push_back(FBXMeshPart{_FBX_LoadSpans(source, t, run, runSlots, runTriangles),
                                      g < m ? (int32_t)g : -1});
            run.clear();
            runSlots = runTriangles = 0;
        };
        for (uint32_t g = 0; g <= m; ++g) {
            for (uint64_t i = start[g]; i < start[g + 1]; ++i) {
                _FBX_Span whole = _FBX_WholeFace(t, order[i]);
                uint32_t corners = source->faces.data[whole.face].num_indices;
                if (corners <= kPartSlots) {
                    if (corners > kPartSlots - runSlots) flush(g);
                    run.push_back(whole);
                    runSlots += corners;
                    runTriangles += whole.end;
                    continue;
                }
                for (uint32_t b = 0; b < whole.end;) {
                    uint32_t room = (kPartSlots - runSlots) / 3;
                    if (room == 0) {
                        flush(g);
                        continue;
                    }
                    uint32_t take = std::min(room, whole.end - b);
                    run.push_back(_FBX_Span{whole.face, b, b + take});
                    runSlots += 3 * take;
                    runTriangles += take;
                    b += take;
                }
            }
            flush(g);
        }
    }
    parts.items = (FBXMeshPart*)malloc(sizeof(FBXMeshPart) * out.size());
    std::copy(out.begin(), out.end(), parts.items);
    parts.count = out.size();
    return parts;
}

void PushVertex(FBXMesh* source, Mesh* mesh, uint32_t corner, uint64_t slot) {
    PushPosition(mesh, slot, source->vertex_position[corner]);
    if (source->vertex_normal.exists) PushNormal(mesh, slot, source->vertex_normal[corner]);
    if (source->vertex_uv.exists && mesh->uvs) PushUV(mesh, slot, source->vertex_uv[corner]);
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
