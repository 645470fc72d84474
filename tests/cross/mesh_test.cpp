// Meshes: generators, accessors and their defaults, appending, the wireframe
// of a short index list, matcap UVs and drawing through client arrays.
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-mesh.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Logs at the error level while alive so that accessor messages print.
struct ErrorLog {
    // The level is saved before it is raised to 3, the only level that passes error lines, and is
    // restored when the object goes away; the capture member is built after the level is set.
    ErrorLog() : previous(Log_GetLevel()) { Log_SetLevel(3); }
    ~ErrorLog() { Log_SetLevel(previous); }
    int previous;
    LogCapture log;
};

// Each search restarts one character past the last hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(Mesh, GeneratorCounts) {
    struct Case {
        const char* what;
        Mesh* mesh;
        uint32_t vertices;
        int32_t indices;
        uint16_t cursor;
    };
    // The back layer doubles both the star's vertex and index counts, and zero points leave only
    // the centre vertex with no indices. The icosahedron and quad leave the cursor at 0, while
    // every star and border case leaves it equal to the vertex count.
    const Case cases[] = {
        {"icosahedron", Mesh_CreateIcosahedron(0), 12, 60, 0},
        {"quad", Mesh_CreateQuad(0), 4, 6, 0},
        {"star", CreateStar(1, 1, 0.5f, 5, false, 0), 16, 30, 16},
        {"star with back layer", CreateStar(1, 1, 0.5f, 5, true, 0), 32, 60, 32},
        {"star without points", CreateStar(1, 1, 0.5f, 0, false, 0), 1, 0, 1},
        {"star border", Mesh_CreateStarBorder(0.1f, 1, 0.5f, 5, 0), 30, 60, 30},
        {"empty star border", Mesh_CreateStarBorder(0.1f, 1, 0.5f, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.mesh->vertexCount, c.vertices);
        EXPECT_EQ(c.mesh->indexCount, c.indices);
        EXPECT_EQ(c.mesh->vertexCursor, c.cursor);
        ASSERT_NE(c.mesh->positions, nullptr);
        ASSERT_NE(c.mesh->indices, nullptr);
        // Every index must name an existing vertex.
        for (int32_t i = 0; i < c.mesh->indexCount; ++i)
            EXPECT_LT(c.mesh->indices[i], c.mesh->vertexCount);
    }
    EXPECT_STREQ(cases[0].mesh->name, "Icosahedron");
    EXPECT_STREQ(cases[1].mesh->name, "Quad");
}

TEST(Mesh, IcosahedronSharesNormalsWithPositionsOnTheUnitSphere) {
    Mesh* mesh = Mesh_CreateIcosahedron(MeshFlag_Normals | MeshFlag_UVs);
    // Normals share the positions array, which is only correct because every position lies on the
    // unit sphere, as the loop below checks.
    EXPECT_EQ(mesh->normals, mesh->positions);
    EXPECT_NE(mesh->uvs, nullptr);
    EXPECT_EQ(mesh->colors, nullptr);
    for (uint32_t i = 0; i < 12; ++i) {
        vec3 p = Mesh_GetPositionFromArray(mesh, i);
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
    }
    // (1, 4, 0) winds counter-clockwise from outside: its normal points away from the centre.
    vec3 a = Mesh_GetPosition(mesh, 0), b = Mesh_GetPosition(mesh, 1),
         c = Mesh_GetPosition(mesh, 2);
    // The cross product of the two edges from a, dotted with a itself, is positive only when the
    // face's normal points away from the centre.
    vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {c.x - a.x, c.y - a.y, c.z - a.z};
    vec3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    EXPECT_GT(n.x * a.x + n.y * a.y + n.z * a.z, 0.0f);
}

TEST(Mesh, QuadAttributesFollowTheFlags) {
    Mesh* bare = Mesh_CreateQuad(0);
    EXPECT_EQ(bare->normals, nullptr);
    EXPECT_EQ(bare->uvs, nullptr);
    EXPECT_EQ(bare->colors, nullptr);

    Mesh* full = Mesh_CreateQuad(MeshFlag_Normals | MeshFlag_UVs | MeshFlag_Colors);
    ASSERT_NE(full->colors, nullptr);
    for (uint32_t i = 0; i < 4; ++i) {
        vec3 n = Mesh_GetNormalFromArray(full, i);
        EXPECT_EQ(n.z, 1.0f);
    }
    // Each UV takes two floats, so vertex 2's pair sits at uvs[4] and uvs[5].
    EXPECT_EQ(full->uvs[4], 1.0f); // slot 2 is (1, 1)
    EXPECT_EQ(full->uvs[5], 1.0f);
    vec3 p = Mesh_GetPositionFromArray(full, 3);
    EXPECT_EQ(p.x, -0.5f);
    EXPECT_EQ(p.y, 0.5f);
}

TEST(Mesh, StarShape) {
    Mesh* star = CreateStar(0.5f, 2.0f, 0.25f, 4, false, 0);
    vec3 centre = Mesh_GetPositionFromArray(star, 0);
    EXPECT_EQ(centre.x, 0.0f);
    // Vertex 0 is the centre, vertex 1 is a point tip and vertex 2 the notch after it.
    vec3 tip = Mesh_GetPositionFromArray(star, 1); // at 45 degrees, radius 2
    EXPECT_NEAR(tip.x, sqrtf(2.0f), 1e-5f);
    EXPECT_NEAR(tip.y, sqrtf(2.0f), 1e-5f);
    vec3 notch = Mesh_GetPositionFromArray(star, 2); // at 0 degrees, radius 1.5
    EXPECT_NEAR(notch.x, 1.5f, 1e-5f);
    EXPECT_NEAR(notch.y, 0.0f, 1e-5f);
    // Front triangles wind clockwise from +z; the back layer the other way.
    auto windingZ = [](Mesh* m, int triangle) {
        uint16_t a, b, c;
        EXPECT_TRUE(Mesh_GetTriangleIndices(m, triangle, &a, &b, &c));
        vec3 p = Mesh_GetPositionFromArray(m, a), q = Mesh_GetPositionFromArray(m, b),
             r = Mesh_GetPositionFromArray(m, c);
        // The z part of the 2D cross product is negative for clockwise winding seen from +z.
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    EXPECT_LT(windingZ(star, 0), 0.0f);
    Mesh* both = CreateStar(0.5f, 2.0f, 0.25f, 4, true, 0);
    EXPECT_LT(windingZ(both, 0), 0.0f);
    // Four points give 8 front triangles, so triangle 8 is the first of the back layer; its
    // vertices start at 13, after the 13 front ones.
    EXPECT_GT(windingZ(both, 8), 0.0f);
    EXPECT_EQ(Mesh_GetPositionFromArray(both, 13).y, -0.5f); // the back layer's centre

    Mesh* border = Mesh_CreateStarBorder(0.5f, 2.0f, 0.25f, 4, 0);
    EXPECT_NEAR(Mesh_GetPositionFromArray(border, 1).x, 1.25f, 1e-5f); // inner notch q - t / 2
    EXPECT_NEAR(Mesh_GetPositionFromArray(border, 2).x, 1.5f, 1e-5f);
}

TEST(Mesh, OutOfRangeAccessorsLogAndReturnDefaults) {
    ErrorLog capture;
    Mesh* mesh = Mesh_CreateQuad(MeshFlag_Normals);
    // Mesh_GetPosition takes a position in the quad's 6-entry index list, so 6 is one past the
    // end; it returns zero and logs the message below.
    vec3 p = Mesh_GetPosition(mesh, 6);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_NE(capture.log.text.find("No such index! 6 > 6\n"), std::string::npos);
    vec3 n = Mesh_GetNormal(mesh, 100);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_NE(capture.log.text.find("No such index! 100 > 6\n"), std::string::npos);

    capture.log.text.clear();
    // The FromArray form takes a vertex number, so 4 is past the 4 vertices; the normal default is
    // (0, 1, 0), unlike the all-zero position default.
    n = Mesh_GetNormalFromArray(mesh, 4);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(capture.log.text, "index 4 > 4 vertexCount!\n");
    // -1 is refused as well, adding a second vertexCount message.
    p = Mesh_GetPositionFromArray(mesh, -1);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(Count(capture.log.text, "vertexCount!"), 2);

    // Ignored writes and refused reads.
    Mesh_SetNormalToArray(mesh, 4, vec3{9, 9, 9});
    Mesh_SetNormalToArray(mesh, -1, vec3{9, 9, 9});
    Mesh_SetUVToArray(mesh, 0, vec2{1, 1}); // no UVs: nothing happens
    // The values start at 7 so the refused calls can be seen to leave them untouched.
    uint16_t a = 7, b = 7, c = 7;
    // The quad has 2 triangles, so 2 and -1 are refused and triangle 1 reads (2, _, 0).
    EXPECT_FALSE(Mesh_GetTriangleIndices(mesh, 2, &a, &b, &c));
    EXPECT_FALSE(Mesh_GetTriangleIndices(mesh, -1, &a, &b, &c));
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(Mesh_GetTriangleIndices(mesh, 1, &a, &b, &c));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(c, 0);
}

TEST(Mesh, MeshWithoutNormalsReadsDefaultsQuietly) {
    ErrorLog capture;
    Mesh* mesh = Mesh_CreateQuad(MeshFlag_UVs);
    // With no normals array, Mesh_GetNormal gives zero, the FromArray form gives (0, 1, 0) and the
    // write is dropped, none of them logging.
    EXPECT_EQ(Mesh_GetNormal(mesh, 0).z, 0.0f);
    EXPECT_EQ(Mesh_GetNormalFromArray(mesh, 0).y, 1.0f);
    Mesh_SetNormalToArray(mesh, 0, vec3{1, 2, 3});
    EXPECT_EQ(capture.log.text, "");
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    // With no normals to read, vertex 0 gets the middle of the matcap, (0.5, 0.5).
    Mesh_CalculateMatcapUVs(mesh, identity, identity);
    EXPECT_EQ(mesh->uvs[0], 0.5f);
    EXPECT_EQ(mesh->uvs[1], 0.5f);
}

TEST(Mesh, AppendingStopsStoringButKeepsCounting) {
    Mesh mesh = {};
    // Room for 2 vertices and 3 indices; the cursor counts appended positions.
    Mesh_Init(&mesh, 2, 3, MeshFlag_Normals | MeshFlag_UVs | MeshFlag_Colors);
    EXPECT_EQ(mesh.vertexCursor, 0);
    // The normal goes to the slot before the cursor, which wraps to 65535 while the cursor is 0,
    // so it is dropped.
    Mesh_AddNormal(&mesh, vec3{5, 5, 5}); // nothing appended yet: slot 65535 does not exist
    Mesh_AddPosition(&mesh, vec3{1, 2, 3});
    Mesh_AddNormal(&mesh, vec3{0, 0, 1});
    Mesh_AddUV(&mesh, vec2{0.25f, 0.5f});
    Mesh_AddColor(&mesh, vec3{1, 0, 0});
    Mesh_AddPosition(&mesh, vec3{4, 5, 6});
    // The third position does not fit in 2 slots and is not stored, but the cursor still counts it
    // to 3, and the normal after it is dropped too.
    Mesh_AddPosition(&mesh, vec3{7, 8, 9});
    Mesh_AddNormal(&mesh, vec3{9, 9, 9});
    EXPECT_EQ(mesh.vertexCursor, 3);
    EXPECT_EQ(mesh.positions[0], 1.0f);
    EXPECT_EQ(mesh.positions[5], 6.0f);
    // normals[2] is the z of the first stored normal (0, 0, 1).
    EXPECT_EQ(mesh.normals[2], 1.0f);
    EXPECT_EQ(mesh.uvs[0], 0.25f);
    EXPECT_EQ(mesh.colors[0], 1.0f);

    // The triangle call is expected to return 1; Mesh_SetDrawingIndex then writes index slot 2
    // directly.
    EXPECT_EQ(Mesh_AddTriangle(&mesh, 0, 1, 0, 0), 1u);
    Mesh_SetDrawingIndex(&mesh, 2, 1);
    EXPECT_EQ(mesh.indices[2], 1);
}

TEST(Mesh, MatcapUVs) {
    Mesh mesh = {};
    Mesh_Init(&mesh, 2, 0, MeshFlag_Normals | MeshFlag_UVs);
    const float p[6] = {0, 0, 0, 0, 0, 1};
    const float n[6] = {0.6f, 0, 0.8f, 0, 0, 1};
    std::copy(p, p + 6, mesh.positions);
    std::copy(n, n + 6, mesh.normals);
    // The model view moves everything by -1 in z, so vertex 0 sits one unit in front of the eye;
    // its normal x of 0.6 gives u = 0.5 + 0.6 / 2 = 0.8.
    const float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    const float normal[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mesh_CalculateMatcapUVs(&mesh, modelView, normal);
    EXPECT_NEAR(mesh.uvs[0], 0.8f, 1e-6f); // the worked example
    EXPECT_NEAR(mesh.uvs[1], 0.5f, 1e-6f);
    EXPECT_EQ(mesh.uvs[2], 0.5f); // the vertex at the eye
    EXPECT_EQ(mesh.uvs[3], 0.5f);
}

TEST(Mesh, DebugListing) {
    LogCapture capture;
    Mesh* mesh = Mesh_CreateQuad(MeshFlag_Normals);
    Mesh_DebugPrint(mesh);
    // The listing starts with the header line and then vertex 0's position.
    EXPECT_EQ(capture.text.rfind("Quad mesh has 4 vertices and 6 indices\n0: Pos -0.50, -0.50, "
                                 "0.00\n",
                                 0),
              0u);
    // A blank line separates the plain position listing from a second one that adds each normal;
    // two listings of 4 vertices give 8 "Pos".
    EXPECT_NE(capture.text.find("\n\n0: Pos -0.50, -0.50, 0.00\tN 0.00, 0.00, 1.00\n"),
              std::string::npos);
    EXPECT_EQ(Count(capture.text, "Pos"), 8);
}

TEST(MeshGL, ClientArraysFollowTheMeshArrays) {
    REQUIRE_GL();
    Mesh* full = Mesh_CreateQuad(MeshFlag_Normals | MeshFlag_UVs | MeshFlag_Colors);
    Mesh_SetupVertexArrays(full);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    // Setting up a bare quad must switch off the arrays the full quad switched on, leaving only
    // positions.
    Mesh_SetupVertexArrays(Mesh_CreateQuad(0));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    // Switching positions off again leaves the client arrays at rest for later tests.
    glDisableClientState(GL_VERTEX_ARRAY);
}

TEST(MeshGL, DrawsQuadAndWireframes) {
    REQUIRE_GL();
    // Identity matrices make model space clip space, so the quad from -0.5 to 0.5 covers the
    // middle half of the window.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    Mesh_DrawElements(Mesh_CreateQuad(0)); // covers the middle half of the window
    EXPECT_EQ(TestGL_Pixel(320, 240), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(20, 20), 0x000000FFu);

    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    Mesh_DrawLines(Mesh_CreateIcosahedron(0));
    Mesh_DrawNormals(Mesh_CreateIcosahedron(MeshFlag_Normals));
    Mesh_DrawStarBorder(0.1f, 0.9f, 0.5f, 5);
    std::vector<uint8_t> rgba = TestGL_ReadPixels(0, 0, 640, 480);
    // The picture is also written to a PNG beside the test binary.
    TestGL_WritePNG(TestPath_Binary("mesh_wireframe.png"), rgba, 640, 480);
    int lit = 0;
    // Counts pixels whose red byte is above 128, since every wireframe is drawn in red.
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 128;
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(MeshGL, WireframeOfFourIndicesLogsTwoMisses) {
    REQUIRE_GL();
    ErrorLog capture;
    Mesh mesh = {};
    // Four indices are not a whole number of triangles, so the wireframe reads slots 4 and 5,
    // which do not exist and are logged.
    Mesh_Init(&mesh, 4, 4, 0);
    const uint16_t indices[4] = {0, 1, 2, 3};
    std::copy(indices, indices + 4, mesh.indices);
    for (uint32_t i = 0; i < 12; ++i) mesh.positions[i] = 0.1f * i;
    Mesh_DrawLines(&mesh);
    EXPECT_EQ(capture.log.text, "No such index! 4 > 4\nNo such index! 5 > 4\n");
    // Even after the misses the draw leaves the vertex array switched off.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

// Every mesh draw leaves the client arrays at rest, whatever state it found:
// no later draw reads an array that still points into this mesh.
TEST(MeshGL, DrawsLeaveTheClientArraysAtRest) {
    REQUIRE_GL();
    Mesh* full = Mesh_CreateQuad(MeshFlag_Normals | MeshFlag_UVs | MeshFlag_Colors);
    const struct {
        const char* name;
        void (*draw)(Mesh*);
    } draws[] = {
        {"elements", Mesh_DrawElements},
        {"points", Mesh_DrawPoints},
        {"lines", Mesh_DrawLines},
        {"normals", Mesh_DrawNormals},
    };
    for (const auto& d : draws) {
        // Switching every array on first means each draw must itself switch off the ones it found
        // on.
        Mesh_SetupVertexArrays(full); // every array enabled, as another draw may leave them
        d.draw(full);
        EXPECT_STREQ(ruvo_glRestingStateProblem(), "") << d.name;
    }
}
