// FBX loading speed: the reader alone on the larger shared samples, and the
// importer's mesh conversion. Samples are read from the shared folder next
// to the source tree (or RUVO_SHARED_DIR); without it the benchmarks report
// an error and skip.
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-fbxreader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::vector<char> _Bench_ReadSample(const char* name) {
    std::string root = std::string(__FILE__);
    root = root.substr(0, root.rfind('/')) + "/../../shared";
    if (const char* env = getenv("RUVO_SHARED_DIR")) root = env;
    std::string path = root + "/fbx-samples/" + name;
    std::vector<char> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        fclose(f);
    }
    return bytes;
}

static void BM_ReadSample(benchmark::State& state, const char* name) {
    std::vector<char> bytes = _Bench_ReadSample(name);
    if (bytes.empty()) {
        state.SkipWithError("shared fbx-samples folder absent");
        return;
    }
    FBXLoadOptions options = {};
    options.target_axes = FBXAxes_RightHandedYUp;
    options.target_unit_meters = 1.0;
    for (auto _ : state) {
        FBXError error;
        FBXScene* scene = FBXReader_LoadMemory(bytes.data(), bytes.size(), &options, &error);
        benchmark::DoNotOptimize(scene);
        FBXReader_Free(scene);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK_CAPTURE(BM_ReadSample, binary_character, "maya_character_7500_binary.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, binary_suzanne_zlib,
                  "blender_suzanne_multimaterial_7400_binary.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, ascii_lights, "motionbuilder_lights_7700_ascii.fbx");
BENCHMARK_CAPTURE(BM_ReadSample, ascii_6100, "blender_279_default_6100_ascii.fbx");

static void BM_ConvertMesh(benchmark::State& state) {
    std::vector<char> bytes = _Bench_ReadSample("blender_suzanne_multimaterial_7400_binary.fbx");
    FBXScene* scene = bytes.empty()
                          ? nullptr
                          : FBXReader_LoadMemory(bytes.data(), bytes.size(), nullptr, nullptr);
    if (!scene || !scene->meshes.count) {
        state.SkipWithError("shared fbx-samples folder absent");
        return;
    }
    FBXMesh* mesh = scene->meshes[0];
    for (auto _ : state) {
        Mesh* converted = _FBX_LoadMesh(mesh); // meshes are never released; a few MB in all
        benchmark::DoNotOptimize(converted);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)mesh->num_triangles);
    FBXReader_Free(scene);
}
BENCHMARK(BM_ConvertMesh)->Iterations(200);

BENCHMARK_MAIN();
