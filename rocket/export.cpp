// export: tracks as C++ source (see export.h).
#include "rocket/export.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

// The "C" number format for the calling thread while alive: "%f" must print a
// point even when the program runs under a locale with a decimal comma. Only
// this thread is switched, and only for the duration of one call.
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

const char* key_type_to_string(key_type type) {
    switch (type) {
        case KEY_STEP: return "KEY_STEP";
        case KEY_LINEAR: return "KEY_LINEAR";
        case KEY_SMOOTH: return "KEY_SMOOTH";
        case KEY_RAMP: return "KEY_RAMP";
    }
    return "";
}

static std::string _Export_Identifier(const char* name) {
    std::string id = name;
    for (char& c : id)
        if (c == ':') c = '_';
    return id;
}

void start_save_sync(const char* header_name, const char* cpp_name) {
    FILE* file = fopen(header_name, "w");
    if (!file) {
        printf("Cannot write tracks: No such directory/file %s\n", header_name);
        return;
    }
    fputs("// sync data declaration\n", file);
    fputs("#ifdef SYNC_PLAYER\n", file);
    fputs("#pragma once\n", file);
    fputs(includeLine_, file);
    fclose(file);

    file = fopen(cpp_name, "w");
    if (!file) {
        perror("Error opening file");
        return;
    }
    fputs("// sync data implementation\n", file);
    fputs("#ifdef SYNC_PLAYER\n", file);
    fputs(includeLine_, file);
    fclose(file);
}

void save_sync(const sync_track* t, const char* header_name, const char* cpp_name) {
    FILE* header = fopen(header_name, "a");
    FILE* cpp = header ? fopen(cpp_name, "a") : nullptr;
    if (!cpp) {
        perror("Error opening file");
        if (header) fclose(header);
        return;
    }

    CNumbers numbers;
    std::string id = _Export_Identifier(t->name);
    fprintf(cpp, "static track_key %s_keys[] = {", id.c_str());
    for (int32_t i = 0; i < t->num_keys; i++) {
        const track_key* k = &t->keys[i];
        fprintf(cpp, "{ %d, %f, %s}, ", k->row, (double)k->value, key_type_to_string(k->type));
    }
    fputs("};\n", cpp);

    fprintf(header, "extern sync_track* %s;\n", id.c_str());

    fprintf(cpp, "static sync_track %s_array = { \"%s\", ", id.c_str(), t->name);
    fprintf(cpp, "%s_keys", id.c_str());
    fprintf(cpp, ",%d};\n", t->num_keys);
    fprintf(cpp, "sync_track* %s = &%s_array;\n", id.c_str(), id.c_str());

    fclose(header);
    fclose(cpp);
}

void end_save_sync(const char* header_name, const char* cpp_name) {
    for (const char* path : {header_name, cpp_name}) {
        FILE* file = fopen(path, "a");
        if (!file) {
            perror("Error opening file");
            return;
        }
        fputs(closing_, file);
        fclose(file);
    }
}
