// ruvo-scene: scene graph records, drawing, lookups and the node queries.
#include "ruvo/ruvo-scene.h"

#include "ruvo/ruvo-assert.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-math.h"
#include "ruvo/ruvo-menu.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Tag passed with each SCENE_CHECK report.
static const char* const kPath = "source/cross/ruvo-scene";

// Forwards the condition, this file's tag, the number given at the call and the message to
// RUVO_ASSERT_AT.
#define SCENE_CHECK(condition, line, message) RUVO_ASSERT_AT(condition, kPath, line, message)

// ---- DynamicArray ----

static DynamicArray* _DynamicArray_Create(int64_t capacity) {
    if (capacity < 0) capacity = 0;
    DynamicArray* array = (DynamicArray*)calloc(1, sizeof(DynamicArray));
    // At least one slot is allocated so malloc never sees a zero size, but the recorded capacity
    // stays as given, so an array created with 0 accepts nothing until it grows.
    array->items = (void**)malloc(sizeof(void*) * (size_t)(capacity ? capacity : 1));
    array->capacity = capacity;
    return array;
}

static void* _DynamicArray_Get(DynamicArray* array, int64_t index) {
    // A null array or an index outside 0 to count - 1 yields null instead of reading past the
    // items.
    if (!array || index < 0 || index >= array->count) return nullptr;
    return array->items[index];
}

static int64_t _DynamicArray_Add(DynamicArray* array, void* item) {
    // A full array is never grown here: Add returns -1 and leaves the item out, so callers that
    // need room grow first, as Scene_AddMaterial does.
    if (!array || array->count >= array->capacity) return -1;
    array->items[array->count] = item;
    return array->count++;
}

// Doubles the capacity; only the scene's material list grows.
static void _DynamicArray_Grow(DynamicArray* array) {
    // An empty capacity starts at 4, and otherwise it doubles: 4, 8, 16. If realloc fails, the old
    // items and capacity stay and the next Add returns -1.
    int64_t capacity = array->capacity ? 2 * array->capacity : 4;
    void** items = (void**)realloc(array->items, sizeof(void*) * (size_t)capacity);
    if (!items) return;
    array->items = items;
    array->capacity = capacity;
}

// Typed wrappers over the untyped array. Count of a null array is 0, which lets the tree walks
// below treat a missing child list as empty.
#define RUVO_DYNAMIC_ARRAY_FAMILY(T)                                                               \
    DynamicArray* DynamicArray_Create##T(int64_t capacity) {                                       \
        return _DynamicArray_Create(capacity);                                                     \
    }                                                                                              \
    int64_t DynamicArray_Count##T(DynamicArray* array) {                                           \
        return array ? array->count : 0;                                                           \
    }                                                                                              \
    T* DynamicArray_Get##T(DynamicArray* array, int64_t index) {                                   \
        return (T*)_DynamicArray_Get(array, index);                                                \
    }                                                                                              \
    int64_t DynamicArray_Add##T(DynamicArray* array, T* item) {                                    \
        return _DynamicArray_Add(array, item);                                                     \
    }

// Material, Mesh and Node arrays share one layout of void pointers; only the casts differ.
RUVO_DYNAMIC_ARRAY_FAMILY(Material)
RUVO_DYNAMIC_ARRAY_FAMILY(Mesh)
RUVO_DYNAMIC_ARRAY_FAMILY(Node)

// ---- Transforms ----

Transform* Transform_CreateZero() {
    // Zero position and rotation with unit scale make the identity transform.
    return Transform_Create(vec3{0, 0, 0}, vec3{0, 0, 0}, vec3{1, 1, 1});
}

Transform* Transform_Create(vec3 position, vec3 rotation, vec3 scale) {
    // The node that receives this transform owns it and frees it when it is replaced.
    Transform* transform = (Transform*)malloc(sizeof(Transform));
    *transform = Transform{position, rotation, scale};
    return transform;
}

// Degrees accumulate on the chosen axis; an axis other than 0, 1 or 2 changes nothing.
void Transform_Rotate(Transform* transform, uint16_t axis, float degrees) {
    if (axis == 0) transform->rotation.x += degrees;
    if (axis == 1) transform->rotation.y += degrees;
    if (axis == 2) transform->rotation.z += degrees;
}

void Transform_Translate(Transform* transform, vec3 offset) {
    transform->position.x += offset.x;
    transform->position.y += offset.y;
    transform->position.z += offset.z;
}

void Transform_SetScale3f(Transform* transform, vec3 scale) {
    transform->scale = scale;
}

void Transform_SetScalef(Transform* transform, float scale) {
    transform->scale = vec3{scale, scale, scale};
}

// ---- Nodes and materials ----

Node* Node_Create(uint8_t childCapacity) {
    // calloc leaves name, mesh and material null, so a fresh node contributes only its transform.
    // Its child list holds at most childCapacity nodes (0 to 255), since node arrays are not
    // grown.
    Node* node = (Node*)calloc(1, sizeof(Node));
    node->transform = Transform_CreateZero();
    node->children = DynamicArray_CreateNode(childCapacity);
    return node;
}

void Node_SetTransform(Node* node, const char* name, vec3 position, vec3 rotation) {
    // The name pointer is stored as given, so the caller's string must outlive the node.
    node->name = name;
    free(node->transform); // the node owns the transform it replaces
    // Scale is reset to 1 whatever it was before.
    node->transform = Transform_Create(position, rotation, vec3{1, 1, 1});
}

void Node_SetContent(Node* node, const char* name, Mesh* mesh, Material* material) {
    free(node->transform); // the node owns the transform it replaces
    // The transform returns to identity, dropping any position or rotation set earlier.
    node->transform = Transform_CreateZero();
    node->name = name;
    node->mesh = mesh;
    node->material = material;
}

// Inverse of a column-major 4 x 4 matrix by cofactors; a singular matrix
// gives the identity.
static void _Scene_Invert(const float* m, float* out) {
    // inv holds the adjugate, and dividing it by the determinant gives the inverse. Example:
    // diag(2, 2, 2, 1) gives inv[0] = 4 and det = 8, so out[0] = 0.5.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant is the first column dotted with the matching cofactors.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // out starts as identity, so the singular case can return at once.
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    if (det == 0.0f) return;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
}

void Node_Draw(Node* node) {
    const Transform* t = node->transform;
    // Multiplies onto the current GL matrix in the order T Rx Ry Rz S, so scale acts on the
    // vertices first and translation last; Scene_DrawNode brackets this with push and pop.
    glTranslatef(t->position.x, t->position.y, t->position.z);
    glRotatef(t->rotation.x, 1, 0, 0);
    glRotatef(t->rotation.y, 0, 1, 0);
    glRotatef(t->rotation.z, 0, 0, 1);
    glScalef(t->scale.x, t->scale.y, t->scale.z);
    // A node without a mesh still passes its transform on to its children.
    if (!node->mesh) return;
    if (node->material) {
        Material_Apply(node->material);
        // The model-view is read after this node's transform is applied, so the matcap UVs follow
        // the node's own placement.
        if (node->material->type == MaterialType_Matcap) {
            float modelView[16], inverse[16], normalMatrix[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
            _Scene_Invert(modelView, inverse);
            // The normal matrix is the transpose of the inverse model-view; swapping 4 * c + r for
            // 4 * r + c does the transpose.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) normalMatrix[4 * c + r] = inverse[4 * r + c];
            Mesh_CalculateMatcapUVs(node->mesh, modelView, normalMatrix);
        }
    }
    Mesh_DrawElements(node->mesh);
}

Material* Material_Load(const char* name, Image* texture, uint32_t type) {
    Material* material = (Material*)calloc(1, sizeof(Material));
    // A null name is stored as an empty copy, so name comparisons never meet null; the copy
    // belongs to the material.
    const char* source = name ? name : "";
    size_t length = strlen(source);
    material->name = (char*)malloc(length + 1);
    memcpy(material->name, source, length + 1);
    material->color = Color4f{1, 0, 0, 0};
    material->texture = texture;
    material->type = type;
    return material;
}

void Material_Apply(Material* material) {
    if (!material->texture) {
        // No texture yet: draw untextured rather than bind a missing one.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // Texturing is enabled on every apply, because Scene_Draw and the untextured branch leave it
    // disabled.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, material->texture->textureName);
}

// ---- Scenes ----

void Scene_Init(Scene* scene) {
    scene->rootNode = nullptr;
    // Both lists start with room for four items; only the material list is grown when full.
    scene->materials = DynamicArray_CreateMaterial(4);
    scene->meshes = DynamicArray_CreateMesh(4);
}

Scene* Scene_CreateEmpty() {
    Scene* scene = (Scene*)calloc(1, sizeof(Scene));
    Scene_Init(scene);
    return scene;
}

void Scene_AddChildNode(Scene* scene, Node* parent, Node* node) {
    // A null parent makes the node the root, replacing any earlier root. If the parent's child
    // list is full, the node is not added.
    if (!parent)
        scene->rootNode = node;
    else
        DynamicArray_AddNode(parent->children, node);
}

Node* Scene_GetRootNode(Scene* scene) {
    return scene->rootNode;
}

Node* Scene_GetNode(Scene* scene, const char* name) {
    // Searches depth first from the root; with no root, the search starts at null and returns
    // null.
    return Scene_FindChildNode(scene->rootNode, name);
}

Node* Scene_FindChildNode(Node* node, const char* name) {
    if (!node || !name) return nullptr;
    // Pre-order: the node is tested before its children and the first match wins, so with
    // duplicate names the one met first in child order is returned.
    if (node->name && strcmp(node->name, name) == 0) return node;
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        Node* found = Scene_FindChildNode(DynamicArray_GetNode(node->children, i), name);
        if (found) return found;
    }
    return nullptr;
}

Node* Scene_GetNodeByIndex(Scene* scene, uint16_t index) {
    // index is a depth: 0 gives the root, and 1 gives the root's first child.
    return Scene_FindChildNodeByIndex(scene->rootNode, index, 0);
}

// Returns the first node met at depth index in pre-order. Example: for index 2 it descends into
// the root's first child; if that child has no children, the search moves on to the root's next
// child.
Node* Scene_FindChildNodeByIndex(Node* node, uint16_t index, uint16_t depth) {
    if (!node) return nullptr;
    if (index == depth) return node;
    // Only reached when a caller passes a starting depth beyond index.
    if (depth > index) return nullptr; // deeper levels cannot match any more
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        Node* found = Scene_FindChildNodeByIndex(DynamicArray_GetNode(node->children, i), index,
                                                 (uint16_t)(depth + 1));
        if (found) return found;
    }
    return nullptr;
}

int64_t Scene_AddMaterial(Scene* scene, Material* material) {
    if (!scene->materials) return -1;
    // Growth happens before the add, so the fifth material lifts capacity from 4 to 8 and gets
    // index 4.
    if (scene->materials->count >= scene->materials->capacity) _DynamicArray_Grow(scene->materials);
    return DynamicArray_AddMaterial(scene->materials, material);
}

Material* Scene_GetMaterial(Scene* scene, const char* name) {
    // The checks report a problem, and the guards after them still return null or skip an entry
    // when execution continues.
    SCENE_CHECK(name, 246, "Null material name");
    SCENE_CHECK(scene->materials, 247, "No materials array in scene");
    if (!name || !scene->materials) return nullptr;
    // Linear search, so the first material added under a name wins over later ones with the same
    // name.
    for (int64_t i = 0; i < scene->materials->count; ++i) {
        Material* material = DynamicArray_GetMaterial(scene->materials, i);
        SCENE_CHECK(material, 251, "No material");
        if (!material) continue;
        SCENE_CHECK(material->name, 252, "No name on material");
        if (material->name && strcmp(material->name, name) == 0) return material;
    }
    return nullptr;
}

Material* Scene_FindMaterial(Scene* scene, Node* node, const char* name) {
    (void)scene;
    if (!node || !name) return nullptr;
    if (node->material && node->material->name && strcmp(node->material->name, name) == 0)
        return node->material;
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        Material* found = Scene_FindMaterial(scene, DynamicArray_GetNode(node->children, i), name);
        if (found) return found;
    }
    return nullptr;
}

void Scene_SetMaterialTexture(Scene* scene, const char* materialName, Image* texture) {
    Material* material = Scene_GetMaterial(scene, materialName);
    if (!material) {
        Log_ErrorF("No material found with name %s\n", materialName ? materialName : "(null)");
        return;
    }
    // Only the pointer is stored, so every node sharing this material sees the new texture.
    material->texture = texture;
}

void Scene_SetAllMaterialTextures(Scene* scene, Image* texture) {
    // Every material in the list receives the same image pointer.
    for (int64_t i = 0; i < DynamicArray_CountMaterial(scene->materials); ++i) {
        Material* material = DynamicArray_GetMaterial(scene->materials, i);
        if (material) material->texture = texture;
    }
}

void Scene_Draw(Scene* scene) {
    if (scene->rootNode) Scene_DrawNode(scene->rootNode);
    // Texturing is turned off after the tree, so drawing that follows starts untextured.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void Scene_DrawNode(Node* node) {
    // Push and pop keep each node's transform inside its own subtree, so every sibling starts from
    // its parent's matrix.
    glPushMatrix();
    Node_Draw(node);
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        Scene_DrawNode(DynamicArray_GetNode(node->children, i));
    glPopMatrix();
}

// ---- Position and model-matrix queries ----

static void _Scene_Identity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a * b, column-major; out may alias either input.
static void _Scene_Multiply(const float* a, const float* b, float* out) {
    // Results collect in r and are copied out at the end, so out may be a or b without reading
    // half-written values.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Column-major: element (row, c) lives at 4 * c + row.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = sum;
        }
    memcpy(out, r, sizeof r);
}

// Builds T Rx Ry Rz S as one column-major matrix, the same product Node_Draw applies on the GL
// stack. Zero rotation with scale (2, 3, 4) gives a diagonal of 2, 3, 4, 1, with the position in
// elements 12 to 14.
void Transform_GetMatrix(const Transform* transform, float* matrix) {
    const Transform* t = transform;
    float a = Deg2Rad(t->rotation.x), b = Deg2Rad(t->rotation.y), g = Deg2Rad(t->rotation.z);
    float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b), cg = cosf(g), sg = sinf(g);
    // Columns of Rx Ry Rz, each then scaled by its scale factor.
    const float rotation[9] = {cb * cg,
                               ca * sg + sa * sb * cg,
                               sa * sg - ca * sb * cg,
                               -cb * sg,
                               ca * cg - sa * sb * sg,
                               sa * cg + ca * sb * sg,
                               sb,
                               -sa * cb,
                               ca * cb};
    const float scale[3] = {t->scale.x, t->scale.y, t->scale.z};
    for (int c = 0; c < 3; ++c) {
        // Scaling column c by scale[c] forms the product R S, since S is diagonal.
        for (int r = 0; r < 3; ++r) matrix[4 * c + r] = rotation[3 * c + r] * scale[c];
        matrix[4 * c + 3] = 0;
    }
    // The translation column is not scaled, because T is applied after S.
    matrix[12] = t->position.x, matrix[13] = t->position.y, matrix[14] = t->position.z;
    matrix[15] = 1;
}

// matrix = matrix T Rx Ry Rz S for the node, as Node_Draw does on the GL stack.
static void _Scene_ApplyQueryStep(const Node* node, float* matrix) {
    float local[16];
    Transform_GetMatrix(node->transform, local);
    // Right-multiplying keeps the parent's transform on the left, as on the GL stack, where each
    // node multiplies onto its parent's matrix.
    _Scene_Multiply(matrix, local, matrix);
}

// The translation column of the accumulated matrix is the node origin's position in root space; a
// missing root or a target outside the tree leaves (0, 0, 0).
vec3 Scene_GetNodePosition(Scene* scene, Node* node) {
    float matrix[16];
    _Scene_Identity(matrix);
    vec3 position = {0, 0, 0};
    if (scene->rootNode) Scene_CalculateNodePosition(scene->rootNode, node, matrix, &position);
    return position;
}

// matrix takes this node's step in place, and each child works on a copy, so a failed branch
// leaves the next sibling starting from this node's matrix.
bool Scene_CalculateNodePosition(Node* node, Node* target, float* matrix, vec3* position) {
    _Scene_ApplyQueryStep(node, matrix);
    if (node == target) {
        *position = vec3{matrix[12], matrix[13], matrix[14]};
        return true;
    }
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        float copy[16];
        memcpy(copy, matrix, sizeof copy);
        if (Scene_CalculateNodePosition(DynamicArray_GetNode(node->children, i), target, copy,
                                        position))
            return true;
    }
    return false;
}

bool Scene_GetNodeModelMatrix(Scene* scene, Node* node, float* matrix) {
    // The output is identity from the start, so a failure leaves the caller an identity matrix.
    _Scene_Identity(matrix);
    if (!scene->rootNode) return false;
    float running[16];
    _Scene_Identity(running);
    if (!Scene_CalculateNodeModelMatrix(scene->rootNode, node, running)) return false;
    memcpy(matrix, running, sizeof running);
    return true;
}

bool Scene_CalculateNodeModelMatrix(Node* node, Node* target, float* matrix) {
    _Scene_ApplyQueryStep(node, matrix);
    if (node == target) return true;
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        float copy[16];
        memcpy(copy, matrix, sizeof copy);
        // A successful branch copies its matrix back, so each caller up the chain ends with the
        // target's full product; a failed branch leaves matrix at this node's own step.
        if (Scene_CalculateNodeModelMatrix(DynamicArray_GetNode(node->children, i), target, copy)) {
            memcpy(matrix, copy, sizeof copy);
            return true;
        }
    }
    return false;
}

// ---- Debug listing ----

void Scene_DebugDraw(Scene* scene, Menu* menu, int x, int y, uint32_t flags) {
    if (!scene->rootNode) return;
    // Menu_Start receives x and y narrowed to 16 bits; the numbering counter starts at 0 for the
    // root.
    Menu_SetActive(menu);
    Menu_Start((int16_t)x, (int16_t)y, 100);
    int16_t counter = 0;
    _Scene_DebugDrawNode(scene->rootNode, 0, &counter, flags);
}

void _Scene_DebugDrawNode(Node* node, int depth, int16_t* counter, uint32_t flags) {
    int16_t number = *counter;
    Menu_TextF("%d: %s", (int)number, node->name ? node->name : "");
    // Flag bit 4 adds the node's local position, not its position in the scene.
    if (flags & 4) {
        vec3 p = node->transform->position;
        Menu_TextF("P(%.1f,%.1f,%.1f)", p.x, p.y, p.z);
    }
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i) {
        *counter = (int16_t)(number + 1 + i);
        _Scene_DebugDrawNode(DynamicArray_GetNode(node->children, i), depth + 1, counter, flags);
    }
}
