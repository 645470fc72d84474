// ruvo-fbx: FBX import. FBX_Load reads a file with the FBX reader
// (ruvo-fbxreader) and builds an engine Scene from it: one Node per FBX node,
// a Mesh (or several, below) per node with a mesh, a Material per distinct
// material name, a Light per light; cameras and bones are only logged. The
// conversion writes every node to the info log, indented one tab per level.
//
// Transforms: a node's Transform (position, Euler angles for drawing's
// x-then-y-then-z turns, scale) places it where the file does, its pivots,
// offsets, pre- and post-rotation and rotation order included: it is the
// node's frame relative to the frame its parent is drawn in. What a position,
// rotation and scale cannot say about a mesh (the geometry transform, the
// inherit types other than the plain matrix product, the shear they bring)
// is applied to that node's own copy of the mesh: vertices moved, normals
// turned. A mesh drawn mirrored (negative scale, a handedness change) has its
// triangles' winding reversed, so its front faces stay in front.
//
// Ownership: the returned scene is the caller's for the rest of the run. The
// parsed FBX scene is never released, because node, mesh and light names
// point into it; material names are copied.
//
// Coordinates: the file is turned into right-handed Y-up and metres; both
// conversions sit on the FBX root node (a rotation and a scale), which
// becomes the engine scene's root node, so the file's top-level nodes are its
// children and the whole model arrives Y-up in metres.
//
// Meshes get one vertex slot per face corner and room for 3 slots and 3
// indices per triangle. Faces are cut into triangles that lie inside them
// and wind as they do (ruvo-triangulate: a quad along the diagonal inside
// it, larger faces by ear clipping in their plane); faces without area add
// nothing. Ear clipping is bounded: one budget of work per conversion (a
// call of _FBX_LoadNode or _FBX_LoadMesh), past which the remaining polygons
// are fanned, and the log says so once. Attributes a mesh lacks (normals, UVs) are skipped;
// UVs are stored as the file gives them, which with textures held bottom
// row first shows them the right way up.
//
// A node holds one mesh and one material. A mesh whose polygons use several
// of its node's materials (the file's per-polygon material layer), or that
// needs more slots than 16-bit vertex numbers address, becomes several
// engine meshes on child nodes of its node: one material each, each under
// 65536 slots, zero transform, named "node/material" ("node/material 2"...
// for further parts of one material), in front of the node's own children.
// Without a material layer every polygon uses the node's first material.
//
// Failure: a file that cannot be read reports "Cannot load fbx: %s\n"
// through the assertion facility ("source/cross/ruvo-fbx") and FBX_Load
// returns null. The text names the file, the reason, and the byte offset
// (binary) or line (text) of the fault, or why the file cannot be opened.
#pragma once

#include "ruvo/ruvo-fbxreader.h"
#include "ruvo/ruvo-scene.h"
#include "ruvo/ruvo-triangulate.h"

#include <cstdint>

Scene* FBX_Load(const char* path);

// The steps of the conversion. _FBX_LoadNode places the node relative to
// where `parent` is drawn (null: the node becomes the root).
bool _FBX_LoadNode(Scene* scene, Node* parent, FBXNode* node, int16_t depth);
Mesh* _FBX_LoadMesh(FBXMesh* mesh); // the whole mesh as one engine mesh
Mesh* _FBX_AllocateMesh(FBXMesh* mesh);

// The engine meshes an FBX node's mesh becomes, each with the material its
// polygons use: an index into the FBX node's materials, or -1 for none.
struct FBXMeshPart {
    Mesh* mesh;
    int32_t material;
};
struct FBXMeshParts {
    FBXMeshPart* items; // malloc'd; _FBX_AttachMeshParts releases it
    size_t count;
};
// One part when the mesh fits one engine mesh and uses one material (or
// none); otherwise a part per material in use, in the node's material order
// (faces without one last), each cut into runs of under 65536 slots.
// The polygons are cut with the conversion's triangulator (ruvo-triangulate).
FBXMeshParts _FBX_LoadMeshParts(FBXNode* node, Triangulator* triangulator);
// Registers the node's materials and hangs the parts on the node: one part
// becomes its mesh and material, several become child nodes (named
// "node/material", zero transform) in front of its own children.
void _FBX_AttachMeshParts(Scene* scene, Node* node, FBXNode* source, FBXMeshParts parts);
Light* _FBX_LoadLight(FBXLight* light);
void PushVertex(FBXMesh* source, Mesh* mesh, uint32_t corner, uint64_t slot);
void PushPosition(Mesh* mesh, uint64_t slot, FBXVec3 position);
void PushNormal(Mesh* mesh, uint64_t slot, FBXVec3 normal);
void PushUV(Mesh* mesh, uint64_t slot, FBXVec2 uv);
void Indent(int16_t depth);
