// ruvo-fbxreader: binary and ASCII FBX into plain scene records.
//
// Reading happens in two steps. First the file becomes a generic tree of
// elements (a name, a list of typed values, child elements), from the binary
// record layout or from the text syntax. Then the scene is built from that
// tree: GlobalSettings give axes and unit, Objects give models, geometry,
// node attributes and materials keyed by id (7.x) or by name (6.x), and
// Connections hang them together. Everything the builder reads goes through
// checked helpers, so a missing or malformed element reads as a default.
#include "ruvo/ruvo-fbxreader.h"

#include "ruvo/ruvo-affine.h"

#include <zlib.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Right-handed with +X right, +Y up and +Z front. _FBXReader_ReadSettings also falls back to these
// axes when a file names an unusable set of axes.
const FBXCoordinateAxes FBXAxes_RightHandedYUp = {FBX_AXIS_POSITIVE_X, FBX_AXIS_POSITIVE_Y,
                                                  FBX_AXIS_POSITIVE_Z};

// Every block a scene points to; released together by FBXReader_Free.
struct FBXStorage {
    // Holds each block that Builder::Allocate hands out for the scene. The destructor frees them
    // all when FBXReader_Free deletes the storage, so the records need no freeing one by one.
    std::vector<void*> blocks;
    ~FBXStorage() {
        for (void* block : blocks) free(block);
    }
};

namespace {

// A value of an element. Binary files give each value a type code; text
// values are numbers (kept both as integer and as real), strings or arrays.
struct Value {
    // For every numeric type both `integer` and `real` are filled, so a reader can take whichever
    // form it needs. 'S' fills `text`. 'R' is read past but leaves `text` empty. After decoding,
    // an array of any stored width is held as doubles in `array`.
    char type; // binary code: Y C I F D L S R, or 'a' for any array, 'n' text number
    int64_t integer;
    double real;
    std::string text;
    std::vector<double> array;
};

// Binary and text parsing produce the same tree shape, so the scene builder reads both through the
// same helpers without knowing which syntax the file used.
struct Element {
    std::string name;
    std::vector<Value> values;
    std::vector<Element> children;
    uint64_t offset; // where it starts: byte offset (binary) or line (text)
};

// Deflate cannot expand its input by more than about 1032 to 1.
const uint64_t kMaxInflateRatio = 1032;

// The format attribute lets the compiler check each call's printf-style format against its
// arguments.
bool _FBXReader_Fail(FBXError* error, FBXErrorType type, uint64_t offset, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Always returns false, so a caller can fail with one `return _FBXReader_Fail(...)`. Because a
// report is written only while the type is still FBX_ERROR_NONE, later generic failures such as
// "out of memory" never hide the first cause.
bool _FBXReader_Fail(FBXError* error, FBXErrorType type, uint64_t offset, const char* format, ...) {
    if (error->type != FBX_ERROR_NONE) return false; // keep the first, most specific report
    error->type = type;
    error->offset = offset;
    va_list args;
    va_start(args, format);
    vsnprintf(error->description, sizeof error->description, format, args);
    va_end(args);
    return false;
}

// ---- Binary ----

const char kBinaryMagic[] = "Kaydara FBX Binary  ";
// Records start right after this header. The 4-byte little-endian version sits at bytes 23 to 26,
// so a shorter file cannot even carry a version.
const size_t kBinaryHeaderSize = 27;

// One reader is shared by the whole recursive descent. `arrayValues` accumulates over every array
// in the file, so many small arrays run into the same limit as one large one.
struct BinaryReader {
    const uint8_t* data;
    size_t size;
    bool wide;            // 64-bit record headers (7500 and later)
    uint64_t arrayValues; // array elements so far, against FBX_MAX_ARRAY_VALUES
    FBXError* error;
};

// Little-endian: the highest byte is shifted in first. For example, bytes 0x34 0x12 with `bytes` =
// 2 give 0x1234. `bytes` may be 1, 2, 4 or 8.
uint64_t _FBXReader_ReadLE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// An array value starts with three 4-byte fields: the element count, the encoding (0 raw, 1
// deflate) and the number of bytes stored. The stored bytes follow, and on success `pos` ends just
// past them.
bool _FBXReader_ReadBinaryArray(BinaryReader& r, char type, size_t& pos, size_t end, Value& out) {
    if (end - pos < 12)
        return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos,
                               "array header runs past its record");
    uint64_t length = _FBXReader_ReadLE(r.data + pos, 4);
    uint32_t encoding = (uint32_t)_FBXReader_ReadLE(r.data + pos + 4, 4);
    uint64_t stored = _FBXReader_ReadLE(r.data + pos + 8, 4);
    pos += 12;
    // Element width by type code: 'f' and 'i' take 4 bytes, 'b' takes 1, and 'd' and 'l' take 8.
    uint64_t width = (type == 'f' || type == 'i') ? 4 : type == 'b' ? 1 : 8;
    uint64_t bytes = length * width;
    // `end - pos` cannot wrap here, because the 12-byte header was already found to fit before
    // `end`.
    if (stored > end - pos)
        return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos,
                               "array of %llu bytes runs past its record",
                               (unsigned long long)stored);
    // Raw data must hold at least `length * width` bytes. Any extra stored bytes are skipped,
    // because `pos` moves by `stored`.
    if (encoding == 0 && bytes > stored)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos,
                               "array of %llu elements needs %llu bytes but holds %llu",
                               (unsigned long long)length, (unsigned long long)bytes,
                               (unsigned long long)stored);
    // Bounds the claimed size by what deflate could expand `stored` bytes into. For example, 100
    // stored bytes may claim at most 100 * 1032 + 64 = 103264 bytes, about 12908 doubles.
    if (encoding == 1 && bytes > stored * kMaxInflateRatio + 64)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos,
                               "compressed array of %llu bytes claims %llu elements",
                               (unsigned long long)stored, (unsigned long long)length);
    if (encoding > 1)
        return _FBXReader_Fail(r.error, FBX_ERROR_UNSUPPORTED, pos, "unknown array encoding %u",
                               encoding);
    // Checked before anything is unpacked: a few kilobytes of deflate can
    // claim a gigabyte.
    if (length > FBX_MAX_ARRAY_VALUES - r.arrayValues)
        return _FBXReader_Fail(r.error, FBX_ERROR_TOO_LARGE, pos,
                               "arrays hold more than %llu numbers in all",
                               (unsigned long long)FBX_MAX_ARRAY_VALUES);
    // Counted before any inflating. Because this check comes first, a huge claimed count fails
    // without memory being set aside for it.
    r.arrayValues += length;
    std::vector<uint8_t> inflated;
    const uint8_t* source = r.data + pos;
    if (encoding == 1) {
        inflated.resize(bytes + 1);
        z_stream zs = {};
        if (inflateInit(&zs) != Z_OK)
            return _FBXReader_Fail(r.error, FBX_ERROR_DECOMPRESS, pos,
                                   "zlib: cannot start inflating");
        zs.next_in = const_cast<Bytef*>(source);
        zs.avail_in = (uInt)stored;
        zs.next_out = inflated.data();
        zs.avail_out = (uInt)bytes;
        // A single Z_FINISH call with output capped at `bytes`. A stream that would produce more
        // stops with the buffer full and no Z_STREAM_END. A stream that ends early reports fewer
        // `produced` bytes. Both cases fail below.
        int result = inflate(&zs, Z_FINISH);
        uint64_t produced = zs.total_out;
        // The message is copied before inflateEnd ends the stream.
        std::string message = zs.msg ? zs.msg : "";
        inflateEnd(&zs);
        if (result != Z_STREAM_END || produced != bytes) {
            if (message.empty())
                message = result == Z_STREAM_END ? "stream shorter than its array"
                                                 : "stream longer than its array";
            return _FBXReader_Fail(r.error, FBX_ERROR_DECOMPRESS, pos,
                                   "zlib: %s (array of %llu elements)", message.c_str(),
                                   (unsigned long long)length);
        }
        source = inflated.data();
    }
    // From here on the value is an array whatever its type code, and the code letter itself is
    // dropped.
    out.type = 'a';
    out.array.resize(length);
    for (uint64_t i = 0; i < length; ++i) {
        const uint8_t* p = source + i * width;
        uint64_t bits = _FBXReader_ReadLE(p, (int)width);
        switch (type) {
            case 'f': {
                float f;
                uint32_t b32 = (uint32_t)bits;
                memcpy(&f, &b32, 4);
                out.array[i] = f;
                break;
            }
            // The 8 little-endian bytes are reinterpreted as an IEEE double, as the float case
            // does with 4.
            case 'd': memcpy(&out.array[i], &bits, 8); break;
            // Sign-extended from 32 bits, so 0xFFFFFFFF reads as -1.
            case 'i': out.array[i] = (int32_t)(uint32_t)bits; break;
            // Converted to double, so 64-bit integers above 2^53 lose their lowest bits.
            case 'l': out.array[i] = (double)(int64_t)bits; break;
            // 'b' (the only type left) becomes 0 or 1; any nonzero byte counts as true.
            default: out.array[i] = bits != 0; break;
        }
    }
    // Moves by the stored size, which for a compressed array differs from `bytes`.
    pos += stored;
    return true;
}

// Reads one type byte and then its payload, all within [pos, end). Scalars fill both `integer` and
// `real`; strings fill `text`; the lowercase codes hand off to the array reader.
bool _FBXReader_ReadBinaryValue(BinaryReader& r, size_t& pos, size_t end, Value& out) {
    if (pos >= end)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos, "value list runs past its length");
    char type = (char)r.data[pos++];
    out.type = type;
    size_t left = end - pos;
    // True when `n` more bytes fit before `end`; otherwise records a truncation at the payload
    // start and returns false.
    auto need = [&](size_t n) {
        if (left >= n) return true;
        return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos,
                               "value of type '%c' runs past its list", type);
    };
    switch (type) {
        case 'Y':
            if (!need(2)) return false;
            out.integer = (int16_t)_FBXReader_ReadLE(r.data + pos, 2);
            out.real = (double)out.integer;
            pos += 2;
            return true;
        case 'C':
            if (!need(1)) return false;
            // Any nonzero byte is stored as 1.
            out.integer = r.data[pos] != 0;
            out.real = (double)out.integer;
            pos += 1;
            return true;
        case 'I':
            if (!need(4)) return false;
            out.integer = (int32_t)_FBXReader_ReadLE(r.data + pos, 4);
            out.real = (double)out.integer;
            pos += 4;
            return true;
        case 'L':
            if (!need(8)) return false;
            out.integer = (int64_t)_FBXReader_ReadLE(r.data + pos, 8);
            out.real = (double)out.integer;
            pos += 8;
            return true;
        case 'F': {
            if (!need(4)) return false;
            uint32_t bits = (uint32_t)_FBXReader_ReadLE(r.data + pos, 4);
            float f;
            memcpy(&f, &bits, 4);
            out.real = f;
            // The integer form is the float truncated toward zero. A NaN, an infinity or a
            // magnitude of 9e18 or more (near the int64 limit) gives 0 instead of an undefined
            // conversion.
            out.integer = std::isfinite(f) && fabsf(f) < 9e18f ? (int64_t)f : 0;
            pos += 4;
            return true;
        }
        case 'D': {
            if (!need(8)) return false;
            uint64_t bits = _FBXReader_ReadLE(r.data + pos, 8);
            memcpy(&out.real, &bits, 8);
            out.integer = std::isfinite(out.real) && fabs(out.real) < 9e18 ? (int64_t)out.real : 0;
            pos += 8;
            return true;
        }
        case 'S':
        case 'R': {
            if (!need(4)) return false;
            uint64_t length = _FBXReader_ReadLE(r.data + pos, 4);
            pos += 4;
            // The 4-byte length must fit in what is left of the list. `end - pos` cannot wrap,
            // because need(4) has just passed.
            if (length > end - pos)
                return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos,
                                       "string of %llu bytes runs past its list",
                                       (unsigned long long)length);
            // Raw 'R' bytes are skipped without being kept; only 'S' strings are stored.
            if (type == 'S') out.text.assign((const char*)r.data + pos, length);
            pos += length;
            return true;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b': return _FBXReader_ReadBinaryArray(r, type, pos, end, out);
        default:
            // `pos - 1` points the report at the unknown type byte itself, not at the byte after
            // it.
            return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos - 1, "unknown value type 0x%02x",
                                   (unsigned)(uint8_t)type);
    }
}

// One record and its children, inside [pos, limit). A null record (all
// header fields zero) ends a child list and sets isNull.
bool _FBXReader_ReadBinaryRecord(BinaryReader& r, size_t& pos, size_t limit, int depth,
                                 Element& out, bool& isNull) {
    // Three length fields (end offset, value count, value bytes) of 4 or 8 bytes, plus one
    // name-length byte: 3 * 4 + 1 = 13, or 3 * 8 + 1 = 25.
    size_t headerSize = r.wide ? 25 : 13;
    int field = r.wide ? 8 : 4;
    if (limit - pos < headerSize)
        return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos, "record header runs past %s",
                               limit == r.size ? "the end of the file" : "its parent");
    const uint8_t* h = r.data + pos;
    // The end offset counts from the start of the file, not from the record. That is why it is
    // compared with `limit` and finally becomes `pos`.
    uint64_t endOffset = _FBXReader_ReadLE(h, field);
    uint64_t valueCount = _FBXReader_ReadLE(h + field, field);
    uint64_t valueBytes = _FBXReader_ReadLE(h + 2 * field, field);
    uint8_t nameLength = h[3 * field];
    // A header of all zeros marks the end of the enclosing child list, or at the top level the
    // start of the footer.
    isNull = endOffset == 0 && valueCount == 0 && valueBytes == 0 && nameLength == 0;
    if (isNull) {
        pos += headerSize;
        return true;
    }
    size_t nameAt = pos + headerSize;
    if (nameLength > limit - nameAt)
        return _FBXReader_Fail(r.error, FBX_ERROR_TRUNCATED, pos,
                               "record name runs past its parent");
    out.name.assign((const char*)r.data + nameAt, nameLength);
    out.offset = pos;
    size_t valuesAt = nameAt + nameLength;
    if (valueBytes > limit - valuesAt)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos,
                               "values of record '%s' run past its parent", out.name.c_str());
    size_t valuesEnd = valuesAt + (size_t)valueBytes;
    // The record must end no earlier than its values and no later than its parent. This also keeps
    // the child loop below inside bounds.
    if (endOffset < valuesEnd || endOffset > limit)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos,
                               "record '%s' claims to end at %llu, outside %zu to %zu",
                               out.name.c_str(), (unsigned long long)endOffset, valuesEnd, limit);
    // Each value takes at least its type byte, so more values than bytes cannot be right. This
    // also caps the `values.resize` below at `valueBytes`.
    if (valueCount > valueBytes)
        return _FBXReader_Fail(r.error, FBX_ERROR_CORRUPT, pos,
                               "record '%s' claims %llu values in %llu bytes", out.name.c_str(),
                               (unsigned long long)valueCount, (unsigned long long)valueBytes);
    // Checked before the values and children are read, so the recursion depth never passes
    // FBX_MAX_DEPTH.
    if (depth >= FBX_MAX_DEPTH)
        return _FBXReader_Fail(r.error, FBX_ERROR_TOO_DEEP, pos, "records nested deeper than %d",
                               FBX_MAX_DEPTH);
    size_t at = valuesAt;
    out.values.resize(valueCount);
    // Each value must lie entirely before `valuesEnd`. A value running past it fails the whole
    // record.
    for (Value& value : out.values)
        if (!_FBXReader_ReadBinaryValue(r, at, valuesEnd, value)) return false;
    // Any bytes left between the last value and `valuesEnd` are skipped.
    at = valuesEnd;
    while (at < endOffset) {
        Element child;
        bool childIsNull = false;
        if (!_FBXReader_ReadBinaryRecord(r, at, (size_t)endOffset, depth + 1, child, childIsNull))
            return false;
        // Bytes after a null child record and up to `endOffset` are not read; the next line jumps
        // over them.
        if (childIsNull) break;
        out.children.push_back(std::move(child));
    }
    // The record's declared end, not how far parsing got, decides where the next sibling starts.
    pos = (size_t)endOffset;
    return true;
}

bool _FBXReader_ParseBinary(const uint8_t* data, size_t size, uint32_t& version,
                            std::vector<Element>& top, FBXError* error) {
    if (size < kBinaryHeaderSize)
        return _FBXReader_Fail(error, FBX_ERROR_TRUNCATED, size, "binary header cut short");
    // Versions from 7500 on use the 25-byte record headers (the `wide` flag below).
    version = (uint32_t)_FBXReader_ReadLE(data + 23, 4);
    // Only versions 6000 through 7999 are read; anything else stops before any record is touched.
    if (version < 6000 || version >= 8000)
        return _FBXReader_Fail(error, FBX_ERROR_UNSUPPORTED, 23,
                               "binary FBX version %u not supported", version);
    BinaryReader r = {data, size, version >= 7500, 0, error};
    size_t pos = kBinaryHeaderSize;
    // Top-level records run to a null record; whatever follows it (the
    // footer) is not needed. Files cut right after a record are accepted,
    // files cut inside a record header are not.
    while (pos < size) {
        Element element;
        bool isNull = false;
        // Each top-level record may reach at most to the end of the file.
        if (!_FBXReader_ReadBinaryRecord(r, pos, size, 0, element, isNull)) return false;
        if (isNull) break;
        top.push_back(std::move(element));
    }
    return true;
}

// ---- Text ----

struct TextReader {
    // `line` starts at 1 and is counted as newlines are skipped. It goes into element offsets and
    // into every error raised while reading text.
    const char* p;
    const char* end;
    uint64_t line;
    FBXError* error;
    uint64_t numbers; // numbers so far, against FBX_MAX_ARRAY_VALUES
};

// A list of more numbers than this in one element (an array: FBX 6.1 writes
// them as plain values, 7.x inside "*N { a: ... }") is kept as one array
// value, 8 bytes a number instead of a whole Value each. Elements read by
// position (properties, connections, object headers) have far fewer.
const size_t kTextRun = 32;

// Skips spaces, tabs, carriage returns and ';' comments. Newlines are skipped, and counted, only
// when `newlines` is set. A comment stops at its '\n', which is then left for the newline rule.
void _FBXReader_SkipBlanks(TextReader& t, bool newlines) {
    while (t.p < t.end) {
        char c = *t.p;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++t.p;
        } else if (c == ';') { // comment to the end of the line
            while (t.p < t.end && *t.p != '\n') ++t.p;
        } else if (c == '\n' && newlines) {
            ++t.line;
            ++t.p;
        } else {
            return;
        }
    }
}

// Characters that end a bare token. ':' is not among them: element-name scanning checks for it on
// its own.
bool _FBXReader_IsDelimiter(char c) {
    return isspace((unsigned char)c) || c == ',' || c == '{' || c == '}' || c == ';' || c == '"';
}

bool _FBXReader_ParseTextElements(TextReader& t, int depth, std::vector<Element>& out, bool top);

// Folds the text form of an array ("*N { a: v, v, ... }") into one array value.
void _FBXReader_FoldTextArray(Element& e) {
    // Numbers from every child named "a" are gathered in order into one array value. The first
    // array is taken over by swapping, which avoids copying it.
    Value array = {};
    array.type = 'a';
    for (Element& child : e.children)
        if (child.name == "a")
            for (Value& v : child.values) {
                if (v.type == 'n') array.array.push_back(v.real);
                if (v.type != 'a') continue;
                if (array.array.empty())
                    array.array.swap(v.array);
                else
                    array.array.insert(array.array.end(), v.array.begin(), v.array.end());
            }
    // The child elements are dropped, and the element is left with its earlier values followed by
    // the single array.
    e.children.clear();
    e.values.push_back(std::move(array));
}

// Adds a number to the element; `run` counts the numbers at its end.
bool _FBXReader_AddTextNumber(TextReader& t, Element& e, Value& number, size_t& run) {
    // Counts every number in the text, single or folded, against the same limit the binary reader
    // applies to array elements.
    if (++t.numbers > FBX_MAX_ARRAY_VALUES)
        return _FBXReader_Fail(t.error, FBX_ERROR_TOO_LARGE, t.line,
                               "more than %llu numbers in all",
                               (unsigned long long)FBX_MAX_ARRAY_VALUES);
    // Once `run` has reached kTextRun, the element's last value is the folded array, so the number
    // goes straight into it.
    if (run >= kTextRun) {
        e.values.back().array.push_back(number.real);
        ++run;
        return true;
    }
    e.values.push_back(std::move(number));
    if (++run < kTextRun) return true;
    // The 32nd number in a row turns the last 32 single values into one array value. For example,
    // numbers 1 to 32 become an array of 32, and number 33 is appended to that array by the branch
    // above.
    Value array = {};
    array.type = 'a';
    array.array.reserve(4 * kTextRun);
    for (size_t i = e.values.size() - kTextRun; i < e.values.size(); ++i)
        array.array.push_back(e.values[i].real);
    e.values.resize(e.values.size() - kTextRun);
    e.values.push_back(std::move(array));
    return true;
}

// Reads the values after "Name:" up to the end of the element: commas, strings, numbers, bare
// words and an optional "{ ... }" child block. A "*N" marker makes the block fold into one array.
// It returns at '}', at the end of input, or at a newline that is not followed by more values.
bool _FBXReader_ParseTextValues(TextReader& t, int depth, Element& e) {
    bool isArray = false;
    size_t run = 0; // numbers at the end of e.values
    for (;;) {
        _FBXReader_SkipBlanks(t, false);
        if (t.p >= t.end) return true;
        char c = *t.p;
        // The '}' is left in place for the enclosing element list, which consumes it.
        if (c == '}') return true;
        if (c == '\n') {
            // Values may go on on the next lines ("Key:" or "a:" alone on a
            // line); element names never start with a number or a quote.
            TextReader ahead = t;
            _FBXReader_SkipBlanks(ahead, true);
            char next = ahead.p < ahead.end ? *ahead.p : 0;
            if (!(isdigit((unsigned char)next) || next == '-' || next == '+' || next == '.' ||
                  next == ',' || next == '"'))
                return true;
            // The lookahead's line count is taken over with its position, so later errors name the
            // right line.
            t = ahead;
            continue;
        }
        if (c == ',') {
            ++t.p;
            // After a comma, values may continue on later lines, even lines that begin like
            // element names.
            _FBXReader_SkipBlanks(t, true); // a value list may go on on the next line
            continue;
        }
        if (c == '{') {
            ++t.p;
            // Checked before the recursion, so text nesting stops at the same FBX_MAX_DEPTH as
            // binary nesting.
            if (depth + 1 >= FBX_MAX_DEPTH)
                return _FBXReader_Fail(t.error, FBX_ERROR_TOO_DEEP, t.line,
                                       "blocks nested deeper than %d", FBX_MAX_DEPTH);
            if (!_FBXReader_ParseTextElements(t, depth + 1, e.children, false)) return false;
            // Only a block that followed "*N" is folded. Other blocks keep their child elements.
            if (isArray) _FBXReader_FoldTextArray(e);
            return true;
        }
        Value value = {};
        if (c == '"') {
            const char* start = ++t.p;
            uint64_t line = t.line;
            while (t.p < t.end && *t.p != '"') t.line += *t.p++ == '\n';
            // The report names the line the string opened on, since `t.line` has by now counted
            // the rest of the file.
            if (t.p >= t.end)
                return _FBXReader_Fail(t.error, FBX_ERROR_TRUNCATED, line,
                                       "string opened on line %llu is never closed",
                                       (unsigned long long)line);
            value.type = 'S';
            value.text.assign(start, t.p - start);
            ++t.p;
        } else if (c == '*') {
            ++t.p;
            while (t.p < t.end && isdigit((unsigned char)*t.p)) ++t.p;
            // The count after '*' is skipped and not used. The numbers found inside the block
            // decide the array's length.
            isArray = true;
            continue;
        } else {
            const char* start = t.p;
            while (t.p < t.end && !_FBXReader_IsDelimiter(*t.p)) ++t.p;
            std::string token(start, t.p - start);
            // A delimiter that none of the cases above handle, such as a vertical tab, leaves an
            // empty token. That is reported, which also stops the loop from spinning on it.
            if (token.empty())
                return _FBXReader_Fail(t.error, FBX_ERROR_CORRUPT, t.line,
                                       "unexpected character '%c'", c);
            // A token is a number when it starts with a digit, a sign or a point. Anything else
            // becomes a bare-word string.
            if (isdigit((unsigned char)c) || c == '-' || c == '+' || c == '.') {
                char* stop = nullptr;
                value.type = 'n';
                value.real = strtod(token.c_str(), &stop);
                // Fails only when strtod reads nothing. Trailing characters after a valid prefix
                // are accepted.
                if (stop == token.c_str())
                    return _FBXReader_Fail(t.error, FBX_ERROR_CORRUPT, t.line, "bad number '%.40s'",
                                           token.c_str());
                // Plain digit strings get their integer through strtoll, so large ids keep every
                // digit. Tokens with a point, an exponent or '#' take the truncated real instead,
                // under the same 9e18 guard as binary floats.
                if (token.find_first_of(".eE#") == std::string::npos)
                    value.integer = strtoll(token.c_str(), nullptr, 10);
                else
                    value.integer = std::isfinite(value.real) && fabs(value.real) < 9e18
                                        ? (int64_t)value.real
                                        : 0;
            } else {
                value.type = 'S'; // a bare word such as Y, T or W
                value.text = token;
            }
        }
        if (value.type == 'n') {
            if (!_FBXReader_AddTextNumber(t, e, value, run)) return false;
            continue;
        }
        // A non-number breaks the run of numbers, so a later number starts a fresh count of single
        // values.
        run = 0;
        e.values.push_back(std::move(value));
    }
}

// Reads "Name:" elements until a '}' (which it consumes) or, at the top level only, until the end
// of input. A stray '}' at the top and a block left open at the end of input are both errors.
bool _FBXReader_ParseTextElements(TextReader& t, int depth, std::vector<Element>& out, bool top) {
    for (;;) {
        _FBXReader_SkipBlanks(t, true);
        if (t.p >= t.end) {
            if (top) return true;
            return _FBXReader_Fail(t.error, FBX_ERROR_TRUNCATED, t.line,
                                   "file ends inside a block");
        }
        if (*t.p == '}') {
            if (top)
                return _FBXReader_Fail(t.error, FBX_ERROR_CORRUPT, t.line, "'}' without a block");
            ++t.p;
            return true;
        }
        const char* start = t.p;
        while (t.p < t.end && *t.p != ':' && !_FBXReader_IsDelimiter(*t.p)) ++t.p;
        // Fails when the input ends, when a delimiter comes before ':', or when the name is empty.
        if (t.p >= t.end || *t.p != ':' || t.p == start)
            return _FBXReader_Fail(t.error, FBX_ERROR_CORRUPT, t.line,
                                   "expected 'Name:' at '%.20s'",
                                   std::string(start, std::min<size_t>(t.end - start, 20)).c_str());
        Element e;
        e.name.assign(start, t.p - start);
        // Text elements store their line here; binary elements store a byte offset.
        e.offset = t.line;
        ++t.p;
        if (!_FBXReader_ParseTextValues(t, depth, e)) return false;
        out.push_back(std::move(e));
    }
}

// ---- Reading the element tree ----

const Element* _FBXReader_Child(const Element* e, const char* name) {
    // Returns the first child of that name. Null input gives null, so lookups can be chained
    // without checks.
    if (!e) return nullptr;
    for (const Element& child : e->children)
        if (child.name == name) return &child;
    return nullptr;
}

// The first top-level element of that name, or null.
const Element* _FBXReader_Top(const std::vector<Element>& top, const char* name) {
    for (const Element& e : top)
        if (e.name == name) return &e;
    return nullptr;
}

// Text numbers ('n') and the binary scalar codes count as numbers. Arrays ('a') and strings do
// not.
bool _FBXReader_IsNumber(const Value& v) {
    return v.type == 'n' || strchr("YCILFD", v.type) != nullptr;
}

// Gives the fallback for a missing element, an index past its values or a value that is not a
// number. The builder relies on this so that malformed input reads as defaults.
double _FBXReader_Number(const Element* e, size_t index, double fallback) {
    if (!e || index >= e->values.size() || !_FBXReader_IsNumber(e->values[index])) return fallback;
    return e->values[index].real;
}

// Same rules as _FBXReader_Number, but returns the integer form.
int64_t _FBXReader_Integer(const Element* e, size_t index, int64_t fallback) {
    if (!e || index >= e->values.size() || !_FBXReader_IsNumber(e->values[index])) return fallback;
    return e->values[index].integer;
}

// Returns `text` without checking the type, so a numeric value reads as an empty string.
std::string _FBXReader_Text(const Element* e, size_t index) {
    if (!e || index >= e->values.size()) return std::string();
    return e->values[index].text;
}

// All numbers of an element: its arrays and its single numbers, in order.
std::vector<double> _FBXReader_Numbers(const Element* e) {
    std::vector<double> out;
    if (!e) return out;
    for (const Value& v : e->values) {
        if (v.type == 'a')
            out.insert(out.end(), v.array.begin(), v.array.end());
        else if (_FBXReader_IsNumber(v))
            out.push_back(v.real);
    }
    return out;
}

// A property entry (7.x "P" in Properties70, 6.x "Property" in
// Properties60); `first` is where its values start.
const Element* _FBXReader_Property(const Element* object, const char* name, size_t& first) {
    // Properties70 entries carry their values from index 4 on, Properties60 entries from index 3.
    // The name is always at index 0.
    const Element* block = _FBXReader_Child(object, "Properties70");
    first = 4;
    const char* entry = "P";
    if (!block) {
        block = _FBXReader_Child(object, "Properties60");
        first = 3;
        entry = "Property";
    }
    if (!block) return nullptr;
    // The first entry with a matching name wins; later duplicates are ignored.
    for (const Element& p : block->children)
        if (p.name == entry && !p.values.empty() && p.values[0].text == name) return &p;
    return nullptr;
}

double _FBXReader_PropertyNumber(const Element* object, const char* name, double fallback) {
    size_t first = 0;
    const Element* p = _FBXReader_Property(object, name, first);
    return _FBXReader_Number(p, first, fallback);
}

// A property read as an integer. A value with no integer form (NaN, an
// infinity, a number past 64 bits) reads as if the property were absent,
// like a value that is no number at all.
int64_t _FBXReader_PropertyInteger(const Element* object, const char* name, int64_t fallback) {
    // For example, a property holding 1e30 reads as `fallback`, exactly as a missing property
    // would.
    double v = _FBXReader_PropertyNumber(object, name, (double)fallback);
    return std::isfinite(v) && fabs(v) < 9e18 ? (int64_t)v : fallback;
}

Vec3d _FBXReader_PropertyVec3(const Element* object, const char* name, Vec3d fallback) {
    size_t first = 0;
    const Element* p = _FBXReader_Property(object, name, first);
    return Vec3d{_FBXReader_Number(p, first, fallback.x),
                 _FBXReader_Number(p, first + 1, fallback.y),
                 _FBXReader_Number(p, first + 2, fallback.z)};
}

// "Name\0\1Class" (binary) and "Class::Name" (text) give the name and class.
void _FBXReader_SplitName(const std::string& raw, std::string& name, std::string& cls) {
    // The binary form stores name first and class second, separated by bytes 0 and 1.
    size_t at = raw.find(std::string("\0\1", 2));
    if (at != std::string::npos) {
        name = raw.substr(0, at);
        cls = raw.substr(at + 2);
        return;
    }
    // The text form puts the class first.
    at = raw.find("::");
    if (at != std::string::npos) {
        cls = raw.substr(0, at);
        name = raw.substr(at + 2);
        return;
    }
    // With no separator the whole string is the name and the class is empty.
    name = raw;
    cls.clear();
}

// Builds a key that object declarations and connections agree on. For example, a numeric id 12345
// gives "12345", and both "Model::Cube" and the binary "Cube" 0 1 "Model" give "Model::Cube".
std::string _FBXReader_Key(const Value& v) {
    if (_FBXReader_IsNumber(v)) return std::to_string(v.integer);
    std::string name, cls;
    _FBXReader_SplitName(v.text, name, cls);
    return cls + "::" + name;
}

// ---- 3 x 3 rotations ----

Mat3d _FBXReader_Axis(int axis, double degrees) {
    // Most angles in a file are zero; they need no cosine.
    double c = degrees == 0 ? 1 : cos(degrees * M_PI / 180.0);
    double s = degrees == 0 ? 0 : sin(degrees * M_PI / 180.0);
    Mat3d r = {};
    // `i` and `j` are the other two axes in cyclic order, which gives the usual right-handed
    // rotation for each axis. For the y axis (1): i = 2 and j = 0, so r[0][2] = sin and r[2][0] =
    // -sin.
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[axis][axis] = 1;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
}

// Rotation of FBX Euler angles in the given order (0 XYZ ... 5 ZYX); the
// first named axis turns first.
Mat3d _FBXReader_Euler(Vec3d degrees, int order) {
    // Indices 0 to 5 stand for XYZ, XZY, YZX, YXZ, ZXY and ZYX.
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},
                                      {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // Orders outside 0 to 5 turn as XYZ.
    const int* o = kOrders[order >= 0 && order < 6 ? order : 0];
    double angle[3] = {degrees.x, degrees.y, degrees.z};
    Mat3d r = _FBXReader_Axis(o[0], angle[o[0]]);
    // Each later axis multiplies on the left, so r = third * second * first, and the first axis
    // acts first on a column vector.
    r = Affine_Multiply(_FBXReader_Axis(o[1], angle[o[1]]), r);
    return Affine_Multiply(_FBXReader_Axis(o[2], angle[o[2]]), r);
}

Vec3d _FBXReader_AxisVector(FBXAxis axis) {
    // Codes 1 to 6 are +X, -X, +Y, -Y, +Z, -Z. For example, 4 gives index (4 - 1) / 2 = 1 (y) and
    // sign -1. The caller must pass a valid code.
    int index = (axis - 1) / 2;
    double sign = (axis - 1) % 2 ? -1.0 : 1.0;
    Vec3d v = {0, 0, 0};
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = sign;
    return v;
}

// Columns right, up, front.
Mat3d _FBXReader_AxesMatrix(const FBXCoordinateAxes& axes) {
    // Each column is the target-space unit vector of one named direction. A valid set gives a
    // signed permutation matrix.
    Vec3d c[3] = {_FBXReader_AxisVector(axes.right), _FBXReader_AxisVector(axes.up),
                  _FBXReader_AxisVector(axes.front)};
    Mat3d r;
    for (int i = 0; i < 3; ++i) {
        r.m[0][i] = c[i].x;
        r.m[1][i] = c[i].y;
        r.m[2][i] = c[i].z;
    }
    return r;
}

bool _FBXReader_AxesValid(const FBXCoordinateAxes& a) {
    // Each code must be 1 to 6, and the three must use three different axes. For example, +Y up
    // with -Y front is rejected.
    if (!a.right || !a.up || !a.front || a.right > 6 || a.up > 6 || a.front > 6) return false;
    int r = (a.right - 1) / 2, u = (a.up - 1) / 2, f = (a.front - 1) / 2;
    return r != u && u != f && r != f;
}

// Translation, rotation, scale: T R S.
Affine3d _FBXReader_TRS(Vec3d t, const Mat3d& r, Vec3d s) {
    // The linear part R * diag(s) scales first and rotates second; `t` is added last.
    return Affine3d{Affine_Multiply(r, Affine_Diagonal(s)), t};
}

// m = q u with q a rotation and u upper triangular: the columns of m made
// orthonormal in order. A mirror stays in u (its last diagonal entry turns
// negative); a column of length zero takes a free direction.
void _FBXReader_SplitRotation(const Mat3d& m, Mat3d& q, Mat3d& u) {
    // Only two lengths are asked for: u carries the lengths and shears, and is recomputed from q
    // below.
    Vec3d e[3];
    double lengths[2];
    Affine_Orthonormalize(m, e, lengths);
    for (int i = 0; i < 3; ++i) {
        q.m[0][i] = e[i].x;
        q.m[1][i] = e[i].y;
        q.m[2][i] = e[i].z;
    }
    // Since q is orthonormal, qᵀ q = I, so q u gives m back exactly up to rounding.
    u = Affine_Multiply(Affine_Transpose(q), m);
}

// Picks the branch whose divisor `s` is largest, to avoid dividing by a small number. For the
// identity, trace = 3 and s = 4, giving w = 1 and x = y = z = 0. The input must be a rotation:
// mirrors are kept out of it by the callers.
FBXQuat _FBXReader_Quaternion(const Mat3d& r) {
    const double(*m)[3] = r.m;
    double trace = m[0][0] + m[1][1] + m[2][2], x, y, z, w;
    if (trace > 0) {
        double s = 2 * sqrt(1 + trace);
        w = s / 4;
        x = (m[2][1] - m[1][2]) / s;
        y = (m[0][2] - m[2][0]) / s;
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = 2 * sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s;
        x = s / 4;
        y = (m[0][1] + m[1][0]) / s;
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = 2 * sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s;
        x = (m[0][1] + m[1][0]) / s;
        y = s / 4;
        z = (m[1][2] + m[2][1]) / s;
    } else {
        double s = 2 * sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s;
        x = (m[0][2] + m[2][0]) / s;
        y = (m[1][2] + m[2][1]) / s;
        z = s / 4;
    }
    return FBXQuat{(float)x, (float)y, (float)z, (float)w};
}

FBXVec3 _FBXReader_Float(Vec3d v) {
    return FBXVec3{(float)v.x, (float)v.y, (float)v.z};
}

FBXTransform _FBXReader_Transform(Vec3d t, const Mat3d& r, Vec3d s) {
    return FBXTransform{_FBXReader_Float(t), _FBXReader_Quaternion(r), _FBXReader_Float(s)};
}

// Copies the three linear columns and the translation, in single precision.
FBXMatrix _FBXReader_Matrix(const Affine3d& a) {
    FBXMatrix out;
    for (int j = 0; j < 3; ++j)
        out.cols[j] = FBXVec3{(float)a.m.m[0][j], (float)a.m.m[1][j], (float)a.m.m[2][j]};
    out.cols[3] = _FBXReader_Float(a.t);
    return out;
}

// ---- Building the scene ----

struct Object {
    // `key` is the decimal id (7.x) or "Class::Name" (6.x). `element` points into the parsed tree,
    // which must outlive the build. Each built record pointer is set only for the matching object
    // type. `children` and `materials` collect connection targets until they are copied into the
    // node's lists.
    std::string key;
    std::string type;    // element name: Model, Geometry, NodeAttribute, Material, ...
    std::string subtype; // Mesh, Light, Camera, LimbNode, Null, ...
    std::string name;
    const Element* element;
    FBXNode* node;
    FBXMesh* mesh;
    FBXLight* light;
    FBXCamera* camera;
    FBXBone* bone;
    FBXMaterial* material;
    std::vector<FBXNode*> children;
    std::vector<FBXMaterial*> materials;
};

// The properties a model's transform is made of, found in one pass over its
// property block: a model lists a few dozen properties and its template
// (the defaults) well over a hundred, too many to search once per value.
enum TransformProperty {
    // The order of these values must match kTransformPropertyNames, because each value indexes
    // that array.
    kLclTranslation,
    kLclRotation,
    kLclScaling,
    kRotationOffset,
    kRotationPivot,
    kScalingOffset,
    kScalingPivot,
    kPreRotation,
    kPostRotation,
    kRotationOrder,
    kInheritType,
    kGeometricTranslation,
    kGeometricRotation,
    kGeometricScaling,
    kTransformPropertyCount
};

// Matched by exact length and bytes against each property's name in
// _FBXReader_FindTransformProperties.
const char* const kTransformPropertyNames[kTransformPropertyCount] = {
    "Lcl Translation",   "Lcl Rotation",    "Lcl Scaling",  "RotationOffset",
    "RotationPivot",     "ScalingOffset",   "ScalingPivot", "PreRotation",
    "PostRotation",      "RotationOrder",   "InheritType",  "GeometricTranslation",
    "GeometricRotation", "GeometricScaling"};

struct TransformProperties {
    // One entry per TransformProperty. A null entry lets ModelValues fall back to the template,
    // and then to a fixed default.
    const Element* entry[kTransformPropertyCount]; // null where the block has none
    size_t first;                                  // where an entry's values start
};

// Fills `out` from a model's (or template's) Properties70 or Properties60;
// the first entry of a name counts, as in _FBXReader_Property.
void _FBXReader_FindTransformProperties(const Element* object, TransformProperties& out) {
    // The block starts cleared, so an object with no property block gives all-null entries.
    out = TransformProperties{};
    const Element* block = _FBXReader_Child(object, "Properties70");
    out.first = 4;
    const char* entry = "P";
    if (!block) {
        block = _FBXReader_Child(object, "Properties60");
        out.first = 3;
        entry = "Property";
    }
    if (!block) return;
    // The name lengths are computed on the first call only. A nonzero `lengths[0]` marks them as
    // ready, since no name is empty.
    static size_t lengths[kTransformPropertyCount];
    if (!lengths[0])
        for (int k = 0; k < kTransformPropertyCount; ++k)
            lengths[k] = strlen(kTransformPropertyNames[k]);
    for (const Element& p : block->children) {
        if (p.name != entry || p.values.empty()) continue;
        const std::string& name = p.values[0].text;
        for (int k = 0; k < kTransformPropertyCount; ++k)
            if (name.size() == lengths[k] && !out.entry[k] &&
                memcmp(name.data(), kTransformPropertyNames[k], lengths[k]) == 0) {
                out.entry[k] = &p;
                break;
            }
    }
}

// A node's transform as read, in double precision, for placing the nodes.
struct NodeFrame {
    // `translation` already includes the pivots and offsets, and `rotation` is pre * Lcl * post⁻¹.
    // Together with `scale` they give the whole local matrix as T R S. `euler` and `order` keep
    // the raw angles for the public record. `geometry` is applied to the mesh only.
    Vec3d translation; // of the whole local matrix
    Mat3d rotation;    // pre-rotation, rotation, post-rotation
    Vec3d scale;
    Vec3d euler; // Lcl Rotation
    int order;   // FBXRotationOrder
    int inherit; // FBXInheritType
    Affine3d geometry;
    FBXTransform geometryParts;
};

struct Builder {
    FBXScene* scene;
    FBXError* error;
    // Element ids are given out in build order. The root is built first, so it gets id 0.
    uint32_t nextId;
    TransformProperties modelDefaults; // from the file's model template
    // Counted before a mesh's corners are copied out, so an oversized file fails before its arrays
    // are duplicated.
    uint64_t corners;                  // polygon corners so far, against FBX_MAX_CORNERS
    std::vector<FBXNode*> nodes;
    // `frames[i]` belongs to `nodes[i]`. _FBXReader_PlaceNodes relies on this to find each node's
    // frame through an index map.
    std::vector<NodeFrame> frames; // one per node, in the same order
    std::vector<FBXMesh*> meshes;
    std::vector<FBXLight*> lights;
    std::vector<FBXCamera*> cameras;
    std::vector<FBXBone*> bones;
    std::vector<FBXMaterial*> materials;

    size_t allocations;    // blocks so far, the scene record included
    size_t maxAllocations; // FBXLoadOptions::max_allocations; 0: no limit

    // Null when memory runs out, with the error set: the load then fails.
    void* Allocate(size_t bytes) {
        // `allocations` starts at 1 for the scene record itself. For example, with a limit of 10,
        // nine blocks can be handed out.
        bool allowed = maxAllocations == 0 || allocations < maxAllocations;
        // The memory is zero-filled, so unset fields of new records read as zero or null. A
        // request for 0 bytes still gets a block of its own.
        void* block = allowed ? calloc(1, bytes ? bytes : 1) : nullptr;
        if (!block) {
            _FBXReader_Fail(error, FBX_ERROR_OUT_OF_MEMORY, 0, "out of memory");
            return nullptr;
        }
        ++allocations;
        // Every block is recorded at once, so a load that fails halfway frees everything through
        // FBXReader_Free.
        scene->storage->blocks.push_back(block);
        return block;
    }
    template <typename T> T* New() {
        T* t = (T*)Allocate(sizeof(T));
        return t;
    }
    const char* String(const std::string& text) {
        char* copy = (char*)Allocate(text.size() + 1);
        if (copy) memcpy(copy, text.data(), text.size());
        // On failure the error is already set, and the "" only keeps callers from seeing null. The
        // error check at the end of _FBXReader_BuildScene then fails the load.
        return copy ? copy : "";
    }
    template <typename T> FBXList<T> List(const std::vector<T>& items) {
        FBXList<T> list = {nullptr, 0};
        if (items.empty()) return list;
        list.data = (T*)Allocate(sizeof(T) * items.size());
        if (!list.data) return list;
        // A plain byte copy, which works because the items are plain records and pointers.
        memcpy((void*)list.data, items.data(), sizeof(T) * items.size());
        list.count = items.size();
        return list;
    }
};

// Per-corner indices of a layer element, resolved from its mapping and
// reference modes. False when the layer is absent, empty or unreadable.
bool _FBXReader_ResolveLayer(const Element* geometry, const char* layerName, const char* dataName,
                             const char* indexName, const char* indexName2, size_t components,
                             const std::vector<uint32_t>& vertexIndex,
                             const std::vector<uint32_t>& faceOfCorner, std::vector<double>& values,
                             std::vector<uint32_t>& indices) {
    // Layers are tried in file order, and the first one with data and a known mapping is used.
    // `indices` gets one entry per polygon corner, naming a tuple in `values`. `values` is cut to
    // whole tuples of `components` numbers.
    if (!geometry) return false;
    for (const Element& layer : geometry->children) {
        if (layer.name != layerName) continue;
        values = _FBXReader_Numbers(_FBXReader_Child(&layer, dataName));
        size_t count = values.size() / components;
        // The count is in whole tuples, so for example 5 numbers with 3 components make 1 normal.
        if (count == 0) continue; // a layer without data: try the next one
        std::string mapping =
            _FBXReader_Text(_FBXReader_Child(&layer, "MappingInformationType"), 0);
        std::string reference =
            _FBXReader_Text(_FBXReader_Child(&layer, "ReferenceInformationType"), 0);
        bool indexed = reference == "IndexToDirect" || reference == "Index";
        std::vector<double> index;
        if (indexed) {
            const Element* list = _FBXReader_Child(&layer, indexName);
            // The second name is an alternative spelling of the index list, looked up only when
            // the first is absent.
            if (!list) list = _FBXReader_Child(&layer, indexName2);
            index = _FBXReader_Numbers(list);
        }
        enum { PerCorner, PerVertex, PerFace, Same } mode;
        if (mapping == "ByPolygonVertex")
            mode = PerCorner;
        else if (mapping == "ByVertex" || mapping == "ByVertice" || mapping == "ByControlPoint")
            mode = PerVertex;
        else if (mapping == "ByPolygon")
            mode = PerFace;
        else if (mapping == "AllSame")
            mode = Same;
        else
            continue; // by edge and unknown mappings carry nothing per corner
        indices.resize(vertexIndex.size());
        for (size_t c = 0; c < vertexIndex.size(); ++c) {
            // For example, ByControlPoint with direct reference gives corner c the tuple
            // vertexIndex[c]. ByPolygonVertex with IndexToDirect gives it index[c]. AllSame gives
            // every corner tuple 0.
            size_t at = mode == PerCorner   ? c
                        : mode == PerVertex ? vertexIndex[c]
                        : mode == PerFace   ? faceOfCorner[c]
                                            : 0;
            double raw = (double)at;
            if (indexed) raw = at < index.size() ? index[at] : -1.0;
            // Out-of-range references are clamped to the last value.
            uint32_t i = raw >= 0 && raw < (double)count ? (uint32_t)raw : (uint32_t)(count - 1);
            // Negative values, including the -1 for a missing index, also land on the last tuple,
            // so every stored index is below `count`.
            indices[c] = i;
        }
        // Drops a trailing partial tuple. For example, 7 numbers with 3 components keep the first
        // 6.
        values.resize(count * components);
        return true;
    }
    return false;
}

// Every element's numbers in order, without copying them out.
size_t _FBXReader_CountNumbers(const Element* e) {
    // Sized without copying, so corner limits can be checked before the numbers themselves are
    // copied out.
    size_t count = 0;
    if (e)
        for (const Value& v : e->values) count += v.type == 'a' ? v.array.size() : 1;
    return count;
}

// Per face, its material number from the first material layer with data:
// one for all faces, one per face, or (rarely) per corner, where a face takes
// its first corner's. Empty without such a layer.
std::vector<uint32_t> _FBXReader_FaceMaterials(const Element* geometry,
                                               const std::vector<FBXFace>& faces) {
    std::vector<uint32_t> out;
    if (!geometry) return out;
    for (const Element& layer : geometry->children) {
        if (layer.name != "LayerElementMaterial") continue;
        std::vector<double> values = _FBXReader_Numbers(_FBXReader_Child(&layer, "Materials"));
        if (values.empty()) continue;
        std::string mapping =
            _FBXReader_Text(_FBXReader_Child(&layer, "MappingInformationType"), 0);
        enum { PerFace, PerCorner, Same } mode;
        if (mapping == "ByPolygon")
            mode = PerFace;
        else if (mapping == "ByPolygonVertex")
            mode = PerCorner;
        else if (mapping == "AllSame")
            mode = Same;
        else
            continue;
        out.resize(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            // A per-corner layer is read at the face's first corner. AllSame reads entry 0 for
            // every face.
            size_t at = mode == PerFace ? f : mode == PerCorner ? faces[f].index_begin : 0;
            // A list shorter than its faces repeats its last entry, as for
            // the other layers.
            double raw = values[at < values.size() ? at : values.size() - 1];
            // Negative, out-of-range and non-integer-sized values map to FBX_NO_MATERIAL. A
            // fractional value such as 1.7 truncates to 1.
            out[f] = raw >= 0 && raw < (double)FBX_NO_MATERIAL ? (uint32_t)raw : FBX_NO_MATERIAL;
        }
        return out;
    }
    return out;
}

// Builds one mesh from a geometry element, in steps: check the corner budget, split
// PolygonVertexIndex into faces, copy the control points, then resolve the normal, UV and material
// layers into per-corner or per-face indices. Returns null with the error set when the budget or
// memory runs out.
FBXMesh* _FBXReader_BuildMesh(Builder& b, const Element* geometry, const std::string& name) {
    const Element* polygonList = _FBXReader_Child(geometry, "PolygonVertexIndex");
    size_t cornerCount = _FBXReader_CountNumbers(polygonList);
    // Written as a subtraction from the limit, so the running total cannot overflow.
    if (cornerCount > FBX_MAX_CORNERS - b.corners) {
        _FBXReader_Fail(b.error, FBX_ERROR_TOO_LARGE, geometry->offset,
                        "meshes have more than %llu polygon corners in all",
                        (unsigned long long)FBX_MAX_CORNERS);
        return nullptr;
    }
    b.corners += cornerCount;
    FBXMesh* mesh = b.New<FBXMesh>();
    if (!mesh) return nullptr;
    mesh->name = b.String(name);
    mesh->element_id = b.nextId++;
    std::vector<double> vertices = _FBXReader_Numbers(_FBXReader_Child(geometry, "Vertices"));
    std::vector<double> polygons = _FBXReader_Numbers(polygonList);
    size_t controlPoints = vertices.size() / 3;
    std::vector<uint32_t> vertexIndex(polygons.size()), faceOfCorner(polygons.size());
    std::vector<FBXFace> faces;
    if (controlPoints == 0 && !polygons.empty()) {
        vertices.assign(3, 0.0); // corners without any control point all sit at the origin
        controlPoints = 1;
    }
    size_t begin = 0;
    uint64_t triangles = 0;
    for (size_t k = 0; k < polygons.size(); ++k) {
        double v = polygons[k];
        bool last = v < 0 || k + 1 == polygons.size(); // a missing final marker closes the face
        // A negative index ends its face and encodes the corner as -v - 1. For example, 0, 1, -3
        // is one triangle over control points 0, 1, 2.
        if (v < 0) v = -v - 1;
        // Indices past the control points are clamped to the last one, so every stored index is
        // valid.
        vertexIndex[k] = v < (double)controlPoints ? (uint32_t)v : (uint32_t)(controlPoints - 1);
        faceOfCorner[k] = (uint32_t)faces.size();
        if (last) {
            uint32_t n = (uint32_t)(k + 1 - begin);
            faces.push_back(FBXFace{(uint32_t)begin, n});
            // A face of n corners counts n - 2 triangles. Faces of one or two corners count none,
            // but they stay in the face list.
            if (n >= 3) triangles += n - 2;
            begin = k + 1;
        }
    }
    mesh->num_vertices = vertices.size() / 3;
    mesh->num_indices = polygons.size();
    mesh->num_triangles = (size_t)triangles;
    mesh->faces = b.List(faces);

    std::vector<FBXVec3> positions(controlPoints);
    for (size_t i = 0; i < controlPoints; ++i)
        positions[i] =
            FBXVec3{(float)vertices[3 * i], (float)vertices[3 * i + 1], (float)vertices[3 * i + 2]};
    // Positions count as present only when there are corners. The values then hold at least the
    // single origin point.
    mesh->vertex_position.exists = !polygons.empty();
    mesh->vertex_position.values = b.List(positions);
    // One control-point index per corner, the same indexing the other layers resolve to.
    mesh->vertex_position.indices = b.List(vertexIndex);

    std::vector<double> values;
    std::vector<uint32_t> indices;
    if (_FBXReader_ResolveLayer(geometry, "LayerElementNormal", "Normals", "NormalsIndex",
                                "NormalIndex", 3, vertexIndex, faceOfCorner, values, indices)) {
        std::vector<FBXVec3> normals(values.size() / 3);
        for (size_t i = 0; i < normals.size(); ++i)
            normals[i] =
                FBXVec3{(float)values[3 * i], (float)values[3 * i + 1], (float)values[3 * i + 2]};
        mesh->vertex_normal.exists = true;
        mesh->vertex_normal.values = b.List(normals);
        mesh->vertex_normal.indices = b.List(indices);
    }
    // The UV index list has only one name, so it is passed twice.
    if (_FBXReader_ResolveLayer(geometry, "LayerElementUV", "UV", "UVIndex", "UVIndex", 2,
                                vertexIndex, faceOfCorner, values, indices)) {
        std::vector<FBXVec2> uvs(values.size() / 2);
        for (size_t i = 0; i < uvs.size(); ++i)
            uvs[i] = FBXVec2{(float)values[2 * i], (float)values[2 * i + 1]};
        mesh->vertex_uv.exists = true;
        mesh->vertex_uv.values = b.List(uvs);
        mesh->vertex_uv.indices = b.List(indices);
    }
    // The list stays empty when no material layer has data, and _FBX_LoadMeshParts then treats
    // every face as material 0.
    mesh->face_material = b.List(_FBXReader_FaceMaterials(geometry, faces));
    b.meshes.push_back(mesh);
    return mesh;
}

// Reads the light's colour, intensity, type, decay and cone angles from the attribute's
// properties. Each one has a default when it is missing.
FBXLight* _FBXReader_BuildLight(Builder& b, const Element* e, const std::string& name) {
    FBXLight* light = b.New<FBXLight>();
    if (!light) return nullptr;
    light->name = b.String(name);
    light->element_id = b.nextId++;
    Vec3d color = _FBXReader_PropertyVec3(e, "Color", Vec3d{1, 1, 1});
    light->color = FBXVec3{(float)color.x, (float)color.y, (float)color.z};
    // Divided by 100, so the default of 100 gives an intensity of 1.
    light->intensity = (float)(_FBXReader_PropertyNumber(e, "Intensity", 100.0) / 100.0);
    int64_t type = _FBXReader_PropertyInteger(e, "LightType", 0);
    // Types 0 to 4 are kept as read; anything else reads as a point light.
    light->type = type >= 0 && type <= 4 ? (FBXLightType)type : FBX_LIGHT_POINT;
    int64_t decay = _FBXReader_PropertyInteger(e, "DecayType", 0);
    light->decay = decay >= 0 && decay <= 3 ? (FBXLightDecay)decay : FBX_LIGHT_DECAY_NONE;
    double outer = _FBXReader_PropertyNumber(e, "Cone angle", 45.0);
    // OuterAngle falls back to Cone angle, and that to 45.
    light->outer_angle = (float)_FBXReader_PropertyNumber(e, "OuterAngle", outer);
    // InnerAngle falls back to HotSpot, and that to 0.
    light->inner_angle = (float)_FBXReader_PropertyNumber(
        e, "InnerAngle", _FBXReader_PropertyNumber(e, "HotSpot", 0.0));
    b.lights.push_back(light);
    return light;
}

// Only the name and an id are kept for a camera.
FBXCamera* _FBXReader_BuildCamera(Builder& b, const std::string& name) {
    FBXCamera* camera = b.New<FBXCamera>();
    if (!camera) return nullptr;
    camera->name = b.String(name);
    camera->element_id = b.nextId++;
    b.cameras.push_back(camera);
    return camera;
}

FBXBone* _FBXReader_BuildBone(Builder& b, const Element* e, const std::string& name) {
    FBXBone* bone = b.New<FBXBone>();
    if (!bone) return nullptr;
    bone->name = b.String(name);
    bone->element_id = b.nextId++;
    // Called with a null element when a model has no attribute, in which case both values take
    // their defaults of 1.
    bone->radius = (float)_FBXReader_PropertyNumber(e, "Size", 1.0);
    bone->relative_length = (float)_FBXReader_PropertyNumber(e, "LimbLength", 1.0);
    b.bones.push_back(bone);
    return bone;
}

// Model subtypes treated as bones, both for node attributes and for 6.x inline models.
bool _FBXReader_IsBoneType(const std::string& subtype) {
    return subtype == "LimbNode" || subtype == "Limb" || subtype == "Root";
}

// The property template of models: Definitions / ObjectType "Model" /
// PropertyTemplate "FbxNode" / Properties70.
const Element* _FBXReader_ModelTemplate(const std::vector<Element>& top) {
    // Returns the PropertyTemplate element itself. _FBXReader_FindTransformProperties looks for
    // its Properties70 child.
    const Element* definitions = _FBXReader_Top(top, "Definitions");
    if (!definitions) return nullptr;
    for (const Element& type : definitions->children)
        if (type.name == "ObjectType" && _FBXReader_Text(&type, 0) == "Model")
            for (const Element& t : type.children)
                if (t.name == "PropertyTemplate" && _FBXReader_Text(&t, 0) == "FbxNode") return &t;
    return nullptr;
}

// A transform property of a model, or the template's when the model leaves
// it out, or the fallback.
struct ModelValues {
    // Both references must outlive the ModelValues.
    const TransformProperties& model;
    const TransformProperties& defaults;
    // `first` comes from whichever block supplied the entry, since template and model may use
    // different property layouts.
    const Element* Entry(TransformProperty k, size_t& first) const {
        first = model.entry[k] ? model.first : defaults.first;
        return model.entry[k] ? model.entry[k] : defaults.entry[k];
    }
    Vec3d Vec3(TransformProperty k, Vec3d fallback) const {
        size_t first;
        const Element* e = Entry(k, first);
        return Vec3d{_FBXReader_Number(e, first, fallback.x),
                     _FBXReader_Number(e, first + 1, fallback.y),
                     _FBXReader_Number(e, first + 2, fallback.z)};
    }
    double Number(TransformProperty k, double fallback) const {
        size_t first;
        const Element* e = Entry(k, first);
        return _FBXReader_Number(e, first, fallback);
    }
};

// The node's local matrix
// T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1
// as T' R' S: the pivots and offsets only move the translation.
void _FBXReader_ReadLocal(const Builder& b, const Element* model, NodeFrame& frame) {
    // Each property comes from the model, else from the file's template, else from the fixed
    // default: zero, or one for Lcl Scaling.
    const Vec3d zero = {0, 0, 0}, one = {1, 1, 1};
    TransformProperties own;
    _FBXReader_FindTransformProperties(model, own);
    ModelValues values = {own, b.modelDefaults};
    Vec3d t = values.Vec3(kLclTranslation, zero);
    Vec3d r = values.Vec3(kLclRotation, zero);
    Vec3d s = values.Vec3(kLclScaling, one);
    Vec3d rotationOffset = values.Vec3(kRotationOffset, zero);
    Vec3d rotationPivot = values.Vec3(kRotationPivot, zero);
    Vec3d scalingOffset = values.Vec3(kScalingOffset, zero);
    Vec3d scalingPivot = values.Vec3(kScalingPivot, zero);
    Vec3d pre = values.Vec3(kPreRotation, zero);
    Vec3d post = values.Vec3(kPostRotation, zero);
    double order = values.Number(kRotationOrder, 0);
    frame.order = order >= 0 && order <= 5 ? (int)order : 0; // 6, spheric XYZ, turns as XYZ
    double inherit = values.Number(kInheritType, 0);
    // Values outside 0 to 2 read as RSrs.
    frame.inherit = inherit >= 0 && inherit <= 2 ? (int)inherit : (int)FBX_INHERIT_RSRS;
    // Pre- and post-rotation always turn in XYZ order; only Lcl Rotation follows the model's
    // order.
    Mat3d rotation =
        Affine_Multiply(Affine_Multiply(_FBXReader_Euler(pre, 0), _FBXReader_Euler(r, frame.order)),
                        Affine_Transpose(_FBXReader_Euler(post, 0)));
    // This is where the pivots and offsets end up. For example, a rotation pivot at (1, 0, 0) with
    // a 90 degree turn about z gives inner (-1, 0, 0), turned (0, -1, 0) and translation (1, -1,
    // 0): the origin turned about the pivot.
    Vec3d inner = {-rotationPivot.x + scalingOffset.x + scalingPivot.x - s.x * scalingPivot.x,
                   -rotationPivot.y + scalingOffset.y + scalingPivot.y - s.y * scalingPivot.y,
                   -rotationPivot.z + scalingOffset.z + scalingPivot.z - s.z * scalingPivot.z};
    Vec3d turned = Affine_Apply(rotation, inner);
    frame.translation = Vec3d{t.x + rotationOffset.x + rotationPivot.x + turned.x,
                              t.y + rotationOffset.y + rotationPivot.y + turned.y,
                              t.z + rotationOffset.z + rotationPivot.z + turned.z};
    frame.rotation = rotation;
    frame.scale = s;
    frame.euler = r;
    Vec3d gt = values.Vec3(kGeometricTranslation, zero);
    Vec3d gr = values.Vec3(kGeometricRotation, zero);
    Vec3d gs = values.Vec3(kGeometricScaling, one);
    // The geometric transform is applied to the mesh only; the children do not inherit it. Its
    // rotation always uses XYZ order.
    frame.geometry = _FBXReader_TRS(gt, _FBXReader_Euler(gr, 0), gs);
    frame.geometryParts = _FBXReader_Transform(gt, _FBXReader_Euler(gr, 0), gs);
}

// Builds a node record with its local transform, geometry transform, Euler angles and inherit
// mode. It also keeps the full-precision frame alongside for placing the nodes later.
FBXNode* _FBXReader_BuildNode(Builder& b, const Element* model, const std::string& name) {
    FBXNode* node = b.New<FBXNode>();
    if (!node) return nullptr;
    node->name = b.String(name);
    node->element_id = b.nextId++;
    NodeFrame frame = {};
    _FBXReader_ReadLocal(b, model, frame);
    node->local_transform = _FBXReader_Transform(frame.translation, frame.rotation, frame.scale);
    node->geometry_transform = frame.geometryParts;
    node->euler_rotation = _FBXReader_Float(frame.euler);
    node->rotation_order = (FBXRotationOrder)frame.order;
    node->inherit_type = (FBXInheritType)frame.inherit;
    b.nodes.push_back(node);
    // Pushed together with the node so that nodes[i] and frames[i] stay paired.
    b.frames.push_back(frame);
    return node;
}

// The child's frame in its parent's space (the file's units and axes), by
// the child's inherit type; `parent` is the parent's frame there and
// `parentScale` its own Lcl Scaling.
Affine3d _FBXReader_Inherit(const Affine3d& parent, Vec3d parentScale, const NodeFrame& child) {
    // Gives the child's frame in the file's space, built from the parent's frame in that same
    // space.
    Affine3d local = _FBXReader_TRS(child.translation, child.rotation, child.scale);
    // RSrs is the plain product, parent frame times child local.
    if (child.inherit == FBX_INHERIT_RSRS) return Affine_Compose(parent, local);
    Affine3d out;
    // For the other modes the child's position is still carried through the whole parent frame.
    // Only how rotation and scale combine differs.
    out.t = Affine_Apply(parent.m, child.translation);
    out.t = Vec3d{out.t.x + parent.t.x, out.t.y + parent.t.y, out.t.z + parent.t.z};
    Mat3d rotationScale = Affine_Multiply(child.rotation, Affine_Diagonal(child.scale));
    if (child.inherit == FBX_INHERIT_RRS) {
        // The parent's own scale comes out before the child's rotation; a
        // zero scale cannot be taken out and stays.
        auto inverse = [](double v) { return v != 0 ? 1 / v : 1; };
        // For example, a parent scale of (2, 0, 4) becomes (0.5, 1, 0.25) to undo.
        Vec3d undo = {inverse(parentScale.x), inverse(parentScale.y), inverse(parentScale.z)};
        out.m = Affine_Multiply(Affine_Multiply(parent.m, Affine_Diagonal(undo)), rotationScale);
        return out;
    }
    // RrSs: the parent's rotation, the child's rotation, then the rest of the
    // parent's frame (its scale) along the child's axes, then the child's scale.
    Mat3d rotation, rest;
    // parent.m = rotation * rest, with the rest upper triangular (see _FBXReader_SplitRotation).
    _FBXReader_SplitRotation(parent.m, rotation, rest);
    out.m = Affine_Multiply(Affine_Multiply(Affine_Multiply(rotation, child.rotation), rest),
                            Affine_Diagonal(child.scale));
    return out;
}

// Every node's place in the scene, parents first: the frames are worked out
// in the file's own space, then the root's conversion goes in front.
void _FBXReader_PlaceNodes(Builder& b, FBXNode* root, const Affine3d& conversion) {
    // Maps each node to its position in b.nodes, and so in b.frames.
    std::unordered_map<const FBXNode*, size_t> index;
    for (size_t i = 0; i < b.nodes.size(); ++i) index[b.nodes[i]] = i;
    struct Visit {
        FBXNode* node;
        Affine3d inFile;
    };
    // An explicit stack, so a deep hierarchy cannot exhaust the call stack. The root starts at the
    // identity of the file's space.
    std::vector<Visit> stack = {{root, Affine_Identity()}};
    while (!stack.empty()) {
        Visit visit = stack.back();
        stack.pop_back();
        FBXNode* node = visit.node;
        const NodeFrame& frame = b.frames[index[node]];
        // The root's world frame is the conversion alone. Every other node gets the conversion in
        // front of its frame in file space.
        Affine3d world = node->is_root ? conversion : Affine_Compose(conversion, visit.inFile);
        node->node_to_world = _FBXReader_Matrix(world);
        // The mesh frame adds the node's geometric transform after its world frame.
        node->geometry_to_world = _FBXReader_Matrix(Affine_Compose(world, frame.geometry));
        // Children are pushed in reverse, so they are popped and placed in list order.
        for (size_t i = node->children.count; i-- > 0;) {
            FBXNode* child = node->children[i];
            // The root's frame has a zero scale (it is zero-initialised), so ones are used
            // instead.
            Vec3d ownScale = node->is_root ? Vec3d{1, 1, 1} : frame.scale;
            stack.push_back(
                Visit{child, _FBXReader_Inherit(visit.inFile, ownScale, b.frames[index[child]])});
        }
    }
}

FBXAxis _FBXReader_FileAxis(const Element* settings, const char* axisName, const char* signName,
                            int fallback) {
    // The axis property is 0, 1 or 2 for x, y or z; a negative sign picks the minus direction.
    int64_t axis = _FBXReader_PropertyInteger(settings, axisName, fallback);
    double sign = _FBXReader_PropertyNumber(settings, signName, 1);
    if (axis < 0 || axis > 2) return FBX_AXIS_NONE;
    // For example, UpAxis 1 with UpAxisSign -1 gives 1 + 2 + 1 = 4, which is -Y. An axis outside 0
    // to 2 gives FBX_AXIS_NONE.
    return (FBXAxis)(1 + 2 * axis + (sign < 0 ? 1 : 0));
}

void _FBXReader_ReadSettings(const std::vector<Element>& top, FBXSceneInfo& info) {
    const Element* settings = _FBXReader_Top(top, "GlobalSettings");
    // When there is no top-level GlobalSettings, the element inside Objects is used.
    if (!settings) settings = _FBXReader_Child(_FBXReader_Top(top, "Objects"), "GlobalSettings");
    info.axes.up = _FBXReader_FileAxis(settings, "UpAxis", "UpAxisSign", 1);
    info.axes.front = _FBXReader_FileAxis(settings, "FrontAxis", "FrontAxisSign", 2);
    info.axes.right = _FBXReader_FileAxis(settings, "CoordAxis", "CoordAxisSign", 0);
    // If any axis is missing or two share a direction, all three fall back together.
    if (!_FBXReader_AxesValid(info.axes)) info.axes = FBXAxes_RightHandedYUp;
    double unit = _FBXReader_PropertyNumber(settings, "UnitScaleFactor", 1.0);
    if (!(unit > 0) || !std::isfinite(unit)) unit = 1.0;
    // UnitScaleFactor counts centimetres, so the default of 1 is 0.01 m. Zero, negative, NaN or
    // infinite factors read as 1.
    info.unit_meters = unit * 0.01;
    const Element* header = _FBXReader_Top(top, "FBXHeaderExtension");
    std::string creator = _FBXReader_Text(_FBXReader_Child(header, "Creator"), 0);
    if (creator.empty()) creator = _FBXReader_Text(_FBXReader_Top(top, "Creator"), 0);
    // Truncated to fit `creator`, and always NUL-terminated by snprintf.
    snprintf(info.creator, sizeof info.creator, "%s", creator.c_str());
}

// The axis and unit conversion, as the root's rotation and scale.
Affine3d _FBXReader_ConvertRoot(FBXNode* root, const FBXSceneInfo& info,
                                const FBXLoadOptions& options) {
    // With invalid target axes there is no rotation. With a target unit of zero or less there is
    // no scaling. The default options give the identity.
    Mat3d rotation = Affine_Identity().m;
    Vec3d scale = {1, 1, 1};
    if (_FBXReader_AxesValid(options.target_axes)) {
        // Takes a file direction to the target's: Fileᵀ gives the named directions, and Target
        // places them. For example, a file with +Z up converting to +Y up sends the file's z to y.
        rotation = Affine_Multiply(_FBXReader_AxesMatrix(options.target_axes),
                                   Affine_Transpose(_FBXReader_AxesMatrix(info.axes)));
        // A change of handedness is a mirror: mirror x in the file's space
        // and turn the rest.
        if (Affine_Determinant(rotation) < 0) {
            // Negating column 0 of the rotation while setting scale x to -1 leaves rotation *
            // diag(scale) unchanged. The rotation becomes proper, so it can be stored as a
            // quaternion.
            scale.x = -1;
            for (int i = 0; i < 3; ++i) rotation.m[i][0] = -rotation.m[i][0];
        }
    }
    if (options.target_unit_meters > 0) {
        // For example, a file in centimetres (0.01 m) with a target of 1 m scales by 0.01.
        double s = info.unit_meters / options.target_unit_meters;
        scale = Vec3d{scale.x * s, scale.y * s, scale.z * s};
    }
    root->local_transform = _FBXReader_Transform(Vec3d{0, 0, 0}, rotation, scale);
    root->geometry_transform = FBXTransform{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    root->inherit_type = FBX_INHERIT_RSRS;
    // The same conversion as an affine map, for _FBXReader_PlaceNodes to put in front of every
    // node's frame.
    return _FBXReader_TRS(Vec3d{0, 0, 0}, rotation, scale);
}

// Order matters here. Settings and the root come first, then objects are collected by key and
// built by type. Connections then link nodes and attach records, after which limits are checked,
// lists are copied into storage, and finally nodes are placed once every child list exists.
bool _FBXReader_BuildScene(Builder& b, const std::vector<Element>& top,
                           const FBXLoadOptions& options) {
    FBXScene* scene = b.scene;
    _FBXReader_ReadSettings(top, scene->metadata);

    FBXNode* root = b.New<FBXNode>();
    if (!root) return _FBXReader_Fail(b.error, FBX_ERROR_OUT_OF_MEMORY, 0, "out of memory");
    // A string literal rather than a stored copy; the root is the only node whose name is not a
    // storage block.
    root->name = "";
    root->is_root = true;
    root->element_id = b.nextId++;
    Affine3d conversion = _FBXReader_ConvertRoot(root, scene->metadata, options);
    NodeFrame rootFrame = {};
    rootFrame.geometry = Affine_Identity();
    b.nodes.push_back(root);
    b.frames.push_back(rootFrame);
    // With no template, every entry stays null and only the fixed defaults apply.
    _FBXReader_FindTransformProperties(_FBXReader_ModelTemplate(top), b.modelDefaults);

    // Objects by key; the first of a duplicated key wins.
    std::vector<Object> objects;
    const Element* objectList = _FBXReader_Top(top, "Objects");
    if (objectList) objects.reserve(objectList->children.size());
    std::unordered_map<std::string, size_t> byKey;
    static const std::vector<Element> kNone;
    // Elements without values are skipped, since they carry neither id nor name.
    for (const Element& e : objectList ? objectList->children : kNone) {
        if (e.values.empty()) continue;
        Object o = {};
        o.type = e.name;
        o.element = &e;
        std::string cls;
        // A leading number means the 7.x layout. Otherwise the first value is the 6.x
        // "Class::Name".
        if (_FBXReader_IsNumber(e.values[0])) { // 7.x: id, "Name\0\1Class", subtype
            o.key = std::to_string(e.values[0].integer);
            _FBXReader_SplitName(_FBXReader_Text(&e, 1), o.name, cls);
            o.subtype = _FBXReader_Text(&e, 2);
        } else { // 6.x: "Class::Name", subtype
            o.key = _FBXReader_Key(e.values[0]);
            _FBXReader_SplitName(e.values[0].text, o.name, cls);
            o.subtype = _FBXReader_Text(&e, 1);
        }
        // A repeated key is dropped before anything is built, so only the first object of a key
        // becomes a record.
        if (byKey.count(o.key)) continue;
        byKey[o.key] = objects.size();
        objects.push_back(std::move(o));
    }

    for (Object& o : objects) {
        if (o.type == "Model") {
            o.node = _FBXReader_BuildNode(b, o.element, o.name);
            if (!o.node)
                return _FBXReader_Fail(b.error, FBX_ERROR_OUT_OF_MEMORY, 0, "out of memory");
            // 6.x keeps geometry and attributes inside the model itself.
            bool inline6 = _FBXReader_Child(o.element, "Properties60") != nullptr;
            // These 6.x attributes are built from the model element itself, so they are attached
            // here; connections do not carry them.
            if (inline6 && o.subtype == "Mesh") o.mesh = _FBXReader_BuildMesh(b, o.element, o.name);
            if (inline6 && o.subtype == "Light")
                o.light = _FBXReader_BuildLight(b, o.element, o.name);
            if (inline6 && o.subtype == "Camera") o.camera = _FBXReader_BuildCamera(b, o.name);
            if (inline6 && _FBXReader_IsBoneType(o.subtype))
                o.bone = _FBXReader_BuildBone(b, o.element, o.name);
            o.node->mesh = o.mesh;
            o.node->light = o.light;
            o.node->camera = o.camera;
            o.node->bone = o.bone;
        } else if (o.type == "Geometry" && (o.subtype == "Mesh" || o.subtype.empty())) {
            o.mesh = _FBXReader_BuildMesh(b, o.element, o.name);
        } else if (o.type == "NodeAttribute") {
            if (o.subtype == "Light") o.light = _FBXReader_BuildLight(b, o.element, o.name);
            if (o.subtype == "Camera") o.camera = _FBXReader_BuildCamera(b, o.name);
            if (_FBXReader_IsBoneType(o.subtype))
                o.bone = _FBXReader_BuildBone(b, o.element, o.name);
        } else if (o.type == "Material") {
            o.material = b.New<FBXMaterial>();
            if (!o.material)
                return _FBXReader_Fail(b.error, FBX_ERROR_OUT_OF_MEMORY, 0, "out of memory");
            o.material->name = b.String(o.name);
            o.material->element_id = b.nextId++;
            b.materials.push_back(o.material);
        }
        // Stops as soon as any builder has failed: a corner limit, or an allocation refused inside
        // a builder.
        if (b.error->type != FBX_ERROR_NONE) return false;
    }

    // Connections: object to object links only.
    std::vector<FBXNode*> rootChildren;
    const Element* connections = _FBXReader_Top(top, "Connections");
    for (const Element& c : connections ? connections->children : kNone) {
        // Only "OO" links with at least type, child and parent are read. Property links and short
        // entries are skipped.
        if ((c.name != "C" && c.name != "Connect") || c.values.size() < 3) continue;
        if (_FBXReader_Text(&c, 0) != "OO") continue;
        std::string childKey = _FBXReader_Key(c.values[1]), parentKey = _FBXReader_Key(c.values[2]);
        auto childAt = byKey.find(childKey);
        if (childAt == byKey.end()) continue;
        Object& child = objects[childAt->second];
        // A parent key of "0" or "Model::Scene" means the scene root.
        bool toRoot = parentKey == "0" || parentKey == "Model::Scene";
        if (toRoot) {
            // A node keeps its first parent; later links for it, to the root or elsewhere, are
            // ignored.
            if (child.node && !child.node->parent) {
                child.node->parent = root;
                rootChildren.push_back(child.node);
            }
            continue;
        }
        auto parentAt = byKey.find(parentKey);
        if (parentAt == byKey.end()) continue;
        Object& parent = objects[parentAt->second];
        FBXNode* p = parent.node;
        if (!p) continue;
        if (child.node) {
            if (child.node->parent) continue;
            // A parent inside the child's own subtree would close a loop. The
            // walk up is bounded: a longer chain breaks the depth limit anyway.
            bool cycle = false;
            int steps = 0;
            // Walks up from the would-be parent. Reaching the child means the link would close a
            // loop, so it is skipped.
            for (FBXNode* up = p; up && !cycle; up = up->parent) {
                cycle = up == child.node;
                if (++steps > FBX_MAX_NODE_DEPTH)
                    return _FBXReader_Fail(b.error, FBX_ERROR_TOO_DEEP, 0,
                                           "node hierarchy deeper than %d levels",
                                           FBX_MAX_NODE_DEPTH);
            }
            if (cycle) continue;
            child.node->parent = p;
            parent.children.push_back(child.node);
        } else if (child.mesh && !p->mesh) {
            p->mesh = child.mesh;
        } else if (child.light && !p->light) {
            p->light = child.light;
        } else if (child.camera && !p->camera) {
            p->camera = child.camera;
        } else if (child.bone && !p->bone) {
            p->bone = child.bone;
        } else if (child.material) {
            // Materials are kept in link order. _FBX_LoadMeshParts looks up face material numbers
            // in this order, so the order of the links decides which material a number means.
            parent.materials.push_back(child.material);
        }
    }
    // Models no link attaches hang from the root.
    for (Object& o : objects)
        if (o.node && !o.node->parent) {
            // Models that no link attached hang from the root.
            o.node->parent = root;
            rootChildren.push_back(o.node);
        }
    // The importer gives every node its own copy of its mesh: count the
    // copies before it makes them.
    uint64_t slots = 0;
    for (Object& o : objects)
        if (o.node && o.node->mesh) {
            // Counted once per node, even when several nodes share one mesh, because each node
            // gets its own copy of it.
            slots += 3 * (uint64_t)o.node->mesh->num_triangles;
            if (slots > FBX_MAX_MESH_SLOTS)
                return _FBXReader_Fail(b.error, FBX_ERROR_TOO_LARGE, o.element->offset,
                                       "the meshes of all nodes need more than %llu vertex slots",
                                       (unsigned long long)FBX_MAX_MESH_SLOTS);
        }
    // Bones of 7.x limb models that came without a node attribute.
    for (Object& o : objects)
        if (o.node && !o.node->bone && _FBXReader_IsBoneType(o.subtype))
            o.node->bone = _FBXReader_BuildBone(b, nullptr, o.name);
    // The lists are copied only now that every link has been read. Until here, children and
    // materials live in the Object vectors.
    for (Object& o : objects)
        if (o.node) {
            o.node->children = b.List(o.children);
            o.node->materials = b.List(o.materials);
        }
    root->children = b.List(rootChildren);

    // Depth check without recursion: every node's depth from its parent chain.
    for (FBXNode* node : b.nodes) {
        // Walks each node's parent chain. The cost is bounded by nodes times FBX_MAX_NODE_DEPTH,
        // since the walk fails as soon as a chain gets longer.
        int depth = 0;
        for (FBXNode* up = node->parent; up; up = up->parent)
            if (++depth > FBX_MAX_NODE_DEPTH)
                return _FBXReader_Fail(b.error, FBX_ERROR_TOO_DEEP, 0,
                                       "node hierarchy deeper than %d levels", FBX_MAX_NODE_DEPTH);
    }

    // Needs the child lists copied above, since placing walks node->children from the root.
    _FBXReader_PlaceNodes(b, root, conversion);
    scene->root_node = root;
    // Includes the root, which is at index 0.
    scene->nodes = b.List(b.nodes);
    scene->meshes = b.List(b.meshes);
    scene->lights = b.List(b.lights);
    scene->cameras = b.List(b.cameras);
    scene->bones = b.List(b.bones);
    scene->materials = b.List(b.materials);
    // A block refused on the way (a name, a list) fails the whole load.
    return b.error->type == FBX_ERROR_NONE;
}

} // namespace

// Parses the buffer, binary or text, into an element tree, then builds the scene. Nothing points
// into `data` afterwards: names and arrays are copied into the scene's own blocks. Returns null
// with `error` filled on any failure, or with an unused local error when `error` is null.
FBXScene* FBXReader_LoadMemory(const void* data, size_t size, const FBXLoadOptions* options,
                               FBXError* error) {
    FBXError scratch;
    if (!error) error = &scratch;
    *error = FBXError{};
    // Zeroed options leave the file's axes and units as they are and set no allocation limit.
    FBXLoadOptions noOptions = {};
    if (!options) options = &noOptions;
    const uint8_t* bytes = (const uint8_t*)data;
    // A null buffer is treated as empty and fails below as not FBX.
    if (!bytes) size = 0;

    std::vector<Element> top;
    FBXSceneInfo info = {};
    // `sizeof` counts the string's terminating zero, so 21 bytes are compared, including that zero
    // byte.
    bool binary =
        size >= sizeof kBinaryMagic && memcmp(bytes, kBinaryMagic, sizeof kBinaryMagic) == 0;
    if (binary) {
        if (!_FBXReader_ParseBinary(bytes, size, info.version, top, error)) return nullptr;
    } else {
        // From here on offsets are line numbers, also for the builder's errors.
        error->offset_is_line = true;
        // A UTF-8 byte-order mark, as some editors write it.
        if (size >= 3 && memcmp(bytes, "\xef\xbb\xbf", 3) == 0) {
            bytes += 3;
            size -= 3;
        }
        // A zero byte in the first 4096 bytes marks binary data that lacks the signature.
        size_t probe = size < 4096 ? size : 4096;
        if (size == 0 || memchr(bytes, 0, probe)) {
            _FBXReader_Fail(error, FBX_ERROR_NOT_FBX, 0,
                            "neither the binary FBX signature nor FBX text");
            return nullptr;
        }
        TextReader t = {(const char*)bytes, (const char*)bytes + size, 1, error, 0};
        if (!_FBXReader_ParseTextElements(t, 0, top, true)) {
            // A syntax error in text with no FBXHeaderExtension reads as "not FBX" rather than
            // "corrupt".
            if (error->type == FBX_ERROR_CORRUPT && !_FBXReader_Top(top, "FBXHeaderExtension"))
                error->type = FBX_ERROR_NOT_FBX;
            return nullptr;
        }
        info.ascii = true;
        // The version comes from FBXHeaderExtension / FBXVersion. Text without it reads as version
        // 0 and is rejected.
        info.version = (uint32_t)_FBXReader_Integer(
            _FBXReader_Child(_FBXReader_Top(top, "FBXHeaderExtension"), "FBXVersion"), 0, 0);
        if (info.version == 0) {
            _FBXReader_Fail(error, FBX_ERROR_NOT_FBX, 1,
                            "text without an FBXHeaderExtension version");
            return nullptr;
        }
        if (info.version < 6000 || info.version >= 8000) {
            _FBXReader_Fail(error, FBX_ERROR_UNSUPPORTED, 1, "ASCII FBX version %u not supported",
                            info.version);
            return nullptr;
        }
    }

    FBXScene* scene = (FBXScene*)calloc(1, sizeof(FBXScene));
    if (!scene) {
        _FBXReader_Fail(error, FBX_ERROR_OUT_OF_MEMORY, 0, "out of memory");
        return nullptr;
    }
    // Created before any block is allocated, since Builder::Allocate records every block in it.
    scene->storage = new FBXStorage;
    scene->metadata = info;
    Builder builder = {};
    builder.scene = scene;
    builder.error = error;
    // Counts the scene record itself toward `max_allocations`.
    builder.allocations = 1;
    builder.maxAllocations = options->max_allocations;
    if (!_FBXReader_BuildScene(builder, top, *options)) {
        // Frees every block allocated so far together with the scene record.
        FBXReader_Free(scene);
        return nullptr;
    }
    // A scene that loads fine leaves the error cleared, with byte offsets as the default again.
    error->offset_is_line = false;
    return scene;
}

// A short phrase for each error type, used as the lead of printed reports. Values outside the enum
// give "unknown error".
const char* FBXReader_ErrorReason(FBXErrorType type) {
    switch (type) {
        case FBX_ERROR_NONE: return "no error";
        case FBX_ERROR_FILE_NOT_FOUND: return "unreadable file";
        case FBX_ERROR_NOT_FBX: return "not an FBX file";
        case FBX_ERROR_UNSUPPORTED: return "unsupported FBX";
        case FBX_ERROR_TRUNCATED: return "truncated file";
        case FBX_ERROR_CORRUPT: return "corrupt file";
        case FBX_ERROR_DECOMPRESS: return "broken compressed array";
        case FBX_ERROR_TOO_DEEP: return "nested too deep";
        case FBX_ERROR_TOO_LARGE: return "too large";
        case FBX_ERROR_OUT_OF_MEMORY: return "out of memory";
    }
    return "unknown error";
}

// Reads the whole file into memory, then hands it to FBXReader_LoadMemory. Open failures,
// directories and read errors all report FBX_ERROR_FILE_NOT_FOUND; files past FBX_MAX_FILE_BYTES
// report FBX_ERROR_TOO_LARGE.
FBXScene* FBXReader_LoadFile(const char* path, const FBXLoadOptions* options, FBXError* error) {
    FBXError scratch;
    if (!error) error = &scratch;
    *error = FBXError{};
    if (!path) {
        _FBXReader_Fail(error, FBX_ERROR_FILE_NOT_FOUND, 0, "cannot open a file without a name");
        return nullptr;
    }
    FILE* file = fopen(path, "rb");
    if (!file) {
        _FBXReader_Fail(error, FBX_ERROR_FILE_NOT_FOUND, 0, "cannot open '%s': %s", path,
                        strerror(errno));
        return nullptr;
    }
    // Sized up front where the system knows the size; pipes and devices are
    // read until they end or pass the limit.
    std::vector<uint8_t> data;
    struct stat st;
    // When fstat fails, the file is still read; only the checks and the size hint are lost.
    if (fstat(fileno(file), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fclose(file);
            _FBXReader_Fail(error, FBX_ERROR_FILE_NOT_FOUND, 0, "cannot read '%s': %s", path,
                            strerror(EISDIR));
            return nullptr;
        }
        // A regular file over the limit is refused before a single byte is read.
        if (S_ISREG(st.st_mode) && (uint64_t)st.st_size > FBX_MAX_FILE_BYTES) {
            fclose(file);
            _FBXReader_Fail(error, FBX_ERROR_TOO_LARGE, 0,
                            "'%s' holds %llu bytes, more than the %llu an FBX file may", path,
                            (unsigned long long)st.st_size, (unsigned long long)FBX_MAX_FILE_BYTES);
            return nullptr;
        }
        // Reserving once avoids repeated growth while the chunks are appended.
        if (S_ISREG(st.st_mode)) data.reserve((size_t)st.st_size);
    }
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Written as a subtraction, which cannot wrap since data.size() never exceeds the limit.
        // For example, at the limit the next nonempty chunk fails.
        if (got > FBX_MAX_FILE_BYTES - data.size()) {
            fclose(file);
            _FBXReader_Fail(error, FBX_ERROR_TOO_LARGE, data.size(),
                            "'%s' goes on past the %llu bytes an FBX file may hold", path,
                            (unsigned long long)FBX_MAX_FILE_BYTES);
            return nullptr;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    // errno is taken before fclose, which could change it.
    int readError = ferror(file) ? errno : 0;
    fclose(file);
    if (readError) {
        _FBXReader_Fail(error, FBX_ERROR_FILE_NOT_FOUND, data.size(), "cannot read '%s': %s", path,
                        strerror(readError));
        return nullptr;
    }
    // `data` is freed on return; the scene keeps its own copies.
    return FBXReader_LoadMemory(data.data(), data.size(), options, error);
}

// Null is allowed. Deleting the storage frees every block of the scene, and the scene record goes
// last.
void FBXReader_Free(FBXScene* scene) {
    if (!scene) return;
    delete scene->storage;
    free(scene);
}
