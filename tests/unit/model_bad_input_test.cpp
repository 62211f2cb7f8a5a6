// Bad model files: every reader either rejects the file (the loader then tries the next one)
// or loads what is sound in it, and never crashes, hangs, allocates without bound or draws
// with an index outside its group. One table for the known faults, then every truncation and
// random damage of sound files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "model_fixtures.h"
#include "objects/model_files.h"
#include "support/temp_folder.h"

namespace {

using fixtures::Bytes;
using fixtures::cacheBytes;
using fixtures::chunk;

// The expected results in the table are brace-initialised in this order: the reader's return value
// (0 for a rejection), the groups left in the object, and the faces summed over them. {1, 1, 0} is
// therefore a file that was accepted with one group but lost all its faces.
struct Outcome {
    int result;
    int groups;
    int faces;
};

// Takes the bytes through a real file, because the readers open a path. The temporary folder is
// new on each call, so no input sees the files of the one before.
Outcome readBytes(ModelFileKind kind, const std::string& bytes) {
    TempFolder folder("bad");
    std::string name = std::string("m.") + modelExtension(kind);
    folder.write(name, bytes);
    SceneObject object;
    ModelReadOptions options;
    int result = readModelFile(object, folder.file(name), kind, options);
    // Checked before the result is looked at, so an object must be consistent after a rejection
    // too. The truncation, damage and fuzz tests rely on this check, as they mostly predict no
    // outcome.
    fixtures::expectConsistent(object);
    if (result == 0) {
        EXPECT_FALSE(options.failure.empty()) << "a rejection says why";
    }
    return {result, object.groupCount, fixtures::totalsOf(object).faces};
}

// The header of a little-endian version-2 cache with `groups` groups.
Bytes cacheHeader(int32_t groups) {
    Bytes out;
    // 34 is the length of the text that follows it. The header takes 1 + 34 + 1 + 1 + 4 = 41
    // bytes, so a file cut to 20 bytes ends inside the text.
    out.u8(34).text("IX86 VelorinEngine <****tarku****>").u8(2).u8(0).i32(groups);
    return out;
}

// One group record up to its vertex count.
Bytes& groupStart(Bytes& out, int32_t vertices) {
    return out.i32(0).u8(0).i32(vertices);
}

// Builds a one-group cache whose counts are written as given while the data behind them stays
// small: at most three vertices, no texture coordinates, one material and one triangle. A larger
// count thus claims more than the file holds. The counts (3, 0, 1, 1, 1) match the data and give
// the sound reference file.
std::string cacheWithCounts(int32_t vertexCount, int32_t texCount, int32_t materialCount,
                            int32_t faceCount, int32_t lightmapFlag) {
    Bytes out = cacheHeader(1);
    groupStart(out, vertexCount);
    // Clamped to 0..3 so that a huge or negative count costs no memory here: 100000000 writes
    // three vertices, -3 writes none, and 2 writes two.
    int written = vertexCount < 0 ? 0 : vertexCount > 3 ? 3 : vertexCount;
    for (int i = 0; i < written * 2 * 3; ++i) out.f32(0);  // vertices and normals
    out.i32(texCount).i32(materialCount).u8(0).i32(faceCount);
    // The corners are 0, 1, 2 whatever the vertex count. With a count of 2, corner 2 lies outside
    // the group, and the table expects the group to stay with no face.
    for (int i = 0; i < 3; ++i) out.u16(static_cast<uint16_t>(i));  // one triangle
    for (int i = 0; i < 3; ++i) out.f32(0);
    out.i32(lightmapFlag);
    // Twelve values, 48 bytes, and the colours after them take another 48. Cutting 60 bytes off
    // the sound file therefore removes all the colours and the last 12 bytes of these.
    if (lightmapFlag)
        for (int i = 0; i < 12; ++i) out.i32(i);
    for (int i = 0; i < 12; ++i) out.f32(1);  // ambient, diffuse, specular
    return out.str();
}

// Wraps mesh content in the chunks a 3DS reader descends through: main, editor, then a material
// named "m" and an object named "o" holding the mesh. list3ds names the same "m", so its triangles
// find this material.
std::string mesh3ds(const std::string& meshContent) {
    std::string editor = chunk(0xAFFF, chunk(0xA000, Bytes().cstr("m").str())) +
                         chunk(0x4000, Bytes().cstr("o").str() + chunk(0x4100, meshContent));
    return chunk(0x4D4D, chunk(0x3D3D, editor));
}

// The declared count and the vertices really written are separate, so a chunk can claim 60000
// vertices and hold three.
std::string vertices3ds(uint16_t declared, int present) {
    Bytes out;
    out.u16(declared);
    // The coordinates just count up: three vertices are (0,1,2), (3,4,5) and (6,7,8). They lie on
    // one line, so the triangles have no area, yet the table expects them to be counted.
    for (int i = 0; i < present * 3; ++i) out.f32(static_cast<float>(i));
    return chunk(0x4110, out.str());
}

// The number of corners must be a multiple of three, since the loop reads them in threes. Each
// face is written as three corners and a fourth 16-bit value, left 0. The nested chunks, here
// material lists, go after the faces inside the same chunk.
std::string faces3ds(uint16_t declared, std::vector<uint16_t> corners, const std::string& nested) {
    Bytes out;
    out.u16(declared);
    for (size_t i = 0; i < corners.size(); i += 3)
        out.u16(corners[i]).u16(corners[i + 1]).u16(corners[i + 2]).u16(0);
    return chunk(0x4120, out.str() + nested);
}

std::string list3ds(uint16_t declared, std::vector<uint16_t> triangles) {
    Bytes out;
    out.cstr("m").u16(declared);
    for (uint16_t t : triangles) out.u16(t);
    return chunk(0x4130, out.str());
}

TEST(BadModelFiles, EachKnownFaultGetsItsSoundResult) {
    const std::string goodCache = cacheWithCounts(3, 0, 1, 1, 1);
    // Puts both triangles of the two-face meshes in material "m", so those cases leave no unlisted
    // triangle.
    const std::string all = list3ds(2, {0, 1});
    // The expected results differ by format. A cache with a count its data cannot fill is rejected
    // whole. A 3DS file keeps its group and loses the damaged part, and is rejected when no mesh
    // is found. An OBJ is accepted even when empty, with no group, and drops faces one by one: of
    // the five faces with odd indices, one remains.
    struct Case {
        const char* what;
        ModelFileKind kind;
        std::string bytes;
        Outcome expected;
    } cases[] = {
        {"sound cache (reference)", ModelFileKind::Cache, goodCache, {1, 1, 1}},
        {"cache: empty file", ModelFileKind::Cache, "", {0, 0, 0}},
        {"cache: cut inside the header", ModelFileKind::Cache, goodCache.substr(0, 20), {0, 0, 0}},
        {"cache: cut in the last colour",
         ModelFileKind::Cache,
         goodCache.substr(0, goodCache.size() - 1),
         {0, 0, 0}},
        {"cache: 2^31-1 groups", ModelFileKind::Cache, cacheHeader(0x7fffffff).str(), {0, 0, 0}},
        {"cache: negative group count", ModelFileKind::Cache, cacheHeader(-1).str(), {0, 0, 0}},
        {"cache: vertex count past the end",
         ModelFileKind::Cache,
         cacheWithCounts(100000000, 0, 1, 1, 1),
         {0, 0, 0}},
        {"cache: negative vertex count",
         ModelFileKind::Cache,
         cacheWithCounts(-3, 0, 1, 1, 1),
         {0, 0, 0}},
        {"cache: texture coordinates past the end",
         ModelFileKind::Cache,
         cacheWithCounts(3, 50000000, 1, 1, 1),
         {0, 0, 0}},
        {"cache: material count past the end",
         ModelFileKind::Cache,
         cacheWithCounts(3, 0, 1000000, 1, 1),
         {0, 0, 0}},
        {"cache: face count past the end",
         ModelFileKind::Cache,
         cacheWithCounts(3, 0, 1, 0x40000000, 1),
         {0, 0, 0}},
        {"cache: lightmap coordinates past the end",
         ModelFileKind::Cache,
         cacheWithCounts(3, 0, 1, 1, 1).substr(0, goodCache.size() - 60),
         {0, 0, 0}},
        {"cache: face index outside the group",
         ModelFileKind::Cache,
         cacheWithCounts(2, 0, 1, 1, 1),
         {1, 1, 0}},

        {"3ds: sound mesh (reference)",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(3, 3) + faces3ds(2, {0, 1, 2, 2, 1, 0}, all)),
         {1, 1, 2}},
        {"3ds: empty file", ModelFileKind::ThreeDs, "", {0, 0, 0}},
        {"3ds: main chunk cut to 4 bytes", ModelFileKind::ThreeDs, "\x4d\x4d\x10\x00", {0, 0, 0}},
        {"3ds: main chunk longer than the file, no mesh",
         ModelFileKind::ThreeDs,
         Bytes().u16(0x4D4D).u32(1000).str() + chunk(0x3D3D, ""),
         {0, 0, 0}},
        {"3ds: chunk length 0",
         ModelFileKind::ThreeDs,
         mesh3ds(Bytes().u16(0x4110).u32(0).str() + vertices3ds(3, 3)),
         {1, 1, 0}},
        {"3ds: vertex count past its chunk",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(60000, 3) + faces3ds(2, {0, 1, 2, 2, 1, 0}, all)),
         {1, 1, 0}},
        {"3ds: face count past its chunk",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(3, 3) + faces3ds(9, {0, 1, 2}, all)),
         {1, 1, 0}},
        {"3ds: list count past its chunk",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(3, 3) + faces3ds(2, {0, 1, 2, 2, 1, 0}, list3ds(40000, {0, 1}))),
         {1, 1, 2}},  // the damaged list is empty: both triangles show in the default grey
        {"3ds: list names triangles that do not exist",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(3, 3) + faces3ds(2, {0, 1, 2, 2, 1, 0}, list3ds(3, {5, 1, 65535}))),
         {1, 1, 2}},  // triangle 1 in its material, the unlisted 0 in the default grey
        {"3ds: face names a vertex that does not exist",
         ModelFileKind::ThreeDs,
         mesh3ds(vertices3ds(3, 3) + faces3ds(2, {0, 1, 3, 2, 1, 0}, all)),
         {1, 1, 1}},
        {"3ds: name without terminator",
         ModelFileKind::ThreeDs,
         chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string(40, 'n')))),
         {0, 0, 0}},

        {"obj: empty file", ModelFileKind::Obj, "", {1, 0, 0}},
        {"obj: binary garbage",
         ModelFileKind::Obj,
         std::string("\0\xff\x7f v\0f\n\n\r", 10),
         {1, 0, 0}},
        {"obj: indices 0, negative, past the group and beyond 32 bits",
         ModelFileKind::Obj,
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nf -1 2 3\nf 1 2 4\nf 1 2 99999999999999999999\nf 1 2 "
         "3\n",
         {1, 1, 1}},
        {"obj: faces before any vertex", ModelFileKind::Obj, "f 1 2 3\nf 4 5 6\n", {1, 0, 0}},
        {"obj: a corner missing",
         ModelFileKind::Obj,
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 1/1 2/2 3/3\n",
         {1, 1, 0}},
    };
    for (const Case& c : cases) {
        // readBytes adds its own checks for consistency and a stated reason, so a case can fail
        // there even when all three numbers match.
        Outcome got = readBytes(c.kind, c.bytes);
        EXPECT_EQ(got.result, c.expected.result) << c.what;
        EXPECT_EQ(got.groups, c.expected.groups) << c.what;
        EXPECT_EQ(got.faces, c.expected.faces) << c.what;
    }
}

// Sound files of each kind, to cut and damage.
std::vector<std::pair<ModelFileKind, std::string>> soundFiles() {
    // Fuller than mesh3ds: the material also has a colour, a transparency and a texture name, and
    // the mesh has texture coordinates, so cuts and damage reach those chunks as well.
    std::string threeDs = chunk(
        0x4D4D,
        chunk(0x3D3D,
              chunk(0xAFFF, chunk(0xA000, Bytes().cstr("m").str()) +
                                chunk(0xA020, chunk(0x0011, "\x10\x20\x30")) +
                                chunk(0xA050, chunk(0x0030, Bytes().u16(30).str())) +
                                chunk(0xA200, chunk(0xA300, Bytes().cstr("rock.png").str()))) +
                  chunk(0x4000,
                        Bytes().cstr("o").str() +
                            chunk(0x4100,
                                  vertices3ds(4, 4) +
                                      faces3ds(2, {0, 1, 2, 0, 2, 3}, list3ds(2, {0, 1})) +
                                      chunk(0x4140,
                                            Bytes().u16(2).f32(0).f32(1).f32(1).f32(0).str())))));
    return {
        {ModelFileKind::Cache, cacheBytes(fixtures::sampleCache())},
        {ModelFileKind::Cache, cacheBytes(fixtures::sampleCache(), true, 1)},
        {ModelFileKind::ThreeDs, threeDs},
        {ModelFileKind::Obj,
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nf 1/1 2/2 3/1\nv 2 2 2\nv 3 2 2\nv 2 3 2\nf 4 "
         "5 6\n"},
    };
}

TEST(BadModelFiles, EveryTruncationOfASoundFileIsRejectedOrReadSoundly) {
    for (const auto& file : soundFiles())
        for (size_t length = 0; length < file.second.size(); ++length) {
            // The length stops one short of the full size, so the whole file is never read here.
            // Length 0 gives the empty file.
            Outcome got = readBytes(file.first, file.second.substr(0, length));
            // A cache missing even its last byte must be refused. The other formats may keep what
            // came before the cut, so for them only the checks in readBytes apply.
            if (file.first == ModelFileKind::Cache) {
                EXPECT_EQ(got.result, 0) << "cache cut to " << length;
            }
        }
}

TEST(BadModelFiles, RandomDamageNeverBreaksTheReaders) {
    // The fixed seed gives the same damage on every run, so a failure can be repeated. Adding or
    // reordering sound files changes the damage done to those after them.
    std::mt19937 random(7);
    for (const auto& file : soundFiles())
        for (int trial = 0; trial < 300; ++trial) {
            // A fresh copy for each trial, so damage does not build up from one trial to the next.
            std::string bytes = file.second;
            // One to four writes. Two may hit the same byte, or a byte may get the value it had,
            // so a trial can leave the file nearly or wholly unchanged. No result is therefore
            // expected.
            int damage = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < damage; ++i)
                bytes[random() % bytes.size()] = static_cast<char>(random());
            readBytes(file.first, bytes);  // the invariants are checked inside
        }
}

// Every input the fuzzers found a fault with is kept under tests/data/fuzz/<target>/ and read
// again here through the real reader, with the seeds the fuzzers start from.
TEST(BadModelFiles, FuzzFindingsAndSeedsAreReadSoundly) {
    // The first member is the folder name looked for under both roots, the second the reader its
    // files go to.
    const std::pair<const char*, ModelFileKind> targets[] = {
        {"model_3ds", ModelFileKind::ThreeDs},
        {"model_obj", ModelFileKind::Obj},
        {"model_cache", ModelFileKind::Cache},
        {"model_gltf", ModelFileKind::Gltf},  // a binary .glb where the bytes say so
    };
    int inputs = 0;
    for (const auto& target : targets) {
        for (const std::string root : {"/tests/data/fuzz/", "/fuzz/seeds/"}) {
            std::filesystem::path folder = std::string(VELORIN_SOURCE_DIR) + root + target.first;
            // A target may have a folder under only one of the roots. Without this test the
            // directory iterator would throw on the absent one.
            if (!std::filesystem::is_directory(folder)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                // Binary mode keeps line-end bytes as they are, so the reader gets exactly the
                // stored input.
                std::ifstream in(entry.path(), std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
                // Names the input in the failure messages raised inside readBytes, which knows
                // only the bytes.
                SCOPED_TRACE(entry.path().string());
                ModelFileKind kind = target.second;
                // A .glb begins with the four bytes "glTF". An input shorter than that compares
                // unequal and stays with the text reader.
                if (kind == ModelFileKind::Gltf && bytes.compare(0, 4, "glTF") == 0)
                    kind = ModelFileKind::Glb;
                readBytes(kind, bytes);  // the invariants are checked inside
                ++inputs;
            }
        }
    }
    // Absent folders are skipped silently, so a wrong source path would otherwise let the test
    // pass without reading anything.
    EXPECT_GT(inputs, 0) << "the seeds at least are there";
}

}  // namespace
