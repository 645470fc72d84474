// Fuzz target: FBX files, binary and text, through our FBX reader
// (source/cross/ruvo-fbxreader) with the options FBX_Load uses, then the
// conversion FBX_Load makes of an accepted file (source/cross/ruvo-fbx).
//
// Properties of an accepted scene: a consistent tree (each child names its
// parent, the root has none), faces inside the mesh's corners, the triangle
// count the sum over faces, every attribute index inside its values, a
// material per face or none; and the engine scene built from it has, for
// every FBX mesh node, a mesh or at least two mesh parts (child nodes in
// front of its own, each under 65536 slots), with no more triangles than the
// faces hold and index arrays that stay inside their slots.
//
// Everything the reader and the conversion allocate is released afterwards,
// so that every input ends with as many frees as mallocs: libFuzzer's leak
// check after each input then costs nothing unless something really leaks
// (a heap scan per input would make each execution a hundred times slower).
#include "fuzz_support.h"

#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-fbxreader.h"
#include "ruvo/ruvo-scene.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

template <typename T>
static void _Fuzz_CheckAttribute(const FBXVertexAttrib<T>& a, size_t corners) {
    if (!a.exists) return;
    FUZZ_CHECK(a.indices.count == corners);
    for (size_t i = 0; i < a.indices.count; i++) FUZZ_CHECK(a.indices.data[i] < a.values.count);
}

static void _Fuzz_CheckMesh(const FBXMesh* mesh) {
    size_t triangles = 0;
    for (size_t f = 0; f < mesh->faces.count; f++) {
        const FBXFace& face = mesh->faces.data[f];
        FUZZ_CHECK(face.index_begin <= mesh->num_indices);
        FUZZ_CHECK(face.num_indices <= mesh->num_indices - face.index_begin);
        if (face.num_indices >= 3) triangles += face.num_indices - 2;
    }
    FUZZ_CHECK(triangles == mesh->num_triangles);
    FUZZ_CHECK(mesh->face_material.count == 0 || mesh->face_material.count == mesh->faces.count);
    _Fuzz_CheckAttribute(mesh->vertex_position, mesh->num_indices);
    _Fuzz_CheckAttribute(mesh->vertex_normal, mesh->num_indices);
    _Fuzz_CheckAttribute(mesh->vertex_uv, mesh->num_indices);
}

static size_t _Fuzz_CheckTree(const FBXNode* node, const FBXNode* parent, int depth) {
    FUZZ_CHECK(node && node->parent == parent && depth <= FBX_MAX_NODE_DEPTH);
    if (node->mesh) _Fuzz_CheckMesh(node->mesh);
    size_t nodes = 1;
    for (size_t i = 0; i < node->children.count; i++)
        nodes += _Fuzz_CheckTree(node->children.data[i], node, depth + 1);
    return nodes;
}

// Triangles of one engine mesh, its indices checked against its slots.
static int64_t _Fuzz_CheckEngineMesh(const Mesh* mesh) {
    FUZZ_CHECK(mesh && mesh->indexCount >= 0 && mesh->indexCount % 3 == 0);
    for (int32_t i = 0; i < mesh->indexCount; i++) FUZZ_CHECK(mesh->indices[i] < mesh->vertexCount);
    return mesh->indexCount / 3;
}

static void _Fuzz_CheckEngineNode(const Node* node, const FBXNode* source) {
    FUZZ_CHECK(node->transform);
    int64_t parts = DynamicArray_CountNode(node->children) - (int64_t)source->children.count;
    FUZZ_CHECK(parts == 0 || (source->mesh && parts >= 2));
    if (source->mesh) {
        int64_t triangles = 0;
        if (parts == 0) triangles = _Fuzz_CheckEngineMesh(node->mesh);
        FUZZ_CHECK(parts == 0 || !node->mesh);
        for (int64_t i = 0; i < parts; i++) {
            const Node* part = DynamicArray_GetNode(node->children, i);
            FUZZ_CHECK(part && DynamicArray_CountNode(part->children) == 0);
            FUZZ_CHECK(part->mesh && part->mesh->vertexCount < 65536);
            triangles += _Fuzz_CheckEngineMesh(part->mesh);
        }
        FUZZ_CHECK(triangles <= (int64_t)source->mesh->num_triangles);
    }
    for (size_t i = 0; i < source->children.count; i++)
        _Fuzz_CheckEngineNode(DynamicArray_GetNode(node->children, parts + (int64_t)i),
                              source->children.data[i]);
}

// The engine scene's records, walked along with the FBX nodes they come
// from: nodes with their transform, mesh, light and child array, and the
// names of mesh parts (the only names the conversion makes; the others point
// into the FBX scene). Materials are gathered, each once: the scene's array
// holds four at most, later ones only their nodes.
static void _Fuzz_FreeNode(Node* node, const FBXNode* source, std::vector<Material*>& materials) {
    int64_t count = DynamicArray_CountNode(node->children);
    int64_t parts = count - (int64_t)source->children.count;
    for (int64_t i = 0; i < count; i++) {
        Node* child = DynamicArray_GetNode(node->children, i);
        if (i < parts) {
            free((void*)child->name);
            _Fuzz_FreeNode(child, source, materials); // no children of its own
        } else {
            _Fuzz_FreeNode(child, source->children.data[i - parts], materials);
        }
    }
    if (Mesh* mesh = node->mesh) {
        if (mesh->normals != mesh->positions) free(mesh->normals);
        free(mesh->positions), free(mesh->uvs), free(mesh->colors), free(mesh->indices);
        free(mesh);
    }
    if (node->material) materials.push_back(node->material);
    free(node->light);
    free(node->transform);
    if (node->children) free(node->children->items);
    free(node->children);
    free(node);
}

static void _Fuzz_FreeScene(Scene* scene, const FBXNode* source) {
    std::vector<Material*> materials;
    if (scene->rootNode) _Fuzz_FreeNode(scene->rootNode, source, materials);
    for (int64_t i = 0; i < DynamicArray_CountMaterial(scene->materials); i++)
        materials.push_back(DynamicArray_GetMaterial(scene->materials, i));
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
    for (Material* material : materials) {
        free(material->name);
        free(material);
    }
    for (DynamicArray* array : {scene->materials, scene->meshes}) {
        if (array) free(array->items);
        free(array);
    }
    free(scene);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_QuietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FBXLoadOptions options = {};
    options.target_axes = FBXAxes_RightHandedYUp;
    options.target_unit_meters = 1.0;
    FBXError error;
    FBXScene* fbx = FBXReader_LoadMemory(data, size, &options, &error);
    if (!fbx) {
        FUZZ_CHECK(error.type != FBX_ERROR_NONE && error.description[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(fbx->root_node && fbx->root_node->is_root);
    FUZZ_CHECK(_Fuzz_CheckTree(fbx->root_node, nullptr, 0) <= fbx->nodes.count);
    for (size_t i = 0; i < fbx->meshes.count; i++) _Fuzz_CheckMesh(fbx->meshes.data[i]);

    // What FBX_Load builds from it.
    Scene* scene = Scene_CreateEmpty();
    _FBX_LoadNode(scene, Scene_GetRootNode(scene), fbx->root_node, 0);
    FUZZ_CHECK(scene->rootNode);
    _Fuzz_CheckEngineNode(scene->rootNode, fbx->root_node);
    Scene_GetNode(scene, "ship");

    _Fuzz_FreeScene(scene, fbx->root_node);
    FBXReader_Free(fbx);
    return 0;
}
