// The model cache: reading both byte orders and both versions, the status byte, texture and
// lightmap names, the version-1 upgrade, and the writer (byte for byte, names, safe replace).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "model_fixtures.h"
#include "objects/model_files.h"
#include "support/temp_folder.h"

namespace {

using fixtures::cacheBytes;
using fixtures::sampleCache;

// Tests the model cache's reader and writer through files in a temporary folder. Most tests turn
// the sample model into a file image with cacheBytes, read that into a SceneObject and compare the
// fields, or the bytes of a file written from it. Reads go through readCache, which also checks
// that the object is consistent; tests that need the failure text or a texture callback call the
// reader with their own options. Where two loaded objects must agree, expectSameModel compares
// them. The log of texture names is global and has to be cleared before a read whose names are
// checked.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The consistency check runs whatever the reader returned, so a rejected file must leave a
// consistent object too. The options are local, so their failure text is gone once this returns.
// The upgrade is off unless asked for, because it rewrites the file.
int readCache(SceneObject& object, const std::string& path, bool upgrade = false) {
    ModelReadOptions options;
    options.upgradeVersion1 = upgrade;
    int result = readModelCache(object, path, options);
    fixtures::expectConsistent(object);
    return result;
}

// The counts are asserted before the loops index both sides, so a shorter model b is not read past
// its end. A failed ASSERT leaves this helper but not the test that called it. Floats are compared
// exactly. Shininess, normal map names and texture numbers are not compared, so equality here says
// nothing about them.
void expectSameModel(const SceneObject& a, const SceneObject& b) {
    ASSERT_EQ(a.groupCount, b.groupCount);
    for (int g = 0; g < a.groupCount; ++g) {
        const MeshGroup& x = a.groups[g];
        const MeshGroup& y = b.groups[g];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.vertices, y.vertices);
        EXPECT_EQ(x.normals, y.normals);
        EXPECT_EQ(x.texCoordCount, y.texCoordCount);
        EXPECT_EQ(x.texCoords, y.texCoords);
        ASSERT_EQ(x.materialCount, y.materialCount);
        for (int m = 0; m < x.materialCount; ++m) {
            const MeshMaterial& p = x.materials[m];
            const MeshMaterial& q = y.materials[m];
            EXPECT_EQ(p.textureName, q.textureName);
            EXPECT_EQ(p.faces, q.faces);
            EXPECT_EQ(p.faceNormals, q.faceNormals);
            EXPECT_EQ(p.lightmapCoords, q.lightmapCoords);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(p.ambient[i], q.ambient[i]);
                EXPECT_EQ(p.diffuse[i], q.diffuse[i]);
                EXPECT_EQ(p.specular[i], q.specular[i]);
            }
        }
    }
}

TEST(ModelCacheReader, ReadsEveryFieldOfAVersionTwoFile) {
    TempFolder folder("cache");
    folder.write("m.gfx", cacheBytes(sampleCache()));
    SceneObject object;
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    ASSERT_EQ(object.groupCount, 2);
    const MeshGroup& quad = object.groups[0];
    EXPECT_EQ(quad.name, "quad");
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.vertices, sampleCache().groups[0].vertices);
    // the stored normals are used as they are, not recomputed
    EXPECT_EQ(quad.normals, sampleCache().groups[0].normals);
    EXPECT_EQ(quad.texCoords, sampleCache().groups[0].texCoords);
    ASSERT_EQ(quad.materialCount, 1);
    const MeshMaterial& stone = quad.materials[0];
    EXPECT_EQ(stone.textureName, "stone");
    EXPECT_EQ(stone.faceCount, 2);
    EXPECT_EQ(stone.faces, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(stone.faceNormals, sampleCache().groups[0].materials[0].faceNormals);
    EXPECT_EQ(stone.lightmapCoords, sampleCache().groups[0].materials[0].lightmapCoords);
    // One channel of each colour is probed, at a different position each time, so that colours
    // read at a wrong offset or in a wrong order can show.
    EXPECT_EQ(stone.ambient[2], 0.3f);
    EXPECT_EQ(stone.diffuse[1], 0.5f);
    EXPECT_EQ(stone.specular[0], 0.7f);
    // The second group's material has neither a texture name nor lightmap coordinates, so this
    // covers the optional parts being absent.
    const MeshMaterial& plain = object.groups[1].materials[0];
    EXPECT_EQ(plain.textureName, "");
    EXPECT_TRUE(plain.lightmapCoords.empty());
    EXPECT_EQ(plain.diffuse[3], 0.5f);
}

TEST(ModelCacheReader, ReadsABigEndianFileExactlyAsTheLittleEndianOne) {
    TempFolder folder("cache");
    folder.write("little.gfx", cacheBytes(sampleCache(), false));
    folder.write("big.gfx", cacheBytes(sampleCache(), true));
    // Guards the test itself: if the two images were equal, the comparison below would prove
    // nothing about byte order.
    ASSERT_NE(readFile(folder.file("little.gfx")), readFile(folder.file("big.gfx")));
    SceneObject little, big;
    ASSERT_EQ(readCache(little, folder.file("little.gfx")), 1);
    ASSERT_EQ(readCache(big, folder.file("big.gfx")), 1);
    expectSameModel(little, big);
}

TEST(ModelCacheReader, UpgradesAVersionOneFileWithComputedNormalsToVersionTwo) {
    TempFolder folder("cache");
    const std::string path = folder.file("OLD.GFX");  // rewritten in place, whatever its case
    // Big-endian and version 1 together, so the rewrite has to change both the byte order and the
    // version.
    const std::string versionOne = cacheBytes(sampleCache(), true, 1);
    folder.write("OLD.GFX", versionOne);

    SceneObject inspected;
    ASSERT_EQ(readCache(inspected, path, false), 1);
    EXPECT_EQ(readFile(path), versionOne) << "reading without the upgrade leaves the file alone";

    SceneObject upgraded;
    ASSERT_EQ(readCache(upgraded, path, true), 1);
    // a version-1 file holds no normals: they are computed
    EXPECT_EQ(upgraded.groups[1].normals[2], 1.0f);
    // Index 9 + 2 is the z value of the fourth vertex (3 * 3 + 2), which the group's single
    // triangle does not name.
    EXPECT_EQ(upgraded.groups[1].normals[9 + 2], 0.0f) << "an unused vertex gets a zero normal";
    std::string rewritten = readFile(path);
    // Keeps the byte probes below, the last one at offset 35, inside the string.
    ASSERT_GT(rewritten.size(), 36u);
    EXPECT_EQ(rewritten[1], 'I') << "rewritten little-endian";
    EXPECT_EQ(rewritten[35], 2) << "rewritten as version 2";
    // A default-constructed directory_iterator is the end of the listing, so the distance is the
    // number of entries. The single one left must be the upgraded file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left beside it";

    SceneObject reread;
    // Read without the upgrade: the file is version 2 by now, so the normals come from the file
    // and must equal those computed during the upgrade.
    ASSERT_EQ(readCache(reread, path), 1);
    expectSameModel(upgraded, reread);
    // Also compared with the source model, because the upgraded and the reread object could share
    // the same mistake.
    EXPECT_EQ(reread.groups[0].vertices, sampleCache().groups[0].vertices);
    EXPECT_EQ(reread.groups[0].materials[0].textureName, "stone");
}

TEST(ModelCacheReader, GroupWithoutTexCoordsGetsOneZeroPairPerVertex) {
    fixtures::CacheModel model = sampleCache();
    model.groups[0].texCoords.clear();
    model.groups[1].texCoords = {0.5f, 0.5f};  // fewer than the vertices
    TempFolder folder("cache");
    folder.write("m.gfx", cacheBytes(model));
    SceneObject object;
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    // The reader fills up to one pair per vertex. Four vertices need 4 * 2 = 8 floats: the first
    // group stored none and gets eight zeros, the second stored one pair and gets three zero pairs
    // after it.
    EXPECT_EQ(object.groups[0].texCoordCount, 4);
    EXPECT_EQ(object.groups[0].texCoords, std::vector<float>(8, 0.0f));
    EXPECT_EQ(object.groups[1].texCoords, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0, 0, 0}));
}

// The cases sit around the limit of eight: no name, a shorter one, exactly eight characters, and
// twelve of which the last four are cut. An empty name does not survive reading, which the round
// trip from OBJ below has to allow for.
TEST(ModelCacheReader, GroupNamesKeepEightCharactersAndDefaultToUnknow) {
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"", "unknow"}, {"hull", "hull"}, {"abcdefgh", "abcdefgh"}, {"abcdefghijkl", "abcdefgh"}};
    for (const Case& c : cases) {
        fixtures::CacheModel model = sampleCache();
        model.groups[0].name = c.stored;
        TempFolder folder("cache");
        folder.write("m.gfx", cacheBytes(model));
        SceneObject object;
        ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
        EXPECT_EQ(object.groups[0].name, c.kept) << c.stored;
    }
}

// A texture source that records every name asked for and answers 9 for the baked lightmaps.
std::vector<std::string> gTextureCalls;
// The answer is 9 for a name that has an underscore and does not contain "stone". So
// "hall_00_LITE" gives 9, while "stone" and "stone_LITE" give 0, as if their images were missing.
// A 9 in lightMap can therefore come from a baked name alone.
int logTexture(Engine&, const std::string& name) {
    gTextureCalls.push_back(name);
    return name.find('_') != std::string::npos && name.find("stone") == std::string::npos ? 9 : 0;
}

TEST(ModelCacheReader, LoadsTextureLayersThenTheBakedLightmapWhenLightmapsAreOn) {
    TempFolder folder("cache");
    fixtures::CacheModel model = sampleCache();
    // Twelve values are one triangle's share, and this material has one triangle.
    model.groups[1].materials[0].lightmapCoords.assign(12, 4);  // a lightmap without a texture
    folder.write("m.gfx", cacheBytes(model));
    for (bool lightmaps : {true, false}) {
        auto engine = std::make_unique<Engine>();
        engine->lightmaps = lightmaps;
        // With the other layers off, the log holds just the base texture and the lightmap names.
        engine->environmentMaps = engine->normalMaps = engine->embossBump = false;
        SceneObject object;
        object.engine = engine.get();
        // The object's name is the first part of the baked lightmap names.
        object.name = "hall";
        ModelReadOptions options;
        options.textures.loadTexture = logTexture;
        // The log is global, so names from the first pass would otherwise show up in the second.
        gTextureCalls.clear();
        ASSERT_EQ(readModelCache(object, folder.file("m.gfx"), options), 1);
        if (lightmaps) {
            // The vector comparison checks the order as well. A baked name carries the group
            // number and then the material number: "hall_10_LITE" is group 1, material 0. That
            // material has no texture, so no base name is asked for before it.
            EXPECT_EQ(gTextureCalls, (std::vector<std::string>{"stone", "stone_LITE",
                                                               "hall_00_LITE", "hall_10_LITE"}));
            EXPECT_EQ(object.groups[0].materials[0].lightMap, 9)
                << "the baked lightmap replaces _LITE";
            EXPECT_EQ(object.groups[1].materials[0].lightMap, 9);
        } else {
            EXPECT_EQ(gTextureCalls, (std::vector<std::string>{"stone"}));
            EXPECT_EQ(object.groups[0].materials[0].lightMap, 0);
        }
    }
}

TEST(ModelCacheReader, RejectsAFileWhoseStatusByteIsSet) {
    TempFolder folder("cache");
    // After the model come the byte order (little-endian), the version (2) and the status byte
    // (1).
    folder.write("m.gfx", cacheBytes(sampleCache(), false, 2, 1));
    SceneObject object;
    ModelReadOptions options;
    EXPECT_EQ(readModelCache(object, folder.file("m.gfx"), options), 0);
    // A rejected file leaves no groups behind in the object.
    EXPECT_EQ(object.groupCount, 0);
    EXPECT_NE(options.failure.find("status"), std::string::npos);
}

TEST(ModelCacheReader, AppliesTheVertexLimitOfTheObjReader) {
    // 65,536 vertices have the indices 0 to 65535, which just fit in uint16_t. One vertex more
    // would need index 65536.
    for (int vertexCount : {65536, 65537}) {
        fixtures::CacheModel model;
        model.groups.resize(1);
        model.groups[0].vertices.assign(static_cast<size_t>(vertexCount) * 3, 1.0f);
        model.groups[0].materials.resize(1);
        // Index 65535 is the last vertex of the accepted model, so the triangle must be kept
        // there.
        model.groups[0].materials[0].faces = {0, 1, 65535};
        TempFolder folder("cache");
        folder.write("m.gfx", cacheBytes(model));
        SceneObject object;
        ModelReadOptions options;
        int read = readModelCache(object, folder.file("m.gfx"), options);
        fixtures::expectConsistent(object);
        if (vertexCount <= kGroupVertexLimit) {
            EXPECT_EQ(read, 1);
            EXPECT_EQ(object.groups[0].materials[0].faceCount, 1);
        } else {
            EXPECT_EQ(read, 0) << "16-bit faces cannot address the vertices above the limit";
            EXPECT_NE(options.failure.find("65537 vertices"), std::string::npos) << options.failure;
        }
    }
}

TEST(ModelCacheReader, DropsTrianglesOutsideTheGroupWithTheirNormalsAndLightmapCoordinates) {
    fixtures::CacheModel model = sampleCache();
    // A reference, so the edits below reach the model that is turned into the file.
    fixtures::CacheMaterial& stone = model.groups[0].materials[0];
    // The middle triangle names vertex 9 in a group of four. Its normal starts with 2, so a
    // leftover would be recognised.
    stone.faces = {0, 1, 2, 0, 9, 3, 1, 2, 3};
    stone.faceNormals = {1, 0, 0, 2, 0, 0, 3, 0, 0};
    stone.lightmapCoords.clear();
    // Twelve values per triangle, numbered through: 0 to 11, 12 to 23 and 24 to 35.
    for (int i = 0; i < 36; ++i) stone.lightmapCoords.push_back(i);
    TempFolder folder("cache");
    folder.write("m.gfx", cacheBytes(model));
    SceneObject object;
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    const MeshMaterial& read = object.groups[0].materials[0];
    EXPECT_EQ(read.faces, (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(read.faceNormals, (std::vector<float>{1, 0, 0, 3, 0, 0}));
    ASSERT_EQ(read.lightmapCoords.size(), 24u);
    // Value 24 at position 12 shows that the third triangle's values moved up directly behind the
    // first's, leaving 36 - 12 = 24 values.
    EXPECT_EQ(read.lightmapCoords[12], 24);
}

TEST(ModelCacheWriter, WritesAReadFileBackByteForByte) {
    TempFolder folder("cache");
    const std::string original = cacheBytes(sampleCache());
    folder.write("m.gfx", original);
    SceneObject object;
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    // A named string, because the writer takes the path by reference and can change its extension,
    // as the next test shows.
    std::string copy = folder.file("copy.gfx");
    ASSERT_EQ(writeModelCache(object, copy), 1);
    EXPECT_EQ(readFile(copy), original);
}

TEST(ModelCacheWriter, RoundTripsAModelReadFromAnotherFormat) {
    TempFolder folder("cache");
    // The second block counts its vertices through the whole file (5 6 7 after four vertices) and
    // has no texture coordinates, so the cache must receive rebased indices and filled-up zero
    // pairs.
    folder.write("m.obj",
                 "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 "
                 "3/3\nf 1/1 3/3 4/4\n"
                 "v 9 9 9\nv 10 9 9\nv 9 10 9\nf 5 6 7\n");
    SceneObject fromObj;
    ModelReadOptions options;
    ASSERT_EQ(readObj(fromObj, folder.file("m.obj"), options), 1);
    std::string path = folder.file("m.obj");
    ASSERT_EQ(writeModelCache(fromObj, path), 1);
    EXPECT_EQ(path, folder.file("m.gfx")) << "the caller's path now names the cache";
    SceneObject fromCache;
    ASSERT_EQ(readCache(fromCache, path), 1);
    for (MeshGroup& group : fromObj.groups) group.name = "unknow";  // unnamed groups read back so
    expectSameModel(fromObj, fromCache);
}

TEST(ModelCacheWriter, StoresTheRegisteredNameOfTheBaseTextureOrElseTheFilesName) {
    auto engine = std::make_unique<Engine>();
    TempFolder folder("cache");
    folder.write("m.gfx", cacheBytes(sampleCache()));
    SceneObject object;
    // The writer reaches the texture table through this pointer.
    object.engine = engine.get();
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    // The file gave this material no texture name, so a name found after the round trip can only
    // come from the table.
    object.groups[1].materials[0].baseTexture = 7;  // a texture renamed by "swaptex"
    // The slot is filled in by hand under the number set above, so no image has to be loaded.
    TextureEntry& entry = engine->textures[7];
    entry.inUse = 1;
    std::strcpy(entry.name, "marble");
    std::string copy = folder.file("copy.gfx");
    ASSERT_EQ(writeModelCache(object, copy), 1);
    // This object has no engine, so its texture names are those stored in the copy.
    SceneObject reread;
    ASSERT_EQ(readCache(reread, copy), 1);
    EXPECT_EQ(reread.groups[0].materials[0].textureName, "stone")
        << "image missing: the file's name is kept";
    EXPECT_EQ(reread.groups[1].materials[0].textureName, "marble");
}

TEST(ModelCacheWriter, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempFolder folder("cache");
    std::filesystem::create_directory(folder.file("busy.gfx"));  // cannot be replaced by a file
    // The file inside shows whether the failed write touched the folder's contents.
    folder.write("busy.gfx/inside", "kept");
    SceneObject object;
    folder.write("m.gfx", cacheBytes(sampleCache()));
    ASSERT_EQ(readCache(object, folder.file("m.gfx")), 1);
    std::string target = folder.file("busy.gfx");
    EXPECT_EQ(writeModelCache(object, target), 0);
    EXPECT_EQ(readFile(folder.file("busy.gfx/inside")), "kept");
    std::string missingFolder = folder.file("no/such/m.gfx");
    EXPECT_EQ(writeModelCache(object, missingFolder), 0);
    // The two entries are busy.gfx and m.gfx. The iterator does not descend into subfolders, and a
    // folder "no" created for the second path would be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
