// The ship as an FBX document; see ship_fbx.h.
#include "ship_fbx.h"

#include "fbx_writer.h"

#include <map>
#include <utility>

namespace {

// Written as the creator both inside the header extension and as the top-level Creator record.
const char kCreator[] = "halcyra shipgen";
// Id of the scene Document record. It is kept apart from the Model, Geometry and Material ids in
// ship_fbx.h.
const int64_t kDocumentId = 1740215300;
// These sixteen bytes are written unchanged as the FileId raw property, so every file carries the
// same id.
const uint8_t kFileId[16] = {0x48, 0x41, 0x4c, 0x43, 0x59, 0x52, 0x41, 0x2d,
                             0x4b, 0x4f, 0x52, 0x41, 0x2d, 0x30, 0x30, 0x31}; // "HALCYRA-KORA-001"

// Appends four top-level records in this order: the header extension, FileId, CreationTime and
// Creator. All their values are constants, so this part of the output is the same for every mesh.
void _ShipFbx_AddHeader(std::vector<FbxNode>* top) {
    FbxNode header{"FBXHeaderExtension", {}, {}};
    FbxNode_AddInt32(FbxNode_AddChild(&header, "FBXHeaderVersion"), 1003);
    // Must agree with the version passed to FbxWriter_Write at the end of ShipFbx_Write. Both are
    // 7400.
    FbxNode_AddInt32(FbxNode_AddChild(&header, "FBXVersion"), 7400);
    FbxNode_AddInt32(FbxNode_AddChild(&header, "EncryptionType"), 0);
    // A fixed stamp is used instead of the clock, so the bytes depend on the mesh alone. Each
    // field becomes an int32 child, in the order listed.
    FbxNode* stamp = FbxNode_AddChild(&header, "CreationTimeStamp");
    const std::pair<const char*, int> fields[] = {
        {"Version", 1000}, {"Year", 2025}, {"Month", 6},  {"Day", 14},
        {"Hour", 0},       {"Minute", 0},  {"Second", 0}, {"Millisecond", 0}};
    for (const auto& field : fields)
        FbxNode_AddInt32(FbxNode_AddChild(stamp, field.first), field.second);
    FbxNode_AddString(FbxNode_AddChild(&header, "Creator"), kCreator);
    top->push_back(header);

    FbxNode fileId{"FileId", {}, {}};
    // The raw property is sizeof kFileId bytes, that is 16.
    FbxNode_AddRaw(&fileId, kFileId, sizeof kFileId);
    top->push_back(fileId);
    FbxNode creationTime{"CreationTime", {}, {}};
    // A constant string, kept fixed for the same reason as the stamp above.
    FbxNode_AddString(&creationTime, "2025-06-14 00:00:00:000");
    top->push_back(creationTime);
    FbxNode creator{"Creator", {}, {}};
    FbxNode_AddString(&creator, kCreator);
    top->push_back(creator);
}

// Appends GlobalSettings, Documents, an empty References record and Definitions, in that order.
void _ShipFbx_AddGlobalSettings(std::vector<FbxNode>* top) {
    FbxNode settings{"GlobalSettings", {}, {}};
    FbxNode_AddInt32(FbxNode_AddChild(&settings, "Version"), 1000);
    FbxNode* props = FbxNode_AddChild(&settings, "Properties70");
    // The axis numbers count x = 0, y = 1, z = 2. Up is +y, front is +z and the coordinate axis is
    // +x, which is the Y-up frame that ship_fbx.h describes.
    FbxNode_AddPropertyInt(props, "UpAxis", 1);
    FbxNode_AddPropertyInt(props, "UpAxisSign", 1);
    FbxNode_AddPropertyInt(props, "FrontAxis", 2);
    FbxNode_AddPropertyInt(props, "FrontAxisSign", 1);
    FbxNode_AddPropertyInt(props, "CoordAxis", 0);
    FbxNode_AddPropertyInt(props, "CoordAxisSign", 1);
    FbxNode_AddPropertyInt(props, "OriginalUpAxis", 1);
    FbxNode_AddPropertyInt(props, "OriginalUpAxisSign", 1);
    // The original factor is given the same value, so a reader sees that no unit conversion was
    // applied. At 100 centimetres per unit, one unit is one metre.
    FbxNode_AddPropertyDouble(props, "UnitScaleFactor", kShipUnitScaleFactor);
    FbxNode_AddPropertyDouble(props, "OriginalUnitScaleFactor", kShipUnitScaleFactor);
    top->push_back(settings);

    FbxNode documents{"Documents", {}, {}};
    FbxNode_AddInt32(FbxNode_AddChild(&documents, "Count"), 1);
    FbxNode* document = FbxNode_AddChild(&documents, "Document");
    // The Document's id comes first, then its name and its class strings, both "Scene".
    FbxNode_AddInt64(document, kDocumentId);
    FbxNode_AddString(document, "Scene");
    FbxNode_AddString(document, "Scene");
    FbxNode_AddChild(document, "Properties70");
    // Root node id 0 is the parent that ShipFbx_Write connects the Model to.
    FbxNode_AddInt64(FbxNode_AddChild(document, "RootNode"), 0);
    top->push_back(documents);
    top->push_back(FbxNode{"References", {}, {}});

    FbxNode definitions{"Definitions", {}, {}};
    FbxNode_AddInt32(FbxNode_AddChild(&definitions, "Version"), 100);
    // Four object types are declared, each with Count 1 below. Adding an object class, or a second
    // object of one type, means updating both counts.
    FbxNode_AddInt32(FbxNode_AddChild(&definitions, "Count"), 4);
    for (const char* type : {"GlobalSettings", "Model", "Geometry", "Material"}) {
        FbxNode* objectType = FbxNode_AddChild(&definitions, "ObjectType");
        FbxNode_AddString(objectType, type);
        FbxNode_AddInt32(FbxNode_AddChild(objectType, "Count"), 1);
    }
    top->push_back(definitions);
}

// A layer element header: version, name, mapping and reference modes.
FbxNode* _ShipFbx_AddLayerElement(FbxNode* geometry, const char* element, int32_t version,
                                  const char* name, const char* mapping, const char* reference) {
    // Returns the element node so the caller can add its data arrays as more children. The int32 0
    // written first matches the TypedIndex 0 under which _ShipFbx_Geometry lists each element in
    // its Layer record.
    FbxNode* layer = FbxNode_AddChild(geometry, element);
    FbxNode_AddInt32(layer, 0);
    FbxNode_AddInt32(FbxNode_AddChild(layer, "Version"), version);
    FbxNode_AddString(FbxNode_AddChild(layer, "Name"), name);
    FbxNode_AddString(FbxNode_AddChild(layer, "MappingInformationType"), mapping);
    FbxNode_AddString(FbxNode_AddChild(layer, "ReferenceInformationType"), reference);
    return layer;
}

// An object record: id, "name\0\1Class", subclass.
FbxNode _ShipFbx_Object(const char* objectClass, int64_t id, const char* name,
                        const char* subclass) {
    FbxNode object{objectClass, {}, {}};
    // Every caller passes one of the fixed ids from ship_fbx.h.
    FbxNode_AddInt64(&object, id);
    FbxNode_AddString(&object, Fbx_ObjectName(name, objectClass));
    FbxNode_AddString(&object, subclass);
    return object;
}

// Needs mesh.normals and mesh.uvs to hold one entry per corner, in corner order, as _Ship_Finish
// leaves them. Positions are written per vertex and everything else per polygon corner.
FbxNode _ShipFbx_Geometry(const ShipMesh& mesh) {
    FbxNode geometry = _ShipFbx_Object("Geometry", kShipGeometryId, "ship", "Mesh");
    FbxNode_AddChild(&geometry, "Properties70");
    FbxNode_AddInt32(FbxNode_AddChild(&geometry, "GeometryVersion"), 124);

    std::vector<double> vertices;
    // Positions are scaled by kShipFileScale here. For example, the nose tip at z = -430 is
    // written as -301. Normals are left unscaled, because a uniform scale does not change their
    // directions.
    for (vec3 p : mesh.positions)
        vertices.insert(vertices.end(),
                        {p.x * kShipFileScale, p.y * kShipFileScale, p.z * kShipFileScale});
    FbxNode_AddDoubleArray(FbxNode_AddChild(&geometry, "Vertices"), vertices);

    // The last corner of each polygon is stored as -(index + 1).
    std::vector<int32_t> polygons;
    // Example: a quad with corners 4, 7, 9, 2 is written as 4, 7, 9, -3. A reader finds the
    // polygon's end from the negative value and gets the index back as -value - 1.
    for (const ShipFace& face : mesh.faces)
        for (int c = 0; c < face.count; c++) {
            int32_t index = mesh.corners[face.first + c];
            polygons.push_back(c == face.count - 1 ? -index - 1 : index);
        }
    FbxNode_AddInt32Array(FbxNode_AddChild(&geometry, "PolygonVertexIndex"), polygons);

    FbxNode* normals = _ShipFbx_AddLayerElement(&geometry, "LayerElementNormal", 102, "",
                                                "ByPolygonVertex", "Direct");
    // With ByPolygonVertex and Direct there is one normal per entry of mesh.corners, in the same
    // order as PolygonVertexIndex.
    std::vector<double> normalValues;
    for (vec3 n : mesh.normals) normalValues.insert(normalValues.end(), {n.x, n.y, n.z});
    FbxNode_AddDoubleArray(FbxNode_AddChild(normals, "Normals"), normalValues);

    // Corners that share a texture coordinate share its entry.
    FbxNode* uv = _ShipFbx_AddLayerElement(&geometry, "LayerElementUV", 101, "livery",
                                           "ByPolygonVertex", "IndexToDirect");
    // Keys are exact float pairs, so only bit-equal coordinates are merged. known.size() is read
    // before the insertion, so a new pair gets the next free index. Example: uvs (0.1, 0.2), (0.3,
    // 0.4), (0.1, 0.2) give two UV pairs and a UVIndex of 0, 1, 0.
    std::map<std::pair<float, float>, int32_t> known;
    std::vector<double> uvValues;
    std::vector<int32_t> uvIndex;
    for (vec2 t : mesh.uvs) {
        auto found = known.emplace(std::make_pair(t.x, t.y), static_cast<int32_t>(known.size()));
        // Only a newly inserted pair appends values; a repeated pair just reuses its index.
        if (found.second) uvValues.insert(uvValues.end(), {t.x, t.y});
        uvIndex.push_back(found.first->second);
    }
    FbxNode_AddDoubleArray(FbxNode_AddChild(uv, "UV"), uvValues);
    FbxNode_AddInt32Array(FbxNode_AddChild(uv, "UVIndex"), uvIndex);

    FbxNode* material = _ShipFbx_AddLayerElement(&geometry, "LayerElementMaterial", 101, "",
                                                 "AllSame", "IndexToDirect");
    // AllSame with the single index 0 means every polygon uses the first material, which is the
    // one Material connected to the Model.
    FbxNode_AddInt32Array(FbxNode_AddChild(material, "Materials"), {0});

    // Layer 0 gathers the three elements. Each TypedIndex 0 refers to the single element of that
    // type written above.
    FbxNode* layer = FbxNode_AddChild(&geometry, "Layer");
    FbxNode_AddInt32(layer, 0);
    FbxNode_AddInt32(FbxNode_AddChild(layer, "Version"), 100);
    for (const char* type : {"LayerElementNormal", "LayerElementMaterial", "LayerElementUV"}) {
        FbxNode* element = FbxNode_AddChild(layer, "LayerElement");
        FbxNode_AddString(FbxNode_AddChild(element, "Type"), type);
        FbxNode_AddInt32(FbxNode_AddChild(element, "TypedIndex"), 0);
    }
    return geometry;
}

FbxNode _ShipFbx_Model() {
    FbxNode model = _ShipFbx_Object("Model", kShipModelId, "ship", "Mesh");
    FbxNode_AddInt32(FbxNode_AddChild(&model, "Version"), 232);
    // An identity local transform, so the Geometry's vertex positions are also the model's
    // placement in the scene.
    FbxNode* props = FbxNode_AddChild(&model, "Properties70");
    FbxNode_AddPropertyVector(props, "Lcl Translation", "Lcl Translation", "", 0, 0, 0);
    FbxNode_AddPropertyVector(props, "Lcl Rotation", "Lcl Rotation", "", 0, 0, 0);
    FbxNode_AddPropertyVector(props, "Lcl Scaling", "Lcl Scaling", "", 1, 1, 1);
    FbxNode_AddPropertyInt(props, "DefaultAttributeIndex", 0);
    FbxNode_AddBool(FbxNode_AddChild(&model, "Shading"), true);
    FbxNode_AddString(FbxNode_AddChild(&model, "Culling"), "CullingOff");
    return model;
}

FbxNode _ShipFbx_Material() {
    FbxNode material = _ShipFbx_Object("Material", kShipMaterialId, "livery", "");
    FbxNode_AddInt32(FbxNode_AddChild(&material, "Version"), 102);
    FbxNode_AddString(FbxNode_AddChild(&material, "ShadingModel"), "lambert");
    FbxNode_AddInt32(FbxNode_AddChild(&material, "MultiLayer"), 0);
    FbxNode* props = FbxNode_AddChild(&material, "Properties70");
    // A white diffuse colour at full factor is the only colour this material carries.
    FbxNode_AddPropertyVector(props, "DiffuseColor", "Color", "", 1, 1, 1);
    FbxNode_AddPropertyDouble(props, "DiffuseFactor", 1);
    return material;
}

void _ShipFbx_Connect(FbxNode* connections, int64_t child, int64_t parent) {
    // "OO" links one object to another, with the child id first and the parent id second.
    FbxNode* c = FbxNode_AddChild(connections, "C");
    FbxNode_AddString(c, "OO");
    FbxNode_AddInt64(c, child);
    FbxNode_AddInt64(c, parent);
}

} // namespace

// Builds the top-level records in the order header, settings, objects, connections and takes, then
// serialises them. Every id, time and file id is fixed, so the output depends only on the mesh.
std::vector<uint8_t> ShipFbx_Write(const ShipMesh& mesh) {
    std::vector<FbxNode> top;
    _ShipFbx_AddHeader(&top);
    _ShipFbx_AddGlobalSettings(&top);

    FbxNode objects{"Objects", {}, {}};
    objects.children.push_back(_ShipFbx_Geometry(mesh));
    objects.children.push_back(_ShipFbx_Model());
    objects.children.push_back(_ShipFbx_Material());
    top.push_back(objects);

    FbxNode connections{"Connections", {}, {}};
    // Parent 0 is the scene root named by the Document's RootNode. The geometry and the material
    // both hang off the model.
    _ShipFbx_Connect(&connections, kShipModelId, 0);
    _ShipFbx_Connect(&connections, kShipGeometryId, kShipModelId);
    _ShipFbx_Connect(&connections, kShipMaterialId, kShipModelId);
    top.push_back(connections);

    FbxNode takes{"Takes", {}, {}};
    // An empty current take, so the file holds no animation.
    FbxNode_AddString(FbxNode_AddChild(&takes, "Current"), "");
    top.push_back(takes);
    // This version must agree with the FBXVersion written by _ShipFbx_AddHeader.
    return FbxWriter_Write(top, 7400);
}
