// ruvo-fbxinfo: loads an FBX file with FBX_Load, the importer's log on
// standard output, then prints the engine scene: the node tree with
// positions, rotations and scales, each mesh's vertex slots, indices and
// triangles, the materials and the lights.
//
// With --obj OUT.obj it also writes the model as the engine draws it: every
// mesh's triangles in world space (each node's model matrix, the product of
// the transforms from the root down, applied to its vertices and, inverse
// transposed, to its normals), one "o" group per node with a mesh, in
// depth-first order, parents first. Any OBJ viewer then shows the import.
//
// A file that cannot be loaded or written ends with status 1 and the error on
// standard error; a wrong command line with 2.
#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-file.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string failure_;
// The loaded scene lives to the end of the run, reachable from here as the
// show's scenes are from its globals.
static Scene* scene_;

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
    printf("%*s- \"%s\" position (%.3f, %.3f, %.3f) rotation (%.2f, %.2f, %.2f)", 2 * depth, "",
           node->name ? node->name : "", t->position.x, t->position.y, t->position.z, t->rotation.x,
           t->rotation.y, t->rotation.z);
    if (t->scale.x != 1 || t->scale.y != 1 || t->scale.z != 1)
        printf(" scale (%g, %g, %g)", t->scale.x, t->scale.y, t->scale.z);
    printf("\n");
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

// ---- OBJ output ----

struct ObjWriter {
    FILE* file;
    Scene* scene;
    long long vertices; // written so far; OBJ numbers them from 1
};

// A node name as one OBJ token line: control characters become '_'.
static std::string _FbxInfo_ObjName(const char* name) {
    std::string out = name && *name ? name : "(unnamed)";
    for (char& c : out)
        if ((unsigned char)c < 32) c = '_';
    return out;
}

static void _FbxInfo_WriteMesh(ObjWriter& w, Node* node) {
    Mesh* mesh = node->mesh;
    float m[16];
    Scene_GetNodeModelMatrix(w.scene, node, m);
    // Normals go through the inverse transpose of the 3 x 3 part: the
    // cofactor matrix, which differs from it only by the determinant.
    float n[9] = {
        m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
        m[9] * m[2] - m[10] * m[1], m[10] * m[0] - m[8] * m[2], m[8] * m[1] - m[9] * m[0],
        m[1] * m[6] - m[2] * m[5],  m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
    float det = m[0] * n[0] + m[4] * n[1] + m[8] * n[2];
    float sign = det < 0 ? -1.0f : 1.0f;
    fprintf(w.file, "o %s\n", _FbxInfo_ObjName(node->name).c_str());
    // Only slots that a triangle names hold data; each is written once.
    std::vector<long long> number(mesh->vertexCount, 0);
    size_t triangles = mesh->indexCount > 0 ? (size_t)mesh->indexCount / 3 : 0;
    std::vector<long long> corners(3 * triangles, 0);
    for (size_t k = 0; k < corners.size(); ++k) {
        uint16_t slot = mesh->indices[k];
        if (slot >= mesh->vertexCount) continue; // left 0: the triangle is dropped
        if (!number[slot]) {
            const float* p = mesh->positions + 3 * slot;
            number[slot] = ++w.vertices;
            fprintf(w.file, "v %.7g %.7g %.7g\n", m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                    m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                    m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
            if (mesh->normals) {
                const float* q = mesh->normals + 3 * slot;
                float x = sign * (n[0] * q[0] + n[3] * q[1] + n[6] * q[2]);
                float y = sign * (n[1] * q[0] + n[4] * q[1] + n[7] * q[2]);
                float z = sign * (n[2] * q[0] + n[5] * q[1] + n[8] * q[2]);
                float length = sqrtf(x * x + y * y + z * z);
                if (length > 0) x /= length, y /= length, z /= length;
                fprintf(w.file, "vn %.6g %.6g %.6g\n", x, y, z);
            }
        }
        corners[k] = number[slot];
    }
    for (size_t k = 0; k < corners.size(); k += 3) {
        long long a = corners[k], b = corners[k + 1], c = corners[k + 2];
        if (!a || !b || !c) continue;
        if (mesh->normals)
            fprintf(w.file, "f %lld//%lld %lld//%lld %lld//%lld\n", a, a, b, b, c, c);
        else
            fprintf(w.file, "f %lld %lld %lld\n", a, b, c);
    }
}

static void _FbxInfo_WriteNode(ObjWriter& w, Node* node) {
    if (node->mesh) _FbxInfo_WriteMesh(w, node);
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        _FbxInfo_WriteNode(w, DynamicArray_GetNode(node->children, i));
}

static bool _FbxInfo_WriteObj(Scene* scene, const char* fbxPath, const char* objPath) {
    // Written whole or not at all: a failure leaves an older OBJ as it was.
    FileWrite write;
    char reason[4200];
    bool written = File_Open(&write, objPath, reason, sizeof reason);
    if (written) {
        fprintf(write.file, "# %s as the engine draws it, in world space (ruvo-fbxinfo)\n",
                fbxPath);
        ObjWriter w = {write.file, scene, 0};
        if (scene->rootNode) _FbxInfo_WriteNode(w, scene->rootNode);
        written = File_Commit(&write, reason, sizeof reason);
    }
    if (!written) fprintf(stderr, "ruvo-fbxinfo: %s\n", reason);
    return written;
}

struct Options {
    const char* fbxPath;
    const char* objPath; // or null
};

static bool _FbxInfo_ParseArguments(int argc, char** argv, Options& options) {
    options = Options{nullptr, nullptr};
    if (argc == 2 && argv[1][0] != '-') {
        options.fbxPath = argv[1];
        return true;
    }
    if (argc == 4 && strcmp(argv[1], "--obj") == 0) {
        options.objPath = argv[2];
        options.fbxPath = argv[3];
        return true;
    }
    return false;
}

static Scene* _FbxInfo_Load(const char* path) {
    Assert_SetHandler(_FbxInfo_Assert, nullptr);
    Scene* scene = FBX_Load(path);
    if (!scene) {
        fflush(stdout);
        fprintf(stderr, "ruvo-fbxinfo: %s", failure_.c_str());
        if (failure_.empty() || failure_.back() != '\n') fprintf(stderr, "\n");
    }
    return scene;
}

static void _FbxInfo_PrintScene(Scene* scene, const char* path) {
    printf("\nScene of %s\n", path);
    Totals totals = {};
    if (scene->rootNode) _FbxInfo_PrintNode(scene->rootNode, 0, totals);
    int64_t materials = DynamicArray_CountMaterial(scene->materials);
    printf("materials: %lld\n", (long long)materials);
    for (int64_t i = 0; i < materials; ++i)
        printf("  %lld: \"%s\"\n", (long long)i,
               DynamicArray_GetMaterial(scene->materials, i)->name);
    printf("nodes %d, meshes %d, triangles %lld, materials %lld, lights %d\n", totals.nodes,
           totals.meshes, totals.triangles, (long long)materials, totals.lights);
}

int main(int argc, char** argv) {
    Options options;
    if (!_FbxInfo_ParseArguments(argc, argv, options)) {
        fprintf(stderr, "usage: ruvo-fbxinfo [--obj OUT.obj] FILE\n");
        return 2;
    }
    scene_ = _FbxInfo_Load(options.fbxPath);
    if (!scene_) return 1;
    _FbxInfo_PrintScene(scene_, options.fbxPath);
    fflush(stdout);
    if (!failure_.empty()) fprintf(stderr, "ruvo-fbxinfo: warning: %s\n", failure_.c_str());
    if (options.objPath && !_FbxInfo_WriteObj(scene_, options.fbxPath, options.objPath)) return 1;
    return 0;
}
