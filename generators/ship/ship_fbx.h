// Turns the ship mesh into an FBX 7.4 document: one Model "ship" with one
// mesh Geometry (positions, polygons, normals and UVs per polygon corner,
// one material for all polygons) and one Material "livery", in a Y-up
// scene (up +y, front +z, right +x) with one unit to the metre.
//
// Fixed object ids, creation time and file id: the bytes depend on the
// mesh alone.
#pragma once

#include "ship_mesh.h"

#include <cstdint>
#include <vector>

constexpr int64_t kShipModelId = 1740215301;
constexpr int64_t kShipGeometryId = 1740215302;
constexpr int64_t kShipMaterialId = 1740215303;
constexpr double kShipUnitScaleFactor = 100.0; // centimetres per unit: one unit is one metre

std::vector<uint8_t> ShipFbx_Write(const ShipMesh& mesh);
