// FBX loading speed: the whole import (reader and conversion into an engine
// scene) of every valid shared sample, the reader alone on the larger ones,
// and the importer's mesh conversion. The import of the largest sample is
// also given per megabyte (bytes_per_second). Samples are read from the
// shared folder next to the source tree (or RUVO_SHARED_DIR); without it the
// benchmarks report an error and skip.
//
// Run from the build tree: ./bench/fbx_bench [benchmark flags]
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-fbxreader.h"
#include "ruvo/ruvo-log.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Reads a whole sample into memory, from the shared folder two levels above this source file's
// directory or from RUVO_SHARED_DIR when that is set. A file that cannot be opened gives an empty
// vector, and every caller takes empty to mean the folder is absent.
static std::vector<char> _Bench_ReadSample(const char* name) {
    std::string root = std::string(__FILE__);
    root = root.substr(0, root.rfind('/')) + "/../../shared";
    // The variable replaces the whole root; it is not appended to the path built above.
    if (const char* env = getenv("RUVO_SHARED_DIR")) root = env;
    std::string path = root + "/fbx-samples/" + name;
    std::vector<char> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        // Reads 64 KiB at a time until fread returns 0, so the end of the file and a read error
        // both simply end the loop.
        char chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        fclose(f);
    }
    return bytes;
}

// The import and reader-only benchmarks share these options, so both convert into a right-handed,
// Y-up scene in metres and their figures compare.
static FBXLoadOptions _Bench_ImportOptions() {
    FBXLoadOptions options = {};
    options.target_axes = FBXAxes_RightHandedYUp;
    options.target_unit_meters = 1.0;
    return options;
}

// The engine never releases scenes; the benchmark does, so that thousands of
// imports fit in memory.
static void _Bench_FreeNode(Node* node) {
    // Frees depth first, the children before the node whose array holds them; a null node ends the
    // recursion.
    if (!node) return;
    for (int64_t i = 0; i < DynamicArray_CountNode(node->children); ++i)
        _Bench_FreeNode(DynamicArray_GetNode(node->children, i));
    if (Mesh* mesh = node->mesh) {
        // Normals may share the positions buffer; freeing it twice would corrupt the heap, so
        // normals are freed only when they are a separate block.
        if (mesh->normals != mesh->positions) free(mesh->normals);
        free(mesh->positions);
        free(mesh->uvs);
        free(mesh->colors);
        free(mesh->indices);
        free(mesh);
    }
    free(node->light);
    free(node->transform);
    // The children array's items and the array itself are separate blocks.
    free(node->children->items);
    free(node->children);
    free(node);
}

static void _Bench_FreeScene(Scene* scene) {
    // The node tree goes first, then each material's name and the material, then the arrays' items
    // and headers, and the scene last.
    _Bench_FreeNode(scene->rootNode);
    for (int64_t i = 0; i < DynamicArray_CountMaterial(scene->materials); ++i) {
        Material* material = DynamicArray_GetMaterial(scene->materials, i);
        free(material->name);
        free(material);
    }
    free(scene->materials->items);
    free(scene->materials);
    free(scene->meshes->items);
    free(scene->meshes);
    free(scene);
}

// What FBX_Load does after opening the file: read, then convert.
static void BM_Import(benchmark::State& state, const char* name) {
    // The file is read once, outside the timed loop, so the iterations time parsing from memory
    // and conversion, not disk access.
    std::vector<char> bytes = _Bench_ReadSample(name);
    if (bytes.empty()) {
        state.SkipWithError("shared fbx-samples folder absent");
        return;
    }
    FBXLoadOptions options = _Bench_ImportOptions();
    // The level is saved here and restored after the loop, so the quiet covers only the timed
    // imports.
    int level = Log_GetLevel();
    Log_SetLevel(0); // the conversion logs every node
    for (auto _ : state) {
        FBXScene* fbx = FBXReader_LoadMemory(bytes.data(), bytes.size(), &options, nullptr);
        if (!fbx) {
            state.SkipWithError("the sample does not load");
            break;
        }
        // A fresh scene each iteration takes the converted tree.
        Scene* scene = Scene_CreateEmpty();
        _FBX_LoadNode(scene, nullptr, fbx->root_node, 0);
        benchmark::DoNotOptimize(scene->rootNode);
        // Both the converted scene and the reader's result are freed every iteration, so memory
        // stays level however many iterations the library chooses.
        _Bench_FreeScene(scene);
        FBXReader_Free(fbx);
    }
    Log_SetLevel(level);
    // The byte count turns time into throughput: for example, 50 iterations of a 4 MB sample count
    // 200 MB.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}

// Every sample that loads; the last is the largest.
static const char* const kImportSamples[] = {
    "blender_279_default_6100_ascii.fbx",
    "blender_279_default_7400_binary.fbx",
    "blender_279_nested_meshes_7400_binary.fbx",
    "blender_292_circle_7300_ascii.fbx",
    "blender_300_ngon_irregular_7400_binary.fbx",
    "blender_340_z_up_7400_binary.fbx",
    "blender_suzanne_multimaterial_7400_binary.fbx",
    "global_settings.fbx",
    "huesitos.fbx",
    "marvelous_quad_7300_binary.fbx",
    "max_edge_visibility_7500_ascii.fbx",
    "max_transformed_skin_7500_binary.fbx",
    "maya_anim_extrapolation_7200_binary.fbx",
    "maya_bone_radius_7500_ascii.fbx",
    "maya_camera_light_axes_y_up_7700_binary.fbx",
    "maya_cube_6100_binary.fbx",
    "maya_cube_7100_ascii.fbx",
    "maya_cube_7100_binary.fbx",
    "maya_cube_7500_ascii.fbx",
    "maya_cube_7500_binary.fbx",
    "maya_material_chart_7700_ascii.fbx",
    "maya_node_attribute_zoo_7500_ascii.fbx",
    "maya_planar_ngon_7500_ascii.fbx",
    "motionbuilder_lights_7700_ascii.fbx",
    "synthetic_cursed_geometry_7700_ascii.fbx",
    "synthetic_missing_normals_7400_ascii.fbx",
    "maya_character_7500_binary.fbx",
};

// Times the reader alone, from memory into its own scene, with no conversion into engine nodes.
static void BM_ReadSample(benchmark::State& state, const char* name) {
    std::vector<char> bytes = _Bench_ReadSample(name);
    if (bytes.empty()) {
        state.SkipWithError("shared fbx-samples folder absent");
        return;
    }
    FBXLoadOptions options = _Bench_ImportOptions();
    for (auto _ : state) {
        FBXError error;
        FBXScene* scene = FBXReader_LoadMemory(bytes.data(), bytes.size(), &options, &error);
        benchmark::DoNotOptimize(scene);
        FBXReader_Free(scene);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
// Each capture names the run after its label and passes the file name as the benchmark's argument.
BENCHMARK_CAPTURE(BM_ReadSample, binary_character, "maya_character_7500_binary.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, binary_suzanne_zlib,
                  "blender_suzanne_multimaterial_7400_binary.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, ascii_lights, "motionbuilder_lights_7700_ascii.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, ascii_6100, "blender_279_default_6100_ascii.fbx");

// Loads the sample once with no options, outside the loop, then times only the conversion of its
// first mesh.
static void BM_ConvertMesh(benchmark::State& state) {
    std::vector<char> bytes = _Bench_ReadSample("blender_suzanne_multimaterial_7400_binary.fbx");
    FBXScene* scene = bytes.empty()
                          ? nullptr
                          : FBXReader_LoadMemory(bytes.data(), bytes.size(), nullptr, nullptr);
    // An absent folder, a sample that does not load and a sample without meshes all skip with the
    // same message.
    if (!scene || !scene->meshes.count) {
        state.SkipWithError("shared fbx-samples folder absent");
        return;
    }
    FBXMesh* mesh = scene->meshes[0];
    for (auto _ : state) {
        Mesh* converted = _FBX_LoadMesh(mesh); // meshes are never released; a few MB in all
        benchmark::DoNotOptimize(converted);
    }
    // Items are triangles, so the rate reads as triangles a second: 200 iterations of a
    // 1000-triangle mesh count 200000.
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)mesh->num_triangles);
    FBXReader_Free(scene);
}
// The fixed count caps the unreleased converted meshes at 200 copies.
BENCHMARK(BM_ConvertMesh)->Iterations(200);

int main(int argc, char** argv) {
    // Import benchmarks are registered at run time, one per sample, as "BM_Import/" followed by
    // the file name, before Initialize reads the filter flags.
    for (const char* name : kImportSamples) {
        std::string label = std::string("BM_Import/") + name;
        benchmark::RegisterBenchmark(label.c_str(), BM_Import, name);
    }
    benchmark::Initialize(&argc, argv);
    // A flag the library does not know ends the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
