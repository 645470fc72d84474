// ruvo-mesh: mesh records, generators, drawing and per-vertex access.
#include "ruvo/ruvo-mesh.h"

#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-math.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds and draws indexed triangle meshes held in flat arrays. Positions, and the normals, UVs
// and colours chosen by flags, take three floats per vertex slot (two for UVs), with 16-bit
// indices alongside. Generators allocate a zeroed Mesh, size it through Mesh_Init and fill the
// arrays, either directly or through vertexCursor, which the star builders and Mesh_AddPosition
// advance as they append. Drawing hands the arrays to fixed-function GL as client arrays or walks
// them in immediate mode. Accessors distinguish a corner, an index into indices, from a slot, an
// index into the vertex arrays.
static Mesh* _Mesh_CreateZeroed() {
    return (Mesh*)calloc(1, sizeof(Mesh));
}

void Mesh_Init(Mesh* mesh, uint64_t vertexCount, int64_t indexCount, uint32_t flags) {
    // Both counts are narrowed first, and every array is sized from the stored values; arrays
    // whose flag is absent stay null, and later code tests for that.
    mesh->vertexCount = (uint32_t)vertexCount;
    mesh->indexCount = (int32_t)indexCount;
    // One spare element keeps malloc(0) from handing back null for empty meshes.
    mesh->indices = (uint16_t*)malloc(sizeof(uint16_t) * ((size_t)mesh->indexCount + 1));
    mesh->positions = (float*)malloc(sizeof(float) * 3 * ((size_t)mesh->vertexCount + 1));
    mesh->normals = ruvo_IsFlagSet(flags, MeshFlag_Normals)
                        ? (float*)malloc(sizeof(float) * 3 * ((size_t)mesh->vertexCount + 1))
                        : nullptr;
    mesh->uvs = ruvo_IsFlagSet(flags, MeshFlag_UVs)
                    ? (float*)malloc(sizeof(float) * 2 * ((size_t)mesh->vertexCount + 1))
                    : nullptr;
    mesh->colors = ruvo_IsFlagSet(flags, MeshFlag_Colors)
                       ? (float*)malloc(sizeof(float) * 3 * ((size_t)mesh->vertexCount + 1))
                       : nullptr;
}

static void _Mesh_SetSlot3(float* array, uint32_t slot, vec3 v) {
    array[3 * slot + 0] = v.x;
    array[3 * slot + 1] = v.y;
    array[3 * slot + 2] = v.z;
}

static vec3 _Mesh_GetSlot3(const float* array, uint64_t slot) {
    return vec3{array[3 * slot + 0], array[3 * slot + 1], array[3 * slot + 2]};
}

// ---- Generators ----

Mesh* Mesh_CreateIcosahedron(uint32_t flags) {
    static const float a = 0.5257311f, b = 0.8506508f;
    static const float vertices[12][3] = {{-a, 0, b}, {a, 0, b},  {-a, 0, -b}, {a, 0, -b},
                                          {0, b, a},  {0, b, -a}, {0, -b, a},  {0, -b, -a},
                                          {b, a, 0},  {-b, a, 0}, {b, -a, 0},  {-b, -a, 0}};
    static const uint16_t triangles[60] = {1,  4,  0, 4,  9, 0, 4, 5,  9, 8, 5, 4,  1,  8, 4,
                                           1,  10, 8, 10, 3, 8, 8, 3,  5, 3, 2, 5,  3,  7, 2,
                                           3,  10, 7, 10, 6, 7, 6, 11, 7, 6, 0, 11, 6,  1, 0,
                                           10, 1,  6, 11, 0, 9, 2, 11, 9, 5, 2, 9,  11, 2, 7};
    Mesh* mesh = _Mesh_CreateZeroed();
    Mesh_Init(mesh, 12, 60, flags);
    memcpy(mesh->positions, vertices, sizeof vertices);
    // On the unit sphere the normal is the position: share the storage.
    if (ruvo_IsFlagSet(flags, MeshFlag_Normals)) {
        // The normals allocation is released and positions backs both arrays, so a write through
        // either changes both.
        free(mesh->normals);
        mesh->normals = mesh->positions;
    }
    memcpy(mesh->indices, triangles, sizeof triangles);
    mesh->name = "Icosahedron";
    return mesh;
}

Mesh* Mesh_CreateQuad(uint32_t flags) {
    // A unit square in the z = 0 plane, centred on the origin, with both triangles
    // counter-clockwise seen from +z.
    static const float corners[4][3] = {
        {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    static const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    Mesh* mesh = _Mesh_CreateZeroed();
    Mesh_Init(mesh, 4, 6, flags);
    memcpy(mesh->positions, corners, sizeof corners);
    if (mesh->normals)
        for (uint32_t i = 0; i < 4; ++i) _Mesh_SetSlot3(mesh->normals, i, vec3{0, 0, 1});
    if (mesh->uvs) memcpy(mesh->uvs, uvs, sizeof uvs);
    memcpy(mesh->indices, indices, sizeof indices);
    mesh->name = "Quad";
    return mesh;
}

// The angular step between star points, 2 pi / n in double from n as float.
static float _Mesh_StarStep(int points) {
    // With 5 points this is about 1.2566 radians; with 0 points no loop that uses it runs.
    return (float)(2.0 * M_PI / (double)(float)points);
}

static vec3 _Mesh_Direction(float angle) {
    return V3f_RotateZFunc(vec3{1, 0, 0}, angle);
}

static vec3 _Mesh_Scaled(vec3 v, float s) {
    return vec3{v.x * s, v.y * s, v.z * s};
}

static void _Mesh_WriteSlot(Mesh* mesh, uint32_t slot, vec3 position) {
    // The slot is cut to 16 bits, and writes at or past vertexCount are dropped rather than
    // stored.
    if ((uint16_t)slot < mesh->vertexCount)
        _Mesh_SetSlot3(mesh->positions, (uint16_t)slot, position);
}

// One star layer: a centre, then per point a tip and two notches, two
// triangles each; `swap` exchanges the notch angles, turning the winding.
static void _Mesh_StarLayer(Mesh* mesh, vec3 centre, float radius, float innerRatio, int points,
                            bool swap, uint32_t firstIndex) {
    // Tip i sits at radius at angle i w + h, midway between notches at i w and (i + 1) w at q;
    // radius 1 and innerRatio 0.6 put the notches at 0.4.
    float w = _Mesh_StarStep(points), h = 0.5f * w;
    float q = (1.0f - innerRatio) * radius;
    uint32_t k = mesh->vertexCursor;
    _Mesh_WriteSlot(mesh, k, centre);
    for (int i = 0; i < points; ++i) {
        float first = swap ? (i + 1) * w : i * w;
        float second = swap ? i * w : (i + 1) * w;
        // Each point owns three slots after the centre: with 5 points from cursor 0, point 0 uses
        // 1, 2, 3 and point 4 uses 13, 14, 15.
        uint32_t tip = k + 1 + 3 * i, notchA = k + 2 + 3 * i, notchB = k + 3 + 3 * i;
        vec3 t = _Mesh_Scaled(_Mesh_Direction(i * w + h), radius);
        vec3 a = _Mesh_Scaled(_Mesh_Direction(first), q);
        vec3 b = _Mesh_Scaled(_Mesh_Direction(second), q);
        _Mesh_WriteSlot(mesh, tip, t);
        _Mesh_WriteSlot(mesh, notchA, a);
        _Mesh_WriteSlot(mesh, notchB, b);
        uint16_t* e = mesh->indices + firstIndex + 6 * i;
        e[0] = (uint16_t)k, e[1] = (uint16_t)tip, e[2] = (uint16_t)notchA;
        e[3] = (uint16_t)k, e[4] = (uint16_t)notchB, e[5] = (uint16_t)tip;
    }
    // The cursor moves on by 3 points + 1 slots, so five points give 16 and the back layer starts
    // there.
    mesh->vertexCursor = (uint16_t)(k + 3 * points + 1);
}

Mesh* CreateStar(float depth, float radius, float innerRatio, int points, bool backLayer,
                 uint32_t flags) {
    if (points < 0) points = 0;
    // The back layer gets room of its own rather than running past the
    // front layer's arrays.
    int layers = backLayer ? 2 : 1;
    Mesh* mesh = _Mesh_CreateZeroed();
    // Five points with a back layer give 2 × 16 = 32 slots and 2 × 30 = 60 indices, and the back
    // layer's indices begin at 30.
    Mesh_Init(mesh, (uint64_t)layers * (3 * points + 1), (int64_t)layers * 6 * points, flags);
    _Mesh_StarLayer(mesh, vec3{0, 0, 0}, radius, innerRatio, points, false, 0);
    if (backLayer)
        _Mesh_StarLayer(mesh, vec3{0, -depth, 0}, radius, innerRatio, points, true, 6 * points);
    mesh->name = "Star";
    return mesh;
}

Mesh* Mesh_CreateStarBorder(float width, float radius, float innerRatio, int points,
                            uint32_t flags) {
    if (points < 0) points = 0;
    Mesh* mesh = _Mesh_CreateZeroed();
    // Six slots and twelve indices per point, none shared, so neighbouring points duplicate the
    // notch positions at their common angle.
    Mesh_Init(mesh, 6 * (uint64_t)points, 12 * (int64_t)points, flags);
    float w = _Mesh_StarStep(points), h = 0.5f * w;
    float q = (1.0f - innerRatio) * radius;
    for (int i = 0; i < points; ++i) {
        uint32_t k = mesh->vertexCursor;
        vec3 a = _Mesh_Direction(i * w), b = _Mesh_Direction((i + 1) * w);
        vec3 d = _Mesh_Direction(i * w + h);
        _Mesh_WriteSlot(mesh, k, _Mesh_Scaled(d, radius - width));
        _Mesh_WriteSlot(mesh, k + 1, _Mesh_Scaled(a, q - 0.5f * width));
        _Mesh_WriteSlot(mesh, k + 2, _Mesh_Scaled(a, q));
        _Mesh_WriteSlot(mesh, k + 3, _Mesh_Scaled(d, radius));
        _Mesh_WriteSlot(mesh, k + 4, _Mesh_Scaled(b, q - 0.5f * width));
        _Mesh_WriteSlot(mesh, k + 5, _Mesh_Scaled(b, q));
        // Slots are inner tip, inner and outer first notch, outer tip, then inner and outer second
        // notch; the first two triangles fill the band to the first notch and the last two the
        // band to the second.
        const uint32_t pattern[12] = {0, 1, 2, 2, 3, 0, 0, 5, 4, 5, 0, 3};
        for (int j = 0; j < 12; ++j) mesh->indices[12 * i + j] = (uint16_t)(k + pattern[j]);
        mesh->vertexCursor = (uint16_t)(k + 6);
    }
    mesh->name = "StarBorder";
    return mesh;
}

// ---- Drawing ----

void Mesh_SetupVertexArrays(Mesh* mesh) {
    // Each optional array is enabled when present and disabled otherwise, so a mesh without one
    // does not read a pointer a previous mesh left enabled.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh->positions);
    if (mesh->normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, mesh->normals);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (mesh->uvs) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, mesh->uvs);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (mesh->colors) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, mesh->colors);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
}

void Mesh_DrawElements(Mesh* mesh) {
    Mesh_SetupVertexArrays(mesh);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_SHORT, mesh->indices);
    // The arrays point into this mesh: no later draw may read them.
    ruvo_glDisableClientArrays();
}

void Mesh_DrawPoints(Mesh* mesh) {
    // Clears all client arrays, then draws each indexed corner as a point from positions alone.
    ruvo_glDisableClientArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh->positions);
    glDrawElements(GL_POINTS, mesh->indexCount, GL_UNSIGNED_SHORT, mesh->indices);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void Mesh_DrawLines(Mesh* mesh) {
    ruvo_glDisableClientArrays(); // immediate mode reads none
    // A triangle's outline is its three edges in turn, as a line loop would
    // draw them; as separate lines the whole mesh is one draw.
    glBegin(GL_LINES);
    // Each three corners give three edges and six vertices; if indexCount is not a multiple of 3,
    // the trailing corners fail the range check, log an error and draw at the origin.
    for (int32_t k = 0; k < mesh->indexCount; k += 3) {
        const vec3 corners[3] = {Mesh_GetPosition(mesh, (uint16_t)k),
                                 Mesh_GetPosition(mesh, (uint16_t)(k + 1)),
                                 Mesh_GetPosition(mesh, (uint16_t)(k + 2))};
        for (int e = 0; e < 3; e++) {
            const vec3 from = corners[e], to = corners[(e + 1) % 3];
            glVertex3f(from.x, from.y, from.z);
            glVertex3f(to.x, to.y, to.z);
        }
    }
    glEnd();
}

void Mesh_DrawNormals(Mesh* mesh) {
    ruvo_glDisableClientArrays();
    if (!mesh->normals) return;
    glBegin(GL_LINES);
    // Walks corners rather than slots, so a shared vertex gets its line once per use, running from
    // the position to the position plus the unnormalised normal.
    for (int32_t c = 0; c < mesh->indexCount; ++c) {
        vec3 n = Mesh_GetNormal(mesh, (uint16_t)c);
        vec3 p = Mesh_GetPosition(mesh, (uint16_t)c);
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(p.x + n.x, p.y + n.y, p.z + n.z);
    }
    glEnd();
}

// Draws each point as four triangles in the XY plane; here the inner notches are (1 - innerRatio)
// × (radius - width).
void Mesh_DrawStarBorder(float width, float radius, float innerRatio, int points) {
    float w = _Mesh_StarStep(points), h = 0.5f * w;
    float q = (1.0f - innerRatio) * radius;
    float innerNotch = (1.0f - innerRatio) * (radius - width);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < points; ++i) {
        vec3 a = _Mesh_Direction(i * w), b = _Mesh_Direction((i + 1) * w);
        vec3 d = _Mesh_Direction(i * w + h);
        vec3 innerTip = _Mesh_Scaled(d, radius - width), outerTip = _Mesh_Scaled(d, radius);
        vec3 innerA = _Mesh_Scaled(a, innerNotch), outerA = _Mesh_Scaled(a, q);
        vec3 innerB = _Mesh_Scaled(b, innerNotch), outerB = _Mesh_Scaled(b, q);
        ruvo_glTriangleV3F_xy(innerTip, innerA, outerA);
        ruvo_glTriangleV3F_xy(outerA, outerTip, innerTip);
        ruvo_glTriangleV3F_xy(innerTip, outerB, innerB);
        ruvo_glTriangleV3F_xy(outerB, innerTip, outerTip);
    }
    glEnd();
}

// ---- Per-vertex access ----

static bool _Mesh_CornerInRange(Mesh* mesh, uint16_t corner) {
    if ((int32_t)corner < mesh->indexCount) return true;
    // Reported through the error log, which prints only at level 3.
    Log_ErrorF("No such index! %d > %d\n", (int)corner, (int)mesh->indexCount);
    return false;
}

static bool _Mesh_SlotInRange(Mesh* mesh, int64_t slot) {
    if (slot >= 0 && (uint64_t)slot < mesh->vertexCount) return true;
    Log_ErrorF("index %zu > %u vertexCount!\n", (size_t)slot, mesh->vertexCount);
    return false;
}

vec3 Mesh_GetPosition(Mesh* mesh, uint16_t corner) {
    if (!_Mesh_CornerInRange(mesh, corner)) return vec3{0, 0, 0};
    // The corner's stored vertex index is range-checked again as a slot.
    return Mesh_GetPositionFromArray(mesh, mesh->indices[corner]);
}

vec3 Mesh_GetNormal(Mesh* mesh, uint16_t corner) {
    if (!_Mesh_CornerInRange(mesh, corner)) return vec3{0, 0, 0};
    if (!mesh->normals) return vec3{0, 0, 0};
    return Mesh_GetNormalFromArray(mesh, mesh->indices[corner]);
}

vec3 Mesh_GetPositionFromArray(Mesh* mesh, int64_t slot) {
    if (!_Mesh_SlotInRange(mesh, slot)) return vec3{0, 0, 0};
    return _Mesh_GetSlot3(mesh->positions, (uint64_t)slot);
}

vec3 Mesh_GetNormalFromArray(Mesh* mesh, int64_t slot) {
    // Falls back to +y, whereas Mesh_GetNormal returns zero for a mesh without normals.
    if (!_Mesh_SlotInRange(mesh, slot) || !mesh->normals) return vec3{0, 1, 0};
    return _Mesh_GetSlot3(mesh->normals, (uint64_t)slot);
}

void Mesh_SetNormalToArray(Mesh* mesh, int64_t slot, vec3 normal) {
    // Out-of-range slots and meshes without normals are ignored silently, while the getters log
    // them.
    if (slot < 0 || (uint64_t)slot >= mesh->vertexCount || !mesh->normals) return;
    _Mesh_SetSlot3(mesh->normals, (uint32_t)slot, normal);
}

void Mesh_SetUVToArray(Mesh* mesh, int64_t slot, vec2 uv) {
    // Nothing checks the range here, so slot must lie in [0, vertexCount).
    if (!mesh->uvs) return;
    mesh->uvs[2 * slot + 0] = uv.x;
    mesh->uvs[2 * slot + 1] = uv.y;
}

void Mesh_SetDrawingIndex(Mesh* mesh, int64_t position, uint16_t vertex) {
    mesh->indices[position] = vertex;
}

uint32_t Mesh_AddTriangle(Mesh* mesh, uint16_t a, uint16_t b, uint16_t c, uint32_t triangle) {
    // Fills indices 3t to 3t + 2 and returns t + 1, so calls chain from t = 0; 3t + 2 must stay
    // below indexCount.
    uint16_t* e = mesh->indices + 3 * (uint64_t)triangle;
    e[0] = a, e[1] = b, e[2] = c;
    return triangle + 1;
}

bool Mesh_GetTriangleIndices(Mesh* mesh, int32_t triangle, uint16_t* a, uint16_t* b, uint16_t* c) {
    // With 6 indices, triangles 0 and 1 succeed and triangle 2 fails.
    if (triangle < 0 || 3 * (int64_t)triangle + 2 >= mesh->indexCount) return false;
    const uint16_t* e = mesh->indices + 3 * (int64_t)triangle;
    *a = e[0], *b = e[1], *c = e[2];
    return true;
}

void Mesh_AddPosition(Mesh* mesh, vec3 position) {
    uint16_t s = mesh->vertexCursor;
    // The cursor advances even past capacity, so the dropped position's Mesh_AddNormal, Mesh_AddUV
    // and Mesh_AddColor calls, which target the same last slot, are dropped too.
    if (s < mesh->vertexCount) _Mesh_SetSlot3(mesh->positions, s, position);
    mesh->vertexCursor = (uint16_t)(s + 1);
}

// The slot of the most recently appended position, or vertexCount when it
// has none.
static uint32_t _Mesh_LastSlot(Mesh* mesh) {
    // Before any position the cursor is 0 and s wraps to 65535, which fails the test while
    // vertexCount is below 65536.
    uint16_t s = (uint16_t)(mesh->vertexCursor - 1);
    return s < mesh->vertexCount ? s : mesh->vertexCount;
}

// Attributes attach to the last appended position, so call them after that vertex's
// Mesh_AddPosition.
void Mesh_AddNormal(Mesh* mesh, vec3 normal) {
    uint32_t s = _Mesh_LastSlot(mesh);
    if (s < mesh->vertexCount && mesh->normals) _Mesh_SetSlot3(mesh->normals, s, normal);
}

void Mesh_AddUV(Mesh* mesh, vec2 uv) {
    uint32_t s = _Mesh_LastSlot(mesh);
    if (s < mesh->vertexCount && mesh->uvs) {
        mesh->uvs[2 * s + 0] = uv.x;
        mesh->uvs[2 * s + 1] = uv.y;
    }
}

void Mesh_AddColor(Mesh* mesh, vec3 color) {
    uint32_t s = _Mesh_LastSlot(mesh);
    if (s < mesh->vertexCount && mesh->colors) _Mesh_SetSlot3(mesh->colors, s, color);
}

// Rows 0 to 2 of a column-major 4 x 4 matrix times (v, w).
static vec3 _Mesh_Transform(const float* m, vec3 v, float w) {
    return vec3{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * w};
}

// The eye-space position gives the view direction e, the normal reaches eye space with w = 0 so
// translation is ignored, and the reflection r maps to r / s + 0.5, where s = 2|r + (0,0,1)|.
void Mesh_CalculateMatcapUVs(Mesh* mesh, const float* modelView, const float* normalMatrix) {
    if (!mesh->uvs) return;
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
        vec2 uv = {0.5f, 0.5f};
        vec3 v = _Mesh_Transform(modelView, _Mesh_GetSlot3(mesh->positions, i), 1.0f);
        float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
        // Without normals every vertex looks straight at the eye: the matcap's centre.
        if (length != 0.0f && mesh->normals) {
            vec3 e = {v.x / length, v.y / length, v.z / length};
            vec3 m = _Mesh_Transform(normalMatrix, _Mesh_GetSlot3(mesh->normals, i), 0.0f);
            float ml = sqrtf(m.x * m.x + m.y * m.y + m.z * m.z);
            vec3 n = {m.x / ml, m.y / ml, m.z / ml};
            // A normal facing the viewer, n = (0,0,1) with e = (0,0,-1), gives d = -2, r =
            // (0,0,1), s = 4 and uv (0.5, 0.5).
            float d = 2.0f * (n.x * e.x + n.y * e.y + n.z * e.z);
            vec3 r = {e.x - d * n.x, e.y - d * n.y, e.z - d * n.z};
            float s = 2.0f * sqrtf(r.x * r.x + r.y * r.y + (r.z + 1.0f) * (r.z + 1.0f));
            uv = vec2{r.x / s + 0.5f, r.y / s + 0.5f};
        }
        mesh->uvs[2 * i + 0] = uv.x;
        mesh->uvs[2 * i + 1] = uv.y;
    }
}

void Mesh_DebugPrint(Mesh* mesh) {
    Log_InfoF("%s mesh has %u vertices and %u indices\n", mesh->name ? mesh->name : "(null)",
              mesh->vertexCount, (unsigned)mesh->indexCount);
    // Positions are listed twice, once alone and then with normals, which read as zero when the
    // mesh has none.
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
        vec3 p = _Mesh_GetSlot3(mesh->positions, i);
        Log_InfoF("%zu: Pos %.2f, %.2f, %.2f\n", (size_t)i, p.x, p.y, p.z);
    }
    Log_Info("\n");
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
        vec3 p = _Mesh_GetSlot3(mesh->positions, i);
        vec3 n = mesh->normals ? _Mesh_GetSlot3(mesh->normals, i) : vec3{0, 0, 0};
        Log_InfoF("%zu: Pos %.2f, %.2f, %.2f\tN %.2f, %.2f, %.2f\n", (size_t)i, p.x, p.y, p.z, n.x,
                  n.y, n.z);
    }
}
