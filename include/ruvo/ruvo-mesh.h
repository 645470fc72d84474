// ruvo-mesh: triangle meshes in flat per-vertex arrays with 16-bit indices,
// drawn through GL client arrays or as an immediate-mode wireframe.
//
// A Mesh is made by its creator (the generators here, the FBX importer),
// owns its arrays and is never released while the show runs. Positions and
// indices are always allocated; normals, UVs and colours only when the
// creation flags ask for them. Arrays are tightly packed (3 floats per
// position, normal and colour, 2 per UV) so GL reads them directly, and their
// contents start unspecified. Every three consecutive entries of `indices`
// form one triangle. `name` is not owned.
//
// Corner numbers (positions in `indices`) given to the corner accessors and
// used by the wireframe and normal drawers are 16-bit. Bad corners and slots
// log an error ("No such index! %d > %d\n", "index %zu > %u vertexCount!\n")
// and yield a fixed default vector; out-of-range writes through the setters
// are ignored or are the caller's responsibility, as noted per function.
//
// A mesh without normals (no MeshFlag_Normals) draws no normal lines, reads
// the normal defaults without a message, lists normals as zero and gets the
// matcap centre (0.5, 0.5) for every UV.
//
// Dependencies: OpenGL 1.x client arrays, ruvo-log, ruvo-math.
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>

enum MeshFlag : uint32_t {
    MeshFlag_Normals = 1, // allocate `normals`
    MeshFlag_UVs = 2,     // allocate `uvs`
    MeshFlag_Colors = 4,  // allocate `colors`
};

struct Mesh {
    uint16_t* indices;     // indexCount vertex numbers, three per triangle
    int32_t indexCount;    //
    uint32_t vertexCount;  // slots in every per-vertex array
    uint16_t vertexCursor; // slot the next Mesh_AddPosition fills
    float* positions;      // 3 per slot, always present
    float* normals;        // 3 per slot or null; may be the positions array itself
    float* uvs;            // 2 per slot or null
    float* colors;         // 3 per slot (red, green, blue) or null
    const char* name;      // not owned
};

// Allocates the arrays of a zeroed record; leaves vertexCursor and name alone
// and does not release arrays the record held before.
void Mesh_Init(Mesh* mesh, uint64_t vertexCount, int64_t indexCount, uint32_t flags);

// ---- Generators ----
Mesh* Mesh_CreateIcosahedron(uint32_t flags); // unit sphere, 12 vertices, 60 indices
Mesh* Mesh_CreateQuad(uint32_t flags);        // unit square in z = 0, 4 vertices, 6 indices
// n-pointed star in z = 0 (3n + 1 vertices, 6n indices, clockwise from +z).
// With backLayer a second, oppositely wound layer centred on (0, -depth, 0)
// follows in the same mesh, which then holds 6n + 2 vertices and 12n indices.
Mesh* CreateStar(float depth, float radius, float innerRatio, int points, bool backLayer,
                 uint32_t flags);
// The star's outline as a band of the given width (6n vertices, 12n indices).
Mesh* Mesh_CreateStarBorder(float width, float radius, float innerRatio, int points,
                            uint32_t flags);

// ---- Drawing (current GL context; matrix stacks untouched) ----
// The draws find the client arrays at rest and leave them so (ruvo-gl).
// Points every client array at the mesh's own, or disables it where the mesh
// has none; the caller draws, then disables them.
void Mesh_SetupVertexArrays(Mesh* mesh);
void Mesh_DrawElements(Mesh* mesh);
void Mesh_DrawPoints(Mesh* mesh);  // positions only; the other arrays disabled
void Mesh_DrawLines(Mesh* mesh);   // every triangle's outline
void Mesh_DrawNormals(Mesh* mesh); // a line from each corner's position along its normal
void Mesh_DrawStarBorder(float width, float radius, float innerRatio, int points);

// ---- Per-vertex access ----
vec3 Mesh_GetPosition(Mesh* mesh, uint16_t corner);                // (0, 0, 0) when out of range
vec3 Mesh_GetNormal(Mesh* mesh, uint16_t corner);                  // (0, 0, 0) when out of range
vec3 Mesh_GetPositionFromArray(Mesh* mesh, int64_t slot);          // (0, 0, 0) when out of range
vec3 Mesh_GetNormalFromArray(Mesh* mesh, int64_t slot);            // (0, 1, 0) when out of range
void Mesh_SetNormalToArray(Mesh* mesh, int64_t slot, vec3 normal); // ignored out of range
void Mesh_SetUVToArray(Mesh* mesh, int64_t slot, vec2 uv);         // slot unchecked
void Mesh_SetDrawingIndex(Mesh* mesh, int64_t position, uint16_t vertex); // unchecked
// Writes triangle t (unchecked) and returns t + 1.
uint32_t Mesh_AddTriangle(Mesh* mesh, uint16_t a, uint16_t b, uint16_t c, uint32_t triangle);
// False, outputs untouched, when triangle t is not complete in `indices`.
bool Mesh_GetTriangleIndices(Mesh* mesh, int32_t triangle, uint16_t* a, uint16_t* b, uint16_t* c);

// Appending: a position at vertexCursor (stored while the slot exists; the
// cursor counts on regardless, wrapping after 65535), then optionally the
// normal, UV and colour of that same vertex.
void Mesh_AddPosition(Mesh* mesh, vec3 position);
void Mesh_AddNormal(Mesh* mesh, vec3 normal);
void Mesh_AddUV(Mesh* mesh, vec2 uv);
void Mesh_AddColor(Mesh* mesh, vec3 color);

// Sphere-map UVs for every slot from the view-space reflection vector; both
// matrices are 16 floats, GL column-major (model-view and its inverse
// transpose).
void Mesh_CalculateMatcapUVs(Mesh* mesh, const float* modelView, const float* normalMatrix);

// Lists counts, positions and normals through the info log.
void Mesh_DebugPrint(Mesh* mesh);
