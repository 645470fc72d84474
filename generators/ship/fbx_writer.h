// A small writer of binary FBX 7.4 files: a tree of named records, each with
// a list of typed values, serialised with the 32-bit record headers of
// version 7400. Number arrays above a size threshold are stored zlib
// compressed, smaller ones raw. The writer adds nothing of its own (no time
// stamps, no random ids), so the same tree always gives the same bytes.
//
// Records are built with FbxNode_AddChild and the FbxNode_Add* value
// appenders; FbxWriter_Write turns the list of top-level records into the
// file image (header, records, end marker and footer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One value of a record: its FBX type code and its encoded bytes (without
// the type code).
struct FbxValue {
    char type;
    std::vector<uint8_t> bytes;
};

struct FbxNode {
    std::string name;
    std::vector<FbxValue> values;
    std::vector<FbxNode> children;
};

// Arrays whose raw data is at least this many bytes are compressed.
constexpr size_t kFbxCompressThreshold = 128;

// Appends a child record and returns it (valid until the next child is added).
FbxNode* FbxNode_AddChild(FbxNode* node, const char* name);

void FbxNode_AddInt16(FbxNode* node, int16_t value);                           // Y
void FbxNode_AddBool(FbxNode* node, bool value);                               // C
void FbxNode_AddInt32(FbxNode* node, int32_t value);                           // I
void FbxNode_AddInt64(FbxNode* node, int64_t value);                           // L
void FbxNode_AddFloat(FbxNode* node, float value);                             // F
void FbxNode_AddDouble(FbxNode* node, double value);                           // D
void FbxNode_AddString(FbxNode* node, const std::string& value);               // S, may hold "\0\1"
void FbxNode_AddRaw(FbxNode* node, const uint8_t* data, size_t size);          // R
void FbxNode_AddInt32Array(FbxNode* node, const std::vector<int32_t>& values); // i
void FbxNode_AddDoubleArray(FbxNode* node, const std::vector<double>& values); // d

// An object's name as FBX stores it in binary files: "name\0\1Class".
std::string Fbx_ObjectName(const char* name, const char* objectClass);

// Shorthands for Properties70 entries: P: name, type, label, flags, value(s).
void FbxNode_AddPropertyInt(FbxNode* props, const char* name, int32_t value);
void FbxNode_AddPropertyDouble(FbxNode* props, const char* name, double value);
void FbxNode_AddPropertyString(FbxNode* props, const char* name, const char* value);
void FbxNode_AddPropertyVector(FbxNode* props, const char* name, const char* type,
                               const char* label, double x, double y, double z);

// The whole file: header with the given version (7400; the record layout is
// that of versions below 7500), every top-level record, the end marker and
// the footer.
std::vector<uint8_t> FbxWriter_Write(const std::vector<FbxNode>& topLevel, uint32_t version);
