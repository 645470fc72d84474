// ruvo-fbxreader: reads FBX files into a small plain-data scene.
//
// Reads binary FBX 6.1 and 7.x (7.5 and later with 64-bit record headers;
// arrays raw or zlib-compressed) and ASCII FBX 6.1 and 7.x. The result is a
// tree of nodes under an unnamed root with their meshes, lights, cameras,
// bones and materials; animation, skinning, textures, NURBS and the other
// object kinds are read past and left out. Vertex attributes arrive in one
// indexed form whatever mapping the file used (by polygon vertex, by control
// point, by polygon, all the same; direct or index-to-direct): `values` plus
// one index per face corner. Faces keep all their corners (n-gons stay
// whole).
//
// Ownership: FBXReader_LoadFile and FBXReader_LoadMemory return a scene that
// owns every record and string it points to; FBXReader_Free releases it all.
// Numbers are single precision; angles are Euler degrees.
//
// Transforms: every node carries its local transform as the file gives it
// (pivots, offsets, pre- and post-rotation and rotation order folded in),
// its geometry transform, and its place in the scene as a matrix, with the
// node's inherit type honoured. Property values a model leaves out come from
// the file's model template (Definitions), then from the FBX defaults.
//
// Load options: zeroed options read the file as it is. `target_axes` turns
// the file's axis system (GlobalSettings up, front and coordinate axes with
// their signs) into the given one and `target_unit_meters` its unit into the
// given length; both conversions are put on the root node's local transform
// (a rotation, and a scale that also mirrors when the handedness changes) and
// so reach every node_to_world; the file's numbers are not touched.
//
// Failure: the loaders return null and fill the caller's FBXError with a
// kind, the byte offset (binary) or line (ASCII) and a description (a load
// that runs out of memory for its records fails as a whole, with
// FBX_ERROR_OUT_OF_MEMORY, never with a part of the scene);
// FBXReader_ErrorReason names the kind in a few words. Every offset, count,
// length and index in the file is checked before it is used: records and
// arrays must lie inside their parents and the file, compressed arrays may
// not claim more than deflate can produce from their bytes, nesting stops at
// FBX_MAX_DEPTH, and an out-of-range attribute index is clamped to the last
// value. Bad data is refused, never followed.
//
// Bounded work: what a file asks for is checked against the FBX_MAX_* limits
// below before the memory is allocated, so that a small file cannot ask for
// gigabytes (a compressed array may unpack to a thousand times its size, and
// a mesh shared by many nodes is converted once per node). A file beyond a
// limit is refused with FBX_ERROR_TOO_LARGE. The limits leave room for
// models of about a million triangles.
//
// Text files may start with a UTF-8 byte-order mark.
//
// Dependencies: zlib (compressed arrays).
#pragma once

#include <cstddef>
#include <cstdint>

enum { FBX_MAX_DEPTH = 32, FBX_MAX_NODE_DEPTH = 256 };

// Limits on what one file may ask for.
enum : uint64_t {
    FBX_MAX_FILE_BYTES = 256ull << 20, // size of a file FBXReader_LoadFile reads
    // Numbers in arrays, all together, 8 bytes each in memory; in a text file
    // every number counts (FBX 6.1 text writes arrays as plain lists).
    FBX_MAX_ARRAY_VALUES = 1ull << 24,
    FBX_MAX_CORNERS = 1ull << 22, // polygon corners, all geometry together
    // Engine vertex slots of the meshes as the importer converts them: 3 per
    // triangle, counted once for every node that uses a mesh.
    FBX_MAX_MESH_SLOTS = 1ull << 22,
};

// Material number of a face that names none (a negative index in the file).
const uint32_t FBX_NO_MATERIAL = 0xffffffffu;

struct FBXVec2 {
    float x, y;
};

struct FBXVec3 {
    float x, y, z;
};

// Pointer and count. Indexing tests the index against the count; an index
// past the end yields a zeroed element (a null pointer for lists of records).
template <typename T> struct FBXList {
    T* data;
    size_t count;
    T operator[](size_t index) const { return index < count ? data[index] : T{}; }
};

// A vertex attribute: `values` and one index into them per face corner.
// Reading a corner is checked: a corner without an index, or an index without
// a value, yields the zero vector.
template <typename T> struct FBXVertexAttrib {
    bool exists;
    FBXList<T> values;
    FBXList<uint32_t> indices;
    T operator[](size_t corner) const {
        return corner < indices.count ? values[indices.data[corner]] : T{};
    }
};
typedef FBXVertexAttrib<FBXVec2> FBXVertexVec2;
typedef FBXVertexAttrib<FBXVec3> FBXVertexVec3;

struct FBXFace {
    uint32_t index_begin; // first corner
    uint32_t num_indices; // corner count; 1 and 2 are kept as they are
};

struct FBXMesh {
    const char* name;
    uint32_t element_id;
    size_t num_vertices;  // control points
    size_t num_indices;   // face corners
    size_t num_triangles; // sum over faces of (corners - 2), faces under 3 corners count 0
    FBXList<FBXFace> faces;
    FBXVertexVec3 vertex_position; // always exists when the mesh has faces
    FBXVertexVec3 vertex_normal;
    FBXVertexVec2 vertex_uv;
    // Per face, the number of its material among the materials of the node
    // that draws the mesh (FBX_NO_MATERIAL for none); empty when the file
    // gives no material layer, in which case every face uses material 0.
    FBXList<uint32_t> face_material;
};

enum FBXLightType : uint32_t {
    FBX_LIGHT_POINT = 0,
    FBX_LIGHT_DIRECTIONAL = 1,
    FBX_LIGHT_SPOT = 2,
    FBX_LIGHT_AREA = 3,
    FBX_LIGHT_VOLUME = 4,
};

enum FBXLightDecay : uint32_t {
    FBX_LIGHT_DECAY_NONE = 0,
    FBX_LIGHT_DECAY_LINEAR = 1,
    FBX_LIGHT_DECAY_QUADRATIC = 2,
    FBX_LIGHT_DECAY_CUBIC = 3,
};

struct FBXLight {
    const char* name;
    uint32_t element_id;
    FBXVec3 color;     // (1, 1, 1) when the file gives none
    float intensity;   // the file's percentage / 100: 1 is full strength
    FBXLightType type; // 0 to 4 (unknown values read as point)
    FBXLightDecay decay;
    float inner_angle; // degrees
    float outer_angle; // degrees, full cone (45 when the file gives none)
};

struct FBXCamera {
    const char* name;
    uint32_t element_id;
};

struct FBXBone {
    const char* name;
    uint32_t element_id;
    float radius;          // the limb's Size, 1 when absent
    float relative_length; // the limb's LimbLength, 1 when absent
};

struct FBXMaterial {
    const char* name;
    uint32_t element_id;
};

// A rotation as a unit quaternion.
struct FBXQuat {
    float x, y, z, w;
};

// Translation, rotation and scale: the matrix T * R * S (scale first).
struct FBXTransform {
    FBXVec3 translation;
    FBXQuat rotation;
    FBXVec3 scale; // a negative component mirrors
};

// An affine matrix by its columns: a point p goes to
// p.x * cols[0] + p.y * cols[1] + p.z * cols[2] + cols[3].
struct FBXMatrix {
    FBXVec3 cols[4];
};

// The order of the Euler angles in Lcl Rotation; the first named axis turns
// first (XYZ turns about x, then y, then z: the matrix Rz Ry Rx).
enum FBXRotationOrder : uint32_t {
    FBX_ROTATION_ORDER_XYZ = 0, // also for the file's spheric XYZ
    FBX_ROTATION_ORDER_XZY = 1,
    FBX_ROTATION_ORDER_YZX = 2,
    FBX_ROTATION_ORDER_YXZ = 3,
    FBX_ROTATION_ORDER_ZXY = 4,
    FBX_ROTATION_ORDER_ZYX = 5,
};

// How a node takes on its parent's scale (the file's InheritType). With Pr
// and Ps the rotation and the rest (scale, shear) of the parent's frame, r
// and s the node's own rotation and scale:
enum FBXInheritType : uint32_t {
    FBX_INHERIT_RRSS = 0, // Pr r Ps s: the parent's scale along the node's own axes, no shear
    FBX_INHERIT_RSRS = 1, // Pr Ps r s: the plain product of the matrices
    FBX_INHERIT_RRS = 2,  // Pr Ps (parent's own scale)^-1 r s: the parent's own scale is
                          // left out, as a joint with segment scale compensation does
};

struct FBXNode {
    const char* name; // "" for the root
    uint32_t element_id;
    FBXNode* parent; // null for the root
    FBXList<FBXNode*> children;
    // Attributes; at most one of mesh, light, camera and bone is usually set.
    FBXMesh* mesh;
    FBXLight* light;
    FBXCamera* camera;
    FBXBone* bone;
    FBXList<FBXMaterial*> materials; // in the file's connection order
    // The whole local matrix T Roff Rp Rpre R Rpost^-1 Rp^-1 Soff Sp S Sp^-1
    // (translation, rotation offset and pivot, pre-rotation, rotation in its
    // order, post-rotation, scaling offset and pivot, scaling) as a
    // translation, rotation and scale: pivots and offsets only move the
    // translation. On the root: the axis and unit conversion.
    FBXTransform local_transform;
    // GeometricTranslation, GeometricRotation (XYZ) and GeometricScaling:
    // moves what the node carries (its mesh), not its children.
    FBXTransform geometry_transform;
    // From the node's frame to the scene's (the converted axes and unit),
    // every ancestor's transform and inherit type included.
    FBXMatrix node_to_world;
    // Where the mesh lies: node_to_world times the geometry transform.
    FBXMatrix geometry_to_world;
    FBXVec3 euler_rotation; // the file's Lcl Rotation in degrees (root: zero)
    FBXRotationOrder rotation_order;
    FBXInheritType inherit_type;
    bool is_root;
};

enum FBXAxis : uint8_t {
    FBX_AXIS_NONE = 0,
    FBX_AXIS_POSITIVE_X,
    FBX_AXIS_NEGATIVE_X,
    FBX_AXIS_POSITIVE_Y,
    FBX_AXIS_NEGATIVE_Y,
    FBX_AXIS_POSITIVE_Z,
    FBX_AXIS_NEGATIVE_Z,
};

struct FBXCoordinateAxes {
    FBXAxis right, up, front;
};

// Right +X, up +Y, front +Z.
extern const FBXCoordinateAxes FBXAxes_RightHandedYUp;

struct FBXLoadOptions {
    FBXCoordinateAxes target_axes; // all FBX_AXIS_NONE: keep the file's axes
    double target_unit_meters;     // 0: keep the file's unit
    // 0: no limit. Otherwise the most blocks the scene may be made of (the
    // scene record first, then every node, mesh, list and name); a load that
    // needs more fails with FBX_ERROR_OUT_OF_MEMORY as if memory ran out.
    // Tests run every load up to its last allocation this way.
    size_t max_allocations;
};

struct FBXSceneInfo {
    uint32_t version; // 6100, 7400, ...
    bool ascii;
    FBXCoordinateAxes axes; // the file's own axis system
    double unit_meters;     // length of one file unit in metres
    char creator[64];       // the Creator text, cut to fit
};

struct FBXScene {
    FBXNode* root_node;
    FBXList<FBXNode*> nodes; // root first, then in file order
    FBXList<FBXMesh*> meshes;
    FBXList<FBXLight*> lights;
    FBXList<FBXCamera*> cameras;
    FBXList<FBXBone*> bones;
    FBXList<FBXMaterial*> materials;
    FBXSceneInfo metadata;
    struct FBXStorage* storage; // everything above lives here
};

enum FBXErrorType : uint32_t {
    FBX_ERROR_NONE = 0,
    FBX_ERROR_FILE_NOT_FOUND, // the file cannot be opened or read
    FBX_ERROR_NOT_FBX,        // neither the binary signature nor FBX text
    FBX_ERROR_UNSUPPORTED,    // a version or array encoding this reader does not know
    FBX_ERROR_TRUNCATED,      // the data ends inside a record, string or block
    FBX_ERROR_CORRUPT,        // an offset, length, count or token that cannot be right
    FBX_ERROR_DECOMPRESS,     // zlib refused a compressed array
    FBX_ERROR_TOO_DEEP,       // records or nodes nested beyond the limits
    FBX_ERROR_TOO_LARGE,      // the file asks for more than a FBX_MAX_* limit allows
    // Memory for the scene's records ran out: the system refused it, or the
    // load needed more blocks than FBXLoadOptions::max_allocations allows.
    // Nothing is wrong with the file.
    FBX_ERROR_OUT_OF_MEMORY,
};

struct FBXError {
    FBXErrorType type;
    uint64_t offset;       // byte offset (binary) or line number (ASCII) of the problem
    bool offset_is_line;   // the file is text: offset counts lines from 1
    char description[256]; // one line, no line end
};

// The kind of an error in a few words ("truncated file", "too large", ...).
const char* FBXReader_ErrorReason(FBXErrorType type);

FBXScene* FBXReader_LoadFile(const char* path, const FBXLoadOptions* options, FBXError* error);
FBXScene* FBXReader_LoadMemory(const void* data, size_t size, const FBXLoadOptions* options,
                               FBXError* error);
void FBXReader_Free(FBXScene* scene);
