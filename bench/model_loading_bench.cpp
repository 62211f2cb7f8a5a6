// Model loading: the OBJ, 3DS, model-cache and glTF (through Assimp) readers on a model of
// about 100k triangles (a 225 x 225 height field, generated here), the cache against a plain
// read of its bytes, the glTF reader against Assimp's import alone, and the vertex normals of
// one 100k-triangle group.
//
// Built a second time as model_loading_reference_bench, with tinyobjloader and lib3ds reading
// the same files, when those libraries are installed (VELORIN_BENCH_REFERENCE).
//
// With VELORIN_BENCH_MODELS=<folder> in the environment the program only writes grid.obj,
// grid.3ds, grid.gfx and grid.glb into that folder and exits (bench/model_info_vs_peers.sh and
// bench/gltf_vs_assimp_info.sh time whole processes on them).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objects/model_files.h"

#ifdef VELORIN_BENCH_REFERENCE
#include <lib3ds/file.h>
#include <tiny_obj_loader.h>
#endif

namespace {

constexpr int kGridEdge = 225;  // 50,625 vertices, 100,352 triangles
constexpr int kMeshEdge = 113;  // four 3DS meshes of 12,769 vertices: 100,352 triangles

float heightAt(int x, int z) {
    return 3.0f * std::sin(x * 0.173f) * std::cos(z * 0.131f);
}

struct BenchFiles {
    std::string folder, obj, threeDs, cache, glb;
    bool keep = false;

    // In a fresh temporary folder, removed at exit; or kept in `keptFolder`.
    explicit BenchFiles(const char* keptFolder = nullptr) {
        char pattern[] = "/tmp/velorin_model_bench_XXXXXX";
        keep = keptFolder != nullptr;
        folder = keep ? std::string(keptFolder) : std::string(mkdtemp(pattern));
        obj = folder + "/grid.obj";
        threeDs = folder + "/grid.3ds";
        glb = folder + "/grid.glb";
        writeObj();
        write3ds();
        writeGlb(glb, kGridEdge);
        if (keep) writeGlb(folder + "/tiny.glb", 2);  // two triangles, for the start-up
        SceneObject object;
        ModelReadOptions options;
        readObj(object, obj, options);
        cache = folder + "/grid.obj";
        writeModelCache(object, cache);  // cache becomes grid.gfx
    }
    ~BenchFiles() {
        if (keep) return;
        std::remove(obj.c_str());
        std::remove(threeDs.c_str());
        std::remove(glb.c_str());
        std::remove(cache.c_str());
        rmdir(folder.c_str());
    }

    void writeObj() const {
        FILE* file = std::fopen(obj.c_str(), "w");
        std::fprintf(file, "# height field\no grid\n");
        for (int z = 0; z < kGridEdge; ++z)
            for (int x = 0; x < kGridEdge; ++x)
                std::fprintf(file, "v %.6f %.6f %.6f\n", x * 0.5f, heightAt(x, z), z * -0.5f);
        for (int z = 0; z + 1 < kGridEdge; ++z)
            for (int x = 0; x + 1 < kGridEdge; ++x) {
                int a = z * kGridEdge + x + 1, b = a + 1, c = a + kGridEdge, d = c + 1;
                std::fprintf(file, "f %d %d %d\nf %d %d %d\n", a, c, b, b, c, d);
            }
        std::fclose(file);
    }

    void write3ds() const {
        std::string editor = chunk(0xAFFF, chunk(0xA000, std::string("ground", 7)) +
                                               chunk(0xA020, chunk(0x0011, "\x80\x90\xA0")));
        for (int part = 0; part < 4; ++part) {
            std::string vertices = u16(kMeshEdge * kMeshEdge), mapping = vertices;
            for (int z = 0; z < kMeshEdge; ++z)
                for (int x = 0; x < kMeshEdge; ++x) {
                    int gx = x + (part % 2) * (kMeshEdge - 1),
                        gz = z + (part / 2) * (kMeshEdge - 1);
                    vertices += f32(gx * 0.5f) + f32(heightAt(gx, gz)) + f32(gz * -0.5f);
                    mapping += f32(x / float(kMeshEdge)) + f32(z / float(kMeshEdge));
                }
            int triangles = 2 * (kMeshEdge - 1) * (kMeshEdge - 1);
            std::string faces = u16(static_cast<uint16_t>(triangles)),
                        list = std::string("ground", 7) + u16(static_cast<uint16_t>(triangles));
            for (int z = 0; z + 1 < kMeshEdge; ++z)
                for (int x = 0; x + 1 < kMeshEdge; ++x) {
                    uint16_t a = static_cast<uint16_t>(z * kMeshEdge + x), b = a + 1;
                    uint16_t c = static_cast<uint16_t>(a + kMeshEdge), d = c + 1;
                    faces += u16(a) + u16(c) + u16(b) + u16(7) + u16(b) + u16(c) + u16(d) + u16(7);
                }
            for (int t = 0; t < triangles; ++t) list += u16(static_cast<uint16_t>(t));
            std::string mesh = chunk(0x4110, vertices) +
                               chunk(0x4120, faces + chunk(0x4130, list)) + chunk(0x4140, mapping);
            editor += chunk(
                0x4000, "part" + std::to_string(part) + std::string(1, '\0') + chunk(0x4100, mesh));
        }
        std::string file = chunk(0x4D4D, chunk(0x3D3D, editor));
        FILE* out = std::fopen(threeDs.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }

    // The height field (`edge` x `edge` vertices) as one glTF mesh in a binary .glb: positions
    // and 16-bit indices.
    static void writeGlb(const std::string& path, int edge) {
        const int kGridEdge = edge;
        std::string bin;
        for (int z = 0; z < kGridEdge; ++z)
            for (int x = 0; x < kGridEdge; ++x)
                bin += f32(x * 0.5f) + f32(heightAt(x, z)) + f32(z * -0.5f);
        size_t positions = bin.size();
        for (int z = 0; z + 1 < kGridEdge; ++z)
            for (int x = 0; x + 1 < kGridEdge; ++x) {
                uint16_t a = static_cast<uint16_t>(z * kGridEdge + x), b = a + 1;
                uint16_t c = static_cast<uint16_t>(a + kGridEdge), d = c + 1;
                bin += u16(a) + u16(c) + u16(b) + u16(b) + u16(c) + u16(d);
            }
        size_t indices = bin.size() - positions;
        while (bin.size() % 4) bin.push_back('\0');
        int vertices = kGridEdge * kGridEdge;
        std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
            "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
            "{\"POSITION\":0},\"indices\":1}]}],\"accessors\":[{\"bufferView\":0,"
            "\"componentType\":5126,\"count\":" +
            std::to_string(vertices) +
            ",\"type\":\"VEC3\",\"min\":[0,-3,-112],\"max\":[112,3,0]},{\"bufferView\":1,"
            "\"componentType\":5123,\"count\":" +
            std::to_string(indices / 2) +
            ",\"type\":\"SCALAR\"}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,"
            "\"byteLength\":" +
            std::to_string(positions) +
            "},{\"buffer\":0,\"byteOffset\":" + std::to_string(positions) +
            ",\"byteLength\":" + std::to_string(indices) +
            "}],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + "}]}";
        while (json.size() % 4) json.push_back(' ');
        std::string file = "glTF" + u32(2) +
                           u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
                           u32(static_cast<uint32_t>(json.size())) + "JSON" + json +
                           u32(static_cast<uint32_t>(bin.size())) + std::string("BIN\0", 4) + bin;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }

    static std::string u16(uint16_t value) {
        return std::string{char(value & 0xFF), char(value >> 8)};
    }
    static std::string u32(uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }
    static std::string f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return u32(bits);
    }
    static std::string chunk(uint16_t id, const std::string& payload) {
        return u16(id) + u32(static_cast<uint32_t>(payload.size() + 6)) + payload;
    }
};

const BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

const bool kOnlyWriteModels = [] {
    const char* folder = std::getenv("VELORIN_BENCH_MODELS");
    if (!folder) return false;
    BenchFiles written(folder);
    std::exit(0);
}();

// The engine keeps large blocks in the heap instead of fresh mappings (main.cpp); the
// readers are measured in the same setting, and so are the libraries they are compared with.
const bool kEngineHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return true;
}();

void countTriangles(benchmark::State& state, const SceneObject& object) {
    double triangles = 0;
    for (const MeshGroup& group : object.groups)
        for (const MeshMaterial& material : group.materials) triangles += material.faceCount;
    state.counters["triangles"] = triangles;
}

// One reader on one of the generated files, a fresh object each time.
void readModel(benchmark::State& state, ModelFileKind kind, const std::string& path) {
    for (auto _ : state) {
        SceneObject object;
        ModelReadOptions options;
        benchmark::DoNotOptimize(readModelFile(object, path, kind, options));
    }
    SceneObject object;
    ModelReadOptions options;
    readModelFile(object, path, kind, options);
    countTriangles(state, object);
}

void ObjReader(benchmark::State& state) {
    readModel(state, ModelFileKind::Obj, files().obj);
}
BENCHMARK(ObjReader)->Unit(benchmark::kMillisecond);

void ThreeDsReader(benchmark::State& state) {
    readModel(state, ModelFileKind::ThreeDs, files().threeDs);
}
BENCHMARK(ThreeDsReader)->Unit(benchmark::kMillisecond);

void CacheReader(benchmark::State& state) {
    readModel(state, ModelFileKind::Cache, files().cache);
}
BENCHMARK(CacheReader)->Unit(benchmark::kMillisecond);

void GlbReader(benchmark::State& state) {
    readModel(state, ModelFileKind::Glb, files().glb);
}
BENCHMARK(GlbReader)->Unit(benchmark::kMillisecond);

// The yardstick for the glTF reader: Assimp's import of the same file with the same steps,
// and nothing made of it.
void AssimpImportOnly(benchmark::State& state) {
    const unsigned steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                           aiProcess_SortByPType | aiProcess_SplitLargeMeshes |
                           aiProcess_ValidateDataStructure;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(files().glb, steps);
        if (!scene || scene->mNumMeshes != 1) {
            state.SkipWithError(importer.GetErrorString());
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(AssimpImportOnly)->Unit(benchmark::kMillisecond);

// The floor for the cache: open the file, read all its bytes into fresh memory, close it.
void CacheRawRead(benchmark::State& state) {
    const std::string& path = files().cache;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::vector<char> bytes(static_cast<size_t>(size));
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(CacheRawRead)->Unit(benchmark::kMillisecond);

void VertexNormals(benchmark::State& state) {
    SceneObject object;
    ModelReadOptions options;
    readObj(object, files().obj, options);
    countTriangles(state, object);
    for (auto _ : state) {
        computeNormals(object);
        benchmark::DoNotOptimize(object.groups[0].normals.data());
    }
}
BENCHMARK(VertexNormals)->Unit(benchmark::kMillisecond);

#ifdef VELORIN_BENCH_REFERENCE
void TinyObjLoader(benchmark::State& state) {
    const std::string& path = files().obj;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        benchmark::DoNotOptimize(
            tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str()));
    }
}
BENCHMARK(TinyObjLoader)->Unit(benchmark::kMillisecond);

void Lib3ds(benchmark::State& state) {
    const std::string& path = files().threeDs;
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        benchmark::DoNotOptimize(file);
        lib3ds_file_free(file);
    }
}
BENCHMARK(Lib3ds)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
