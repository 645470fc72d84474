// ruvo-fbx: FBX import. FBX_Load reads a file with the FBX reader
// (ruvo-fbxreader) and builds an engine Scene from it: one Node per FBX node,
// a Mesh per node with a mesh, a Material per distinct material name, a Light
// per light; cameras and bones are only logged. The conversion writes every
// node to the info log, indented one tab per level.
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
// indices per triangle: triangles and quads as drawn by the engine, faces of
// five or more corners as fans from their first corner, faces under three
// corners add nothing. Attributes a mesh lacks (normals, UVs) are skipped.
// UVs are stored with V flipped (1 - v). Vertex numbers are 16-bit, so a mesh
// beyond 65536 slots wraps.
//
// Failure: a file that cannot be read reports "Cannot load fbx: %s\n" with
// the reader's description through the assertion facility
// ("source/cross/ruvo-fbx") and FBX_Load returns null.
#pragma once

#include "ruvo/ruvo-fbxreader.h"
#include "ruvo/ruvo-scene.h"

#include <cstdint>

Scene* FBX_Load(const char* path);

// The steps of the conversion. _FBX_LoadNode places the node relative to
// where `parent` is drawn (null: the node becomes the root).
bool _FBX_LoadNode(Scene* scene, Node* parent, FBXNode* node, int16_t depth);
Mesh* _FBX_LoadMesh(FBXMesh* mesh);
Mesh* _FBX_AllocateMesh(FBXMesh* mesh);
Light* _FBX_LoadLight(FBXLight* light);
void PushVertex(FBXMesh* source, Mesh* mesh, uint32_t corner, uint64_t slot);
void PushPosition(Mesh* mesh, uint64_t slot, FBXVec3 position);
void PushNormal(Mesh* mesh, uint64_t slot, FBXVec3 normal);
void PushUV(Mesh* mesh, uint64_t slot, FBXVec2 uv);
void Indent(int16_t depth);
