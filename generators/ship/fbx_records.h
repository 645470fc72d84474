// Reads the record tree of a binary FBX 7.x file back into memory: names,
// typed values (arrays inflated, numbers widened to double) and children.
// It checks every length and offset against the file and stops with a
// message at the first that does not fit. It knows nothing of what the
// records mean; the ship tests use it to look inside what shipgen wrote, to
// the byte. Header only, so tests can include it without linking the
// generator.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

struct FbxRecordValue {
    char type = 0;
    int64_t integer = 0;         // Y C I L
    double number = 0;           // F D (and the integer types, widened)
    std::string text;            // S R
    std::vector<double> numbers; // f d l i b
    uint32_t encoding = 0;       // arrays: 0 raw, 1 zlib
};

struct FbxRecord {
    std::string name;
    std::vector<FbxRecordValue> values;
    std::vector<FbxRecord> children;
    uint64_t offset = 0; // where the record starts in the file
};

// First child with the given name, or null.
inline const FbxRecord* FbxRecord_Find(const FbxRecord& parent, const char* name) {
    for (const FbxRecord& child : parent.children)
        if (child.name == name) return &child;
    return nullptr;
}

// Every child with the given name.
inline std::vector<const FbxRecord*> FbxRecord_FindAll(const FbxRecord& parent, const char* name) {
    std::vector<const FbxRecord*> found;
    for (const FbxRecord& child : parent.children)
        if (child.name == name) found.push_back(&child);
    return found;
}

struct FbxRecordFile {
    uint32_t version = 0;
    FbxRecord root;          // unnamed; the top-level records are its children
    uint64_t recordsEnd = 0; // offset just past the top-level end marker
    std::string error;       // empty when the parse succeeded
};

namespace fbx_records_detail {

struct Cursor {
    const std::vector<uint8_t>& data;
    uint64_t pos;
    std::string* error;

    bool Fail(const std::string& what) {
        if (error->empty()) *error = what + " at byte " + std::to_string(pos);
        return false;
    }
    bool Has(uint64_t n) { return pos <= data.size() && n <= data.size() - pos; }
    template <typename T> bool Read(T* value) {
        if (!Has(sizeof(T))) return Fail("file ends inside a value");
        std::memcpy(value, data.data() + pos, sizeof(T));
        pos += sizeof(T);
        return true;
    }
};

template <typename T> void Widen(const uint8_t* bytes, uint32_t count, std::vector<double>* out) {
    out->resize(count);
    for (uint32_t i = 0; i < count; i++) {
        T v;
        std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
        (*out)[i] = static_cast<double>(v);
    }
}

inline bool ReadArray(Cursor* c, char type, FbxRecordValue* value) {
    uint32_t count = 0, encoding = 0, stored = 0;
    if (!c->Read(&count) || !c->Read(&encoding) || !c->Read(&stored)) return false;
    size_t elementSize = (type == 'd' || type == 'l') ? 8 : (type == 'b' ? 1 : 4);
    if (!c->Has(stored)) return c->Fail("array runs past the end of the file");
    uint64_t rawSize = static_cast<uint64_t>(count) * elementSize;
    std::vector<uint8_t> raw;
    const uint8_t* src = c->data.data() + c->pos;
    if (encoding == 0) {
        if (stored != rawSize) return c->Fail("raw array size does not match its count");
        raw.assign(src, src + stored);
    } else if (encoding == 1) {
        // Inflated data can be at most 1032 times the deflated size.
        if (rawSize > static_cast<uint64_t>(stored) * 1032 + 64)
            return c->Fail("compressed array claims more data than it can hold");
        raw.resize(rawSize);
        uLongf size = static_cast<uLongf>(rawSize);
        if (uncompress(raw.data(), &size, src, stored) != Z_OK || size != rawSize)
            return c->Fail("compressed array does not inflate to its count");
    } else {
        return c->Fail("unknown array encoding");
    }
    c->pos += stored;
    value->encoding = encoding;
    switch (type) {
        case 'f': Widen<float>(raw.data(), count, &value->numbers); break;
        case 'd': Widen<double>(raw.data(), count, &value->numbers); break;
        case 'l': Widen<int64_t>(raw.data(), count, &value->numbers); break;
        case 'i': Widen<int32_t>(raw.data(), count, &value->numbers); break;
        case 'b': Widen<uint8_t>(raw.data(), count, &value->numbers); break;
    }
    return true;
}

template <typename T> bool ReadInteger(Cursor* c, FbxRecordValue* value) {
    T v = 0;
    if (!c->Read(&v)) return false;
    value->integer = v;
    value->number = static_cast<double>(v);
    return true;
}

inline bool ReadValue(Cursor* c, FbxRecordValue* value) {
    uint8_t type = 0;
    if (!c->Read(&type)) return false;
    value->type = static_cast<char>(type);
    switch (type) {
        case 'Y': return ReadInteger<int16_t>(c, value);
        case 'C': return ReadInteger<uint8_t>(c, value);
        case 'I': return ReadInteger<int32_t>(c, value);
        case 'L': return ReadInteger<int64_t>(c, value);
        case 'F': {
            float v = 0;
            if (!c->Read(&v)) return false;
            value->number = v;
            return true;
        }
        case 'D': return c->Read(&value->number);
        case 'S':
        case 'R': {
            uint32_t length = 0;
            if (!c->Read(&length)) return false;
            if (!c->Has(length)) return c->Fail("string runs past the end of the file");
            value->text.assign(reinterpret_cast<const char*>(c->data.data() + c->pos), length);
            c->pos += length;
            return true;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b': return ReadArray(c, static_cast<char>(type), value);
    }
    return c->Fail(std::string("unknown value type '") + static_cast<char>(type) + "'");
}

// Reads one record; *end is set when it was the zero header closing a list.
inline bool ReadRecord(Cursor* c, bool wide, uint64_t limit, FbxRecord* record, bool* end,
                       int depth) {
    if (depth > 64) return c->Fail("records nested too deeply");
    record->offset = c->pos;
    uint64_t endOffset = 0, count = 0, listSize = 0;
    uint8_t nameLength = 0;
    if (wide) {
        if (!c->Read(&endOffset) || !c->Read(&count) || !c->Read(&listSize)) return false;
    } else {
        uint32_t e = 0, n = 0, l = 0;
        if (!c->Read(&e) || !c->Read(&n) || !c->Read(&l)) return false;
        endOffset = e, count = n, listSize = l;
    }
    if (!c->Read(&nameLength)) return false;
    if (endOffset == 0) {
        *end = true;
        return true;
    }
    *end = false;
    if (endOffset > limit || endOffset < c->pos + nameLength + listSize)
        return c->Fail("record end offset out of bounds");
    record->name.assign(reinterpret_cast<const char*>(c->data.data() + c->pos), nameLength);
    c->pos += nameLength;
    uint64_t valuesEnd = c->pos + listSize;
    for (uint64_t i = 0; i < count; i++) {
        if (c->pos >= valuesEnd) return c->Fail("more values than the value list holds");
        record->values.emplace_back();
        if (!ReadValue(c, &record->values.back())) return false;
    }
    if (c->pos != valuesEnd) return c->Fail("value list size does not match its values");
    while (c->pos < endOffset) {
        FbxRecord child;
        bool childEnd = false;
        if (!ReadRecord(c, wide, endOffset, &child, &childEnd, depth + 1)) return false;
        if (childEnd) break;
        record->children.push_back(std::move(child));
    }
    if (c->pos != endOffset) return c->Fail("record does not end at its end offset");
    return true;
}

} // namespace fbx_records_detail

// Parses a whole file image; on failure file.error says what and where.
inline FbxRecordFile FbxRecords_Parse(const std::vector<uint8_t>& data) {
    FbxRecordFile file;
    static const char magic[23] = "Kaydara FBX Binary  \0\x1a";
    if (data.size() < 27 || std::memcmp(data.data(), magic, sizeof magic) != 0) {
        file.error = "not a binary FBX file";
        return file;
    }
    std::memcpy(&file.version, data.data() + 23, 4);
    fbx_records_detail::Cursor c{data, 27, &file.error};
    bool wide = file.version >= 7500;
    for (;;) {
        FbxRecord record;
        bool end = false;
        if (!fbx_records_detail::ReadRecord(&c, wide, data.size(), &record, &end, 0)) return file;
        if (end) break;
        file.root.children.push_back(std::move(record));
    }
    file.recordsEnd = c.pos;
    return file;
}
