// export: tracks as C++ source (see export.h).
#include "rocket/export.h"

#include "ruvo/ruvo-file.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <set>
#include <string>

// The "C" number format for the calling thread while alive: "%f" must print a
// point even when the program runs under a locale with a decimal comma, and
// strtod must read it back the same way. Only this thread is switched, and
// only for the duration of one call.
namespace {
class CNumbers {
  public:
    CNumbers() {
        c_ = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
        if (c_) old_ = uselocale(c_);
    }
    ~CNumbers() {
        if (!c_) return;
        uselocale(old_);
        freelocale(c_);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

  private:
    locale_t c_ = (locale_t)0;
    locale_t old_ = (locale_t)0;
};
} // namespace

static const char includeLine_[] = "#include \"rocket/track.h\"\n";
static const char closing_[] = "#endif\n // SYNC_PLAYER";

// Every name declared since the last start_save_sync: identifiers, key
// tables and records alike.
static std::set<std::string> declared_;

const char* key_type_to_string(key_type type) {
    return key_type_names_of(type)->source;
}

// The name as the inside of a string literal. '?' is escaped too: a compiler
// still reading trigraphs would otherwise take "??/" for a backslash.
static std::string _Export_Escape(const char* name) {
    std::string out;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) {
        if (*p == '"' || *p == '\\' || *p == '?') {
            out += '\\';
            out += (char)*p;
        } else if (*p >= 0x20 && *p < 0x7F) {
            out += (char)*p;
        } else {
            // Octal, not hex: an octal escape ends after three digits, so a
            // digit that follows stays a character of its own.
            char code[8];
            snprintf(code, sizeof code, "\\%03o", *p);
            out += code;
        }
    }
    return out;
}

// Names the generated files must not declare: keywords, names the including
// code already has from rocket/track.h and <cstdint> (macros included), and
// the predefined macros of the GNU language modes.
static bool _Export_Taken(const std::string& id) {
    static const std::set<std::string> names = {
        // C++ keywords (up to C++20) and alternative tokens.
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
        "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
        "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
        "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
        "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // Not a variable at global scope.
        "main", "std",
        // rocket/track.h and the player build's switch.
        "key_type", "KEY_STEP", "KEY_LINEAR", "KEY_SMOOTH", "KEY_RAMP", "key_type_names",
        "key_type_names_of", "key_type_of_word", "track_key", "sync_track", "sync_find_key",
        "sync_get_val", "key_linear", "key_smooth", "key_ramp", "SYNC_PLAYER",
        // <cstdint> types and macros that do not follow the patterns below.
        "intmax_t", "uintmax_t", "intptr_t", "uintptr_t", "SIZE_MAX", "PTRDIFF_MIN", "PTRDIFF_MAX",
        "SIG_ATOMIC_MIN", "SIG_ATOMIC_MAX", "WCHAR_MIN", "WCHAR_MAX", "WINT_MIN", "WINT_MAX",
        "INTMAX_MIN", "INTMAX_MAX", "UINTMAX_MAX", "INTPTR_MIN", "INTPTR_MAX", "UINTPTR_MAX",
        "INTMAX_C", "UINTMAX_C",
        // Predefined in the GNU modes (-std=gnu++17).
        "linux", "unix", "i386"};
    if (names.count(id)) return true;

    // [u]int{,_least,_fast}{8,16,32,64}_t, their _MIN/_MAX limits and the _C macros.
    static const char* const kinds[] = {"", "_least", "_fast"};
    static const char* const bits[] = {"8", "16", "32", "64"};
    for (const char* kind : kinds) {
        for (const char* width : bits) {
            for (const char* sign : {"", "u"}) {
                std::string type = std::string(sign) + "int" + kind + width;
                std::string upper = type;
                for (char& c : upper) c = (char)toupper((unsigned char)c);
                if (id == type + "_t" || id == upper + "_MIN" || id == upper + "_MAX") return true;
                if (*kind == '\0' && id == upper + "_C") return true;
            }
        }
    }
    return false;
}

// The colon rule alone; what the export wrote for every name before names
// were checked, and still writes for every name where it works.
static std::string _Export_PlainIdentifier(const char* name) {
    std::string id = name;
    for (char& c : id)
        if (c == ':') c = '_';
    return id;
}

static bool _Export_Free(const std::string& id) {
    if (_Export_Taken(id)) return false;
    for (const char* suffix : {"", "_keys", "_array"})
        if (declared_.count(id + suffix)) return false;
    return true;
}

static bool _Export_WordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A name of our own to declare: word bytes only, no leading digit, and none
// of the forms the language keeps for the implementation (a leading "_", a
// "__" anywhere). A trailing "_" is out too: "_keys" would make a "__".
static bool _Export_UsableIdentifier(const std::string& id) {
    if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id.front() == '_' || id.back() == '_')
        return false;
    for (char c : id)
        if (!_Export_WordByte(c)) return false;
    return id.find("__") == std::string::npos;
}

// A valid identifier for the name, unique among those declared so far. The
// colon rule's result is kept wherever it is usable, so the show's names
// keep their identifiers.
static std::string _Export_Identifier(const char* name) {
    std::string id = _Export_PlainIdentifier(name);
    if (!_Export_UsableIdentifier(id)) {
        // Every run of other bytes and underscores becomes one "_", none at either end.
        std::string made;
        for (char c : id) {
            bool separator = !_Export_WordByte(c) || c == '_';
            if (!separator)
                made += c;
            else if (!made.empty() && made.back() != '_')
                made += '_';
        }
        if (!made.empty() && made.back() == '_') made.pop_back();
        if (made.empty())
            made = "track";
        else if (made[0] >= '0' && made[0] <= '9')
            made = "track_" + made;
        id = made;
    }
    std::string unique = id;
    for (int n = 2; !_Export_Free(unique); n++) unique = id + "_" + std::to_string(n);
    return unique;
}

static bool _Export_ReadsBack(const char* text, float value) {
    float back = (float)strtod(text, nullptr);
    return memcmp(&back, &value, sizeof value) == 0;
}

// Six decimals where they keep the value; nine significant digits otherwise,
// which always read back to the same float; the full double as a last resort.
static void _Export_FormatValue(float value, char* text, size_t size) {
    snprintf(text, size, "%f", (double)value);
    if (_Export_ReadsBack(text, value)) return;
    snprintf(text, size, "%.9g", (double)value);
    if (_Export_ReadsBack(text, value)) return;
    snprintf(text, size, "%.17g", (double)value);
}

int check_save_sync(const sync_track* t, char* reason, size_t size) {
    CNumbers numbers;
    for (int32_t i = 0; i < t->num_keys; i++) {
        const track_key* k = &t->keys[i];
        char problem[64] = "";
        if (!std::isfinite(k->value))
            snprintf(problem, sizeof problem, "has the value %g", (double)k->value);
        else if (key_type_to_string(k->type)[0] == '\0')
            snprintf(problem, sizeof problem, "has type %d, not a key type", (int)k->type);
        if (!problem[0]) continue;
        if (reason)
            snprintf(reason, size, "track \"%s\": key %d (row %d) %s",
                     _Export_Escape(t->name).c_str(), i, k->row, problem);
        return -1;
    }
    return 0;
}

// Writes text and closes the file; a failed write or close is reported.
static int _Export_Finish(FILE* file, const char* path, const std::string& text) {
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = ok ? 0 : errno;
    if (fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return 0;
    fprintf(stderr, "Error writing file %s: %s\n", path, strerror(error ? error : EIO));
    return -1;
}

// The opening lines of both files; forgets the names declared so far.
static void _Export_Begin(std::string* decl, std::string* impl) {
    declared_.clear();
    *decl =
        std::string("// sync data declaration\n#ifdef SYNC_PLAYER\n#pragma once\n") + includeLine_;
    *impl = std::string("// sync data implementation\n#ifdef SYNC_PLAYER\n") + includeLine_;
}

// One checked track's lines, appended to both texts.
static void _Export_Track(const sync_track* t, std::string* decl, std::string* impl) {
    CNumbers numbers;
    const std::string id = _Export_Identifier(t->name);
    *impl += "static track_key " + id + "_keys[] = {";
    for (int32_t i = 0; i < t->num_keys; i++) {
        const track_key* k = &t->keys[i];
        char value[64], key[128];
        _Export_FormatValue(k->value, value, sizeof value);
        snprintf(key, sizeof key, "{ %d, %s, %s}, ", k->row, value, key_type_to_string(k->type));
        *impl += key;
    }
    *impl += "};\n";
    *impl += "static sync_track " + id + "_array = { \"" + _Export_Escape(t->name) + "\", ";
    char tail[32];
    snprintf(tail, sizeof tail, ",%d};\n", t->num_keys);
    *impl += id + "_keys" + tail;
    *impl += "sync_track* " + id + " = &" + id + "_array;\n";

    *decl += "extern sync_track* " + id + ";";
    if (id != _Export_PlainIdentifier(t->name)) *decl += " // \"" + _Export_Escape(t->name) + "\"";
    *decl += "\n";
    for (const char* suffix : {"", "_keys", "_array"}) declared_.insert(id + suffix);
}

int start_save_sync(const char* header_name, const char* cpp_name) {
    std::string decl, impl;
    _Export_Begin(&decl, &impl);
    FILE* file = fopen(header_name, "w");
    if (!file) {
        printf("Cannot write tracks: No such directory/file %s\n", header_name);
        return -1;
    }
    if (_Export_Finish(file, header_name, decl) != 0) return -1;

    file = fopen(cpp_name, "w");
    if (!file) {
        perror("Error opening file");
        return -1;
    }
    return _Export_Finish(file, cpp_name, impl);
}

int save_sync(const sync_track* t, const char* header_name, const char* cpp_name) {
    char reason[512];
    if (check_save_sync(t, reason, sizeof reason) != 0) {
        fprintf(stderr, "Cannot export %s\n", reason);
        return -1;
    }
    FILE* header = fopen(header_name, "a");
    FILE* cpp = header ? fopen(cpp_name, "a") : nullptr;
    if (!cpp) {
        perror("Error opening file");
        if (header) fclose(header);
        return -1;
    }
    std::string decl, impl;
    _Export_Track(t, &decl, &impl);
    int cppResult = _Export_Finish(cpp, cpp_name, impl);
    int headerResult = _Export_Finish(header, header_name, decl);
    return cppResult == 0 && headerResult == 0 ? 0 : -1;
}

int end_save_sync(const char* header_name, const char* cpp_name) {
    for (const char* path : {header_name, cpp_name}) {
        FILE* file = fopen(path, "a");
        if (!file) {
            perror("Error opening file");
            return -1;
        }
        if (_Export_Finish(file, path, closing_) != 0) return -1;
    }
    return 0;
}

int save_sync_all(const sync_track* tracks, size_t count, const char* header_name,
                  const char* cpp_name) {
    char reason[512];
    for (size_t i = 0; i < count; i++) {
        if (check_save_sync(&tracks[i], reason, sizeof reason) != 0) {
            fprintf(stderr, "Cannot export %s\n", reason);
            return -1;
        }
    }
    // The same text start_save_sync, save_sync and end_save_sync would leave,
    // made in memory and written as one pair.
    std::string decl, impl;
    _Export_Begin(&decl, &impl);
    for (size_t i = 0; i < count; i++) _Export_Track(&tracks[i], &decl, &impl);
    decl += closing_;
    impl += closing_;

    FileWrite writes[2];
    const char* paths[2] = {header_name, cpp_name};
    const std::string* texts[2] = {&decl, &impl};
    for (int i = 0; i < 2; i++) {
        if (!File_Open(&writes[i], paths[i], reason, sizeof reason)) {
            if (i == 1) File_Discard(&writes[0]);
            fprintf(stderr, "%s\n", reason);
            return -1;
        }
        fwrite(texts[i]->data(), 1, texts[i]->size(), writes[i].file);
    }
    if (!File_CommitAll(writes, 2, reason, sizeof reason)) {
        fprintf(stderr, "%s\n", reason);
        return -1;
    }
    return 0;
}
