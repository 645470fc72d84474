// ruvo-scene: the scene graph. A Scene is a tree of Nodes, each with a
// Transform and optionally a Mesh, a Material and a Light, plus the scene's
// list of materials; it draws itself through the GL matrix stack.
//
// Records are made by the create functions here (the FBX importer builds
// whole scenes) and never released while the show runs. A scene holds its
// nodes and materials, a node its transform, children array, mesh and light;
// textures (Image) belong to the caller, and node, light and mesh names are
// not owned. A Material keeps its own copy of its name.
//
// DynamicArray is a fixed-capacity array of pointers with one typed family
// of functions per element type; adding to a full array stores nothing and
// returns -1. The one exception is the scene's material list, which
// Scene_AddMaterial grows so that every material of a model is recorded.
//
// Units and conventions: positions in scene units, rotations in degrees
// about x, y and z, matrices 16 floats in GL column-major order. Drawing
// applies a node as T(position) Rx Ry Rz S(scale) on the current matrix, and
// the position and model-matrix queries compose the very same matrices from
// the root down, so a query tells where drawing puts a node.
//
// Failure: material lookups check their inputs through the assertion
// facility ("source/cross/ruvo-scene"); a texture name that no material has
// is logged. A material without a texture draws untextured. Lookups by name
// skip nodes without a name; a scene without a root finds nothing.
//
// Dependencies: OpenGL 1.x, ruvo-mesh, ruvo-image (textures), ruvo-menu (the
// debug listing), ruvo-log, ruvo-assert, ruvo-math.
#pragma once

#include "ruvo/ruvo-mesh.h"
#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Image;
struct Menu;

struct DynamicArray {
    void** items;     // capacity slots, the first count in use
    int64_t capacity; // fixed at creation
    int64_t count;
};

struct Transform {
    vec3 position;
    vec3 rotation; // Euler degrees about x, y and z
    vec3 scale;
};

enum MaterialType : uint32_t {
    MaterialType_Textured = 0, // any value other than 1 draws as textured
    MaterialType_Matcap = 1,   // UVs from the view-space normal on every draw
};

struct Material {
    char* name;     // owned copy
    Color4f color;  // (1, 0, 0, 0) at creation; nothing reads it
    Image* texture; // null: drawn untextured
    uint32_t type;  // MaterialType
};

enum LightType : uint32_t {
    LightType_Point = 0,
    LightType_Spot = 1,
    LightType_Directional = 2,
};

struct Light {
    vec3 color;
    float intensity;
    uint32_t type;    // LightType
    float spotCutoff; // cone angle in degrees; 180 for lights that are not spots
    vec3 attenuation; // constant, linear, quadratic
    const char* name; // not owned
};

struct Node {
    Transform* transform;   // always set
    Mesh* mesh;             // or null
    Material* material;     // or null
    Light* light;           // or null; drawing does not use it
    const char* name;       // not owned; may be null
    DynamicArray* children; // of Node
};

struct Scene {
    Node* rootNode;
    DynamicArray* materials; // of Material, capacity 4 at creation
    DynamicArray* meshes;    // of Mesh, capacity 4; nothing fills it
};

// ---- DynamicArray families ----
DynamicArray* DynamicArray_CreateMaterial(int64_t capacity);
int64_t DynamicArray_CountMaterial(DynamicArray* array);
Material* DynamicArray_GetMaterial(DynamicArray* array, int64_t index); // null out of range
int64_t DynamicArray_AddMaterial(DynamicArray* array, Material* item);  // slot, or -1 when full

DynamicArray* DynamicArray_CreateMesh(int64_t capacity);
int64_t DynamicArray_CountMesh(DynamicArray* array);
Mesh* DynamicArray_GetMesh(DynamicArray* array, int64_t index);
int64_t DynamicArray_AddMesh(DynamicArray* array, Mesh* item);

DynamicArray* DynamicArray_CreateNode(int64_t capacity);
int64_t DynamicArray_CountNode(DynamicArray* array);
Node* DynamicArray_GetNode(DynamicArray* array, int64_t index);
int64_t DynamicArray_AddNode(DynamicArray* array, Node* item);

// ---- Transforms ----
Transform* Transform_CreateZero(); // position 0, rotation 0, scale 1
Transform* Transform_Create(vec3 position, vec3 rotation, vec3 scale);
void Transform_Rotate(Transform* transform, uint16_t axis, float degrees); // axis 0, 1, 2
void Transform_Translate(Transform* transform, vec3 offset);
void Transform_SetScale3f(Transform* transform, vec3 scale);
void Transform_SetScalef(Transform* transform, float scale);
// The 16 floats of T(position) Rx Ry Rz S(scale), the matrix Node_Draw applies.
void Transform_GetMatrix(const Transform* transform, float* matrix);

// ---- Nodes and materials ----
Node* Node_Create(uint8_t childCapacity);
// Sets the name and a new transform with this position and rotation, scale 1.
void Node_SetTransform(Node* node, const char* name, vec3 position, vec3 rotation);
// Sets a new zero transform, the name, the mesh and the material.
void Node_SetContent(Node* node, const char* name, Mesh* mesh, Material* material);
void Node_Draw(Node* node); // this node only, on the current matrix
Material* Material_Load(const char* name, Image* texture, uint32_t type);
void Material_Apply(Material* material); // binds the texture, or draws untextured without one

// ---- Scenes ----
void Scene_Init(Scene* scene);
Scene* Scene_CreateEmpty();
// A null parent makes the node the root (replacing any earlier root).
void Scene_AddChildNode(Scene* scene, Node* parent, Node* node);
Node* Scene_GetRootNode(Scene* scene);
Node* Scene_GetNode(Scene* scene, const char* name);
// First node in depth-first pre-order, the start node included.
Node* Scene_FindChildNode(Node* node, const char* name);
Node* Scene_GetNodeByIndex(Scene* scene, uint16_t index);
// First node in pre-order that lies index - depth levels below the start.
Node* Scene_FindChildNodeByIndex(Node* node, uint16_t index, uint16_t depth);
int64_t Scene_AddMaterial(Scene* scene, Material* material); // grows the list when full
Material* Scene_GetMaterial(Scene* scene, const char* name);
Material* Scene_FindMaterial(Scene* scene, Node* node, const char* name);
void Scene_SetMaterialTexture(Scene* scene, const char* materialName, Image* texture);
void Scene_SetAllMaterialTextures(Scene* scene, Image* texture);
void Scene_Draw(Scene* scene); // leaves texturing off and texture 0 bound
void Scene_DrawNode(Node* node);

// Position (the origin of the node's drawing frame) and model matrix (the
// product of every transform from the root down to the node, as drawing
// composes them); (0, 0, 0) and the identity with false when the node is not
// in the tree.
vec3 Scene_GetNodePosition(Scene* scene, Node* node);
bool Scene_CalculateNodePosition(Node* node, Node* target, float* matrix, vec3* position);
bool Scene_GetNodeModelMatrix(Scene* scene, Node* node, float* matrix);
bool Scene_CalculateNodeModelMatrix(Node* node, Node* target, float* matrix);

// Lists the tree in a menu panel: "%d: %s" per node, its position too with
// flags bit 4.
void Scene_DebugDraw(Scene* scene, Menu* menu, int x, int y, uint32_t flags);
void _Scene_DebugDrawNode(Node* node, int depth, int16_t* counter, uint32_t flags);
