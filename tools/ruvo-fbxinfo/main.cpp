// ruvo-fbxinfo: loads an FBX file with FBX_Load, the importer's log on
// standard output, then prints the engine scene: the node tree with
// positions and rotations, each mesh's vertex slots, indices and triangles,
// the materials and the lights. A file that cannot be loaded ends with status
// 1 and the load error on standard error; a wrong command line with 2.
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-scene.h"

#include <cstdio>
#include <string>

static std::string failure_;

// Assertions are answered here instead of on the console: the importer goes
// on, and the first report is kept for the exit message.
static bool _FbxInfo_Assert(const char*, unsigned, const char* message, void*) {
    if (failure_.empty()) failure_ = message;
    return true;
}

static const char* _FbxInfo_LightType(uint32_t type) {
    switch (type) {
        case LightType_Point: return "point";
        case LightType_Spot: return "spot";
        case LightType_Directional: return "directional";
        default: return "unknown";
    }
}

struct Totals {
    int nodes, meshes, lights;
    long long triangles;
};

static void _FbxInfo_PrintNode(Node* node, int depth, Totals& totals) {
    ++totals.nodes;
    const Transform* t = node->transform;
    printf("%*s- \"%s\" position (%.3f, %.3f, %.3f) rotation (%.2f, %.2f, %.2f)\n", 2 * depth, "",
           node->name ? node->name : "", t->position.x, t->position.y, t->position.z, t->rotation.x,
           t->rotation.y, t->rotation.z);
    if (Mesh* mesh = node->mesh) {
        ++totals.meshes;
        totals.triangles += mesh->indexCount / 3;
        printf("%*s  mesh \"%s\": %u vertex slots, %d indices, %d triangles%s%s\n", 2 * depth, "",
               mesh->name ? mesh->name : "", mesh->vertexCount, mesh->indexCount,
               mesh->indexCount / 3, mesh->normals ? ", normals" : "", mesh->uvs ? ", uvs" : "");
    }
    if (node->material) printf("%*s  material \"%s\"\n", 2 * depth, "", node->material->name);
    if (Light* light = node->light) {
        ++totals.lights;
        printf("%*s  light \"%s\": %s, color (%.2f, %.2f, %.2f), intensity %.2f, cutoff %.1f, "
               "attenuation (%.0f, %.0f, %.0f)\n",
               2 * depth, "", light->name ? light->name : "", _FbxInfo_LightType(light->type),
               light->color.x, light->color.y, light->color.z, light->intensity, light->spotCutoff,
               light->attenuation.x, light->attenuation.y, light->attenuation.z);
    }
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        _FbxInfo_PrintNode(DynamicArray_GetNode(node->children, i), depth + 1, totals);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ruvo-fbxinfo FILE\n");
        return 2;
    }
    Assert_SetHandler(_FbxInfo_Assert, nullptr);
    Scene* scene = FBX_Load(argv[1]);
    if (!scene) {
        fflush(stdout);
        fprintf(stderr, "ruvo-fbxinfo: %s", failure_.c_str());
        if (failure_.empty() || failure_.back() != '\n') fprintf(stderr, "\n");
        return 1;
    }
    printf("\nScene of %s\n", argv[1]);
    Totals totals = {};
    if (scene->rootNode) _FbxInfo_PrintNode(scene->rootNode, 0, totals);
    int64_t materials = DynamicArray_CountMaterial(scene->materials);
    printf("materials: %lld\n", (long long)materials);
    for (int64_t i = 0; i < materials; ++i)
        printf("  %lld: \"%s\"\n", (long long)i,
               DynamicArray_GetMaterial(scene->materials, i)->name);
    printf("nodes %d, meshes %d, triangles %lld, materials %lld, lights %d\n", totals.nodes,
           totals.meshes, totals.triangles, (long long)materials, totals.lights);
    if (!failure_.empty()) fprintf(stderr, "ruvo-fbxinfo: warning: %s\n", failure_.c_str());
    return 0;
}
