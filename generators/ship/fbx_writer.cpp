// Binary FBX 7.4 writer; see fbx_writer.h.
#include "fbx_writer.h"

#include <cstring>
#include <zlib.h>

namespace {

const char kMagic[23] = "Kaydara FBX Binary  \0\x1a"; // plus the terminating zero: 23 bytes
// The footer's leading 16 bytes; files from the vendor's tools carry
// this nibble pattern (high nibbles fixed), and readers do not check it.
const uint8_t kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                               0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
const uint8_t kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                  0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
const size_t kEndMarkerSize = 13; // a record header of zeros

void _Fbx_Put(std::vector<uint8_t>* out, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Values are little-endian; so is every machine this runs on, which the
// static check below makes sure of at compile time on the compilers we use.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the FBX writer assumes little-endian");

template <typename T> void _Fbx_PutScalar(std::vector<uint8_t>* out, T value) {
    _Fbx_Put(out, &value, sizeof value);
}

template <typename T> void _Fbx_AddScalar(FbxNode* node, char type, T value) {
    FbxValue v{type, {}};
    _Fbx_PutScalar(&v.bytes, value);
    node->values.push_back(std::move(v));
}

// Array layout: element count, encoding (0 raw, 1 zlib), stored byte count, data.
template <typename T> void _Fbx_AddArray(FbxNode* node, char type, const std::vector<T>& values) {
    FbxValue v{type, {}};
    size_t rawSize = values.size() * sizeof(T);
    std::vector<uint8_t> stored;
    uint32_t encoding = 0;
    if (rawSize >= kFbxCompressThreshold) {
        uLongf size = compressBound(rawSize);
        stored.resize(size);
        if (compress2(stored.data(), &size, reinterpret_cast<const Bytef*>(values.data()), rawSize,
                      9) == Z_OK) {
            stored.resize(size);
            encoding = 1;
        }
    }
    if (encoding == 0) {
        stored.resize(rawSize);
        if (rawSize) std::memcpy(stored.data(), values.data(), rawSize);
    }
    _Fbx_PutScalar(&v.bytes, static_cast<uint32_t>(values.size()));
    _Fbx_PutScalar(&v.bytes, encoding);
    _Fbx_PutScalar(&v.bytes, static_cast<uint32_t>(stored.size()));
    _Fbx_Put(&v.bytes, stored.data(), stored.size());
    node->values.push_back(std::move(v));
}

void _Fbx_PatchU32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    std::memcpy(out->data() + at, &value, sizeof value);
}

// Record: end offset, value count, value list size, name length, name,
// values, children. A record with children, or with no values at all, ends
// its child list with a record header of zeros, as the vendor's files do.
void _Fbx_WriteNode(std::vector<uint8_t>* out, const FbxNode& node) {
    size_t start = out->size();
    _Fbx_PutScalar<uint32_t>(out, 0); // end offset, patched below
    _Fbx_PutScalar<uint32_t>(out, static_cast<uint32_t>(node.values.size()));
    _Fbx_PutScalar<uint32_t>(out, 0); // value list size, patched below
    _Fbx_PutScalar<uint8_t>(out, static_cast<uint8_t>(node.name.size()));
    _Fbx_Put(out, node.name.data(), node.name.size());
    size_t valuesStart = out->size();
    for (const FbxValue& v : node.values) {
        out->push_back(static_cast<uint8_t>(v.type));
        _Fbx_Put(out, v.bytes.data(), v.bytes.size());
    }
    _Fbx_PatchU32(out, start + 8, static_cast<uint32_t>(out->size() - valuesStart));
    for (const FbxNode& child : node.children) _Fbx_WriteNode(out, child);
    if (!node.children.empty() || node.values.empty()) out->insert(out->end(), kEndMarkerSize, 0);
    _Fbx_PatchU32(out, start, static_cast<uint32_t>(out->size()));
}

} // namespace

FbxNode* FbxNode_AddChild(FbxNode* node, const char* name) {
    node->children.push_back(FbxNode{name, {}, {}});
    return &node->children.back();
}

void FbxNode_AddInt16(FbxNode* node, int16_t value) {
    _Fbx_AddScalar(node, 'Y', value);
}
void FbxNode_AddBool(FbxNode* node, bool value) {
    _Fbx_AddScalar(node, 'C', static_cast<uint8_t>(value ? 1 : 0));
}
void FbxNode_AddInt32(FbxNode* node, int32_t value) {
    _Fbx_AddScalar(node, 'I', value);
}
void FbxNode_AddInt64(FbxNode* node, int64_t value) {
    _Fbx_AddScalar(node, 'L', value);
}
void FbxNode_AddFloat(FbxNode* node, float value) {
    _Fbx_AddScalar(node, 'F', value);
}
void FbxNode_AddDouble(FbxNode* node, double value) {
    _Fbx_AddScalar(node, 'D', value);
}

void FbxNode_AddString(FbxNode* node, const std::string& value) {
    FbxValue v{'S', {}};
    _Fbx_PutScalar(&v.bytes, static_cast<uint32_t>(value.size()));
    _Fbx_Put(&v.bytes, value.data(), value.size());
    node->values.push_back(std::move(v));
}

void FbxNode_AddRaw(FbxNode* node, const uint8_t* data, size_t size) {
    FbxValue v{'R', {}};
    _Fbx_PutScalar(&v.bytes, static_cast<uint32_t>(size));
    _Fbx_Put(&v.bytes, data, size);
    node->values.push_back(std::move(v));
}

void FbxNode_AddInt32Array(FbxNode* node, const std::vector<int32_t>& values) {
    _Fbx_AddArray(node, 'i', values);
}
void FbxNode_AddDoubleArray(FbxNode* node, const std::vector<double>& values) {
    _Fbx_AddArray(node, 'd', values);
}

std::string Fbx_ObjectName(const char* name, const char* objectClass) {
    std::string s(name);
    s.push_back('\0');
    s.push_back('\x01');
    s += objectClass;
    return s;
}

static FbxNode* _Fbx_AddP(FbxNode* props, const char* name, const char* type, const char* label,
                          const char* flags) {
    FbxNode* p = FbxNode_AddChild(props, "P");
    FbxNode_AddString(p, name);
    FbxNode_AddString(p, type);
    FbxNode_AddString(p, label);
    FbxNode_AddString(p, flags);
    return p;
}

void FbxNode_AddPropertyInt(FbxNode* props, const char* name, int32_t value) {
    FbxNode_AddInt32(_Fbx_AddP(props, name, "int", "Integer", ""), value);
}

void FbxNode_AddPropertyDouble(FbxNode* props, const char* name, double value) {
    FbxNode_AddDouble(_Fbx_AddP(props, name, "double", "Number", ""), value);
}

void FbxNode_AddPropertyString(FbxNode* props, const char* name, const char* value) {
    FbxNode_AddString(_Fbx_AddP(props, name, "KString", "", ""), value);
}

void FbxNode_AddPropertyVector(FbxNode* props, const char* name, const char* type,
                               const char* label, double x, double y, double z) {
    FbxNode* p = _Fbx_AddP(props, name, type, label, "A");
    FbxNode_AddDouble(p, x);
    FbxNode_AddDouble(p, y);
    FbxNode_AddDouble(p, z);
}

std::vector<uint8_t> FbxWriter_Write(const std::vector<FbxNode>& topLevel, uint32_t version) {
    std::vector<uint8_t> out;
    _Fbx_Put(&out, kMagic, sizeof kMagic);
    _Fbx_PutScalar(&out, version);
    for (const FbxNode& node : topLevel) _Fbx_WriteNode(&out, node);
    out.insert(out.end(), kEndMarkerSize, 0);
    // Footer: id, zeros up to a multiple of 16, four zeros, the version,
    // 120 zeros and a fixed closing block.
    _Fbx_Put(&out, kFooterId, sizeof kFooterId);
    out.insert(out.end(), (16 - out.size() % 16) % 16, 0);
    out.insert(out.end(), 4, 0);
    _Fbx_PutScalar(&out, version);
    out.insert(out.end(), 120, 0);
    _Fbx_Put(&out, kFooterMagic, sizeof kFooterMagic);
    return out;
}
