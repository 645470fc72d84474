// ruvo-fbx: FBX scenes into engine scenes.
#include "ruvo/ruvo-fbx.h"

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-log.h"

#include <cstdlib>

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

bool _FBX_LoadNode(Scene* scene, Node* parent, FBXNode* source, int16_t depth) {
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
    Node_SetTransform(node, source->name, _FBX_Vec3(source->local_transform.translation),
                      _FBX_Vec3(source->euler_rotation));
    Indent(depth);

    if (FBXMesh* mesh = source->mesh) {
        Log_InfoF("Mesh %s (%u) with %zu faces", mesh->name, mesh->element_id, mesh->faces.count);
        if (mesh->vertex_normal.exists)
            Log_InfoF(", %zu normals", mesh->vertex_normal.values.count);
        if (mesh->vertex_uv.exists) Log_InfoF(",%zu uvs", mesh->vertex_uv.values.count);
        Log_Info("\n");
        node->mesh = _FBX_LoadMesh(mesh);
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
        _FBX_LoadNode(scene, node, source->children[i], (int16_t)(depth + 1));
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
