// shipgen: writes the show's racing ship as a binary FBX 7.4 file.
//
//   shipgen OUTPUT.fbx
//
// The ship is built procedurally (ship_mesh.cpp) with the texture layout of
// ship_layout.h, which the livery generator paints. Same bytes every run.
#include "ship_fbx.h"

#include "ruvo/ruvo-file.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shipgen OUTPUT.fbx\n");
        return 2;
    }
    ShipMesh mesh = ShipMesh_Build();
    vec3 where;
    ShipRegion region;
    if (int outside = ShipMesh_CornersOutsideRegions(mesh, &where, &region)) {
        std::fprintf(
            stderr,
            "shipgen: %d corners fall outside their texture region, the first at "
            "(%.1f, %.1f, %.1f) in \"%s\"; widen the region in generators/ship/ship_layout.h\n",
            outside, where.x, where.y, where.z, kShipRegions[region].name);
        return 1;
    }
    std::vector<uint8_t> bytes = ShipFbx_Write(mesh);
    char reason[4200];
    if (!File_WriteWhole(argv[1], bytes.data(), bytes.size(), reason, sizeof reason)) {
        std::fprintf(stderr, "shipgen: %s\n", reason);
        return 1;
    }
    vec3 min, max;
    ShipMesh_Bounds(mesh, &min, &max);
    std::printf("shipgen: %s: %zu faces, %d triangles, %zu points, %.0f x %.0f x %.0f units, "
                "%zu bytes\n",
                argv[1], mesh.faces.size(), ShipMesh_TriangleCount(mesh), mesh.positions.size(),
                max.x - min.x, max.y - min.y, max.z - min.z, bytes.size());
    return 0;
}
