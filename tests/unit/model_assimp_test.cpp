// The formats read through Assimp, seen through glTF files built in the test: the node
// hierarchy flattened by world transforms, the material rules, embedded and external
// textures, the load order, the model cache of such a model, and bad files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "gltf_fixtures.h"
#include "model_fixtures.h"
#include "objects/model_files.h"
#include "platform/report.h"
#include "support/temp_folder.h"

namespace {

enum class Form { DataUri, BufferFile, Binary };

// Writes the model as `form` into the folder; the model file's name.
std::string writeModel(const TempFolder& folder, const gltf::Parts& parts, Form form,
                       const std::string& base = "m") {
    switch (form) {
        case Form::DataUri:
            folder.write(base + ".gltf", gltf::gltfText(parts));
            return base + ".gltf";
        case Form::BufferFile:
            folder.write(base + ".bin", parts.bin);
            folder.write(base + ".gltf", gltf::gltfTextWithFile(parts, base + ".bin"));
            return base + ".gltf";
        case Form::Binary:
            folder.write(base + ".glb", gltf::glbBytes(parts));
            return base + ".glb";
    }
    return std::string();
}

ModelFileKind kindOf(const std::string& file) {
    return file.substr(file.size() - 3) == "glb" ? ModelFileKind::Glb : ModelFileKind::Gltf;
}

int readFile(const TempFolder& folder, const std::string& file, SceneObject& object,
             ModelReadOptions& options) {
    int result = readModelFile(object, folder.file(file), kindOf(file), options);
    fixtures::expectConsistent(object);
    return result;
}

// Mesh 0, a square, placed twice under a root moved 10 along x (once scaled by 2, once moved
// up 5); mesh 1, a triangle, under a second root mirrored in x.
gltf::Model hierarchy() {
    gltf::Model model;
    model.meshes.push_back(gltf::square());
    gltf::Mesh triangle;
    triangle.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    triangle.indices = {0, 1, 2};
    model.meshes.push_back(triangle);
    model.nodes = {{-1, {1, 2}, "\"translation\":[10,0,0]", "root"},
                   {0, {}, "\"scale\":[2,2,2]", "scaledsquare"},
                   {0, {}, "\"translation\":[0,5,0]", "raised"},
                   {1, {}, "\"matrix\":[-1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-3,1]", "mirror"}};
    model.roots = {0, 3};
    return model;
}

TEST(ReaderAssimp, FlattensTheNodeHierarchyByWorldTransformsInEveryForm) {
    for (Form form : {Form::DataUri, Form::BufferFile, Form::Binary}) {
        SCOPED_TRACE(static_cast<int>(form));
        TempFolder folder("gltf");
        std::string file = writeModel(folder, gltf::partsOf(hierarchy()), form);
        SceneObject object;
        ModelReadOptions options;
        ASSERT_EQ(readFile(folder, file, object, options), 1) << options.failure;
        ASSERT_EQ(object.groupCount, 3);
        fixtures::Totals totals = fixtures::totalsOf(object);
        EXPECT_EQ(totals.vertices, 4 + 4 + 3);
        EXPECT_EQ(totals.faces, 2 + 2 + 1);
        const MeshGroup& scaled = object.groups[0];
        EXPECT_EQ(scaled.name, "scaledsq");  // cut to 8 characters
        // (-1, -1, 0) scaled by 2, then moved by the root
        EXPECT_FLOAT_EQ(scaled.vertices[0], 8);
        EXPECT_FLOAT_EQ(scaled.vertices[1], -2);
        EXPECT_EQ(scaled.texCoords.size(), 8u);
        const MeshGroup& raised = object.groups[1];
        EXPECT_FLOAT_EQ(raised.vertices[0], 9);
        EXPECT_FLOAT_EQ(raised.vertices[1], 4);
        const MeshGroup& mirrored = object.groups[2];
        EXPECT_FLOAT_EQ(mirrored.vertices[3], -1);  // (1, 0, 0) mirrored
        EXPECT_FLOAT_EQ(mirrored.vertices[5], -3);
        // the mirror turns the winding round: the face still faces +z
        const std::vector<uint16_t>& faces = mirrored.materials[0].faces;
        ASSERT_EQ(faces.size(), 3u);
        EXPECT_GT(mirrored.materials[0].faceNormals[2], 0.9f);
    }
}

TEST(ReaderAssimp, MaterialsFollowTheGltfRules) {
    struct Case {
        const char* what;
        std::string material;
        std::array<float, 4> diffuse;
        float specularRed, shininess;
        uint8_t translucent;
        float alphaCutoff;
        bool culled;
    } cases[] = {
        {"a dielectric of roughness 0.5",
         R"({"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1],"metallicFactor":0,)"
         R"("roughnessFactor":0.5}})",
         {1, 0, 0, 1},
         0.02f,
         30,
         0,
         0,
         true},
        {"a polished metal",
         R"({"pbrMetallicRoughness":{"baseColorFactor":[0,0.5,1,1],"metallicFactor":1,)"
         R"("roughnessFactor":0.2}})",
         {0, 0.5f, 1, 1},
         0,
         128,
         0,
         0,
         true},
        {"the defaults: a rough metal, no highlight", "{}", {1, 1, 1, 1}, 0, 1, 0, 0, true},
        {"blend",
         R"({"alphaMode":"BLEND","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]}})",
         {1, 1, 1, 0.5f},
         0,
         1,
         1,
         0,
         true},
        {"mask", R"({"alphaMode":"MASK","alphaCutoff":0.3})", {1, 1, 1, 1}, 0, 1, 0, 0.3f, true},
        {"opaque ignores the alpha",
         R"({"alphaMode":"OPAQUE","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]}})",
         {1, 1, 1, 1},
         0,
         1,
         0,
         0,
         true},
        {"double sided", R"({"doubleSided":true})", {1, 1, 1, 1}, 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gltf::Model model;
        model.meshes.push_back(gltf::square(0));
        model.nodes = {{0, {}, "", ""}};
        model.roots = {0};
        model.materials = {c.material};
        TempFolder folder("gltf");
        std::string file = writeModel(folder, gltf::partsOf(model), Form::Binary);
        SceneObject object;
        ModelReadOptions options;
        ASSERT_EQ(readFile(folder, file, object, options), 1) << options.failure;
        const MeshMaterial& material = object.groups[0].materials[0];
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(material.diffuse[i], c.diffuse[i], 1e-5) << i;
        EXPECT_NEAR(material.specular[0], c.specularRed, 1e-5);
        EXPECT_NEAR(material.shininess, c.shininess, 1e-3);
        EXPECT_EQ(material.translucent, c.translucent);
        EXPECT_EQ(object.hasTranslucent, c.translucent);
        EXPECT_NEAR(material.alphaCutoff, c.alphaCutoff, 1e-6);
        EXPECT_EQ(object.frontFace != kFrontFaceNoCulling, c.culled);
    }
}

// A fake texture table: embedded images are registered under their names, files are found by
// name, and the layer loader then finds both by name.
struct FakeTextures {
    static inline std::vector<std::string> registered, asked;
    static int loadBytes(Engine&, const std::string& name, const uint8_t*, size_t size) {
        if (size == 0) return 0;
        registered.push_back(name);
        return static_cast<int>(registered.size());
    }
    static int load(Engine&, const std::string& name) {
        asked.push_back(name);
        for (size_t i = 0; i < registered.size(); ++i)
            if (registered[i] == name) return static_cast<int>(i) + 1;
        return name == "bricks_n" ? 20 : name == "embers" ? 30 : 0;
    }
};

TEST(ReaderAssimp, TexturesComeFromTheFileOrFromBesideIt) {
    gltf::Model model;
    model.meshes.push_back(gltf::square(0));
    model.nodes = {{0, {}, "", ""}};
    model.roots = {0};
    model.images = {std::string("\x89PNG not really", 15)};
    model.extra = R"("samplers":[{}])";
    model.textures = {R"({"source":0})", R"({"source":1})", R"({"source":2})"};
    model.materials = {R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},)"
                       R"("normalTexture":{"index":1},"emissiveTexture":{"index":2}})"};
    gltf::Parts parts = gltf::partsOf(model);
    // a second image, a file beside the model named with a folder
    parts.json.replace(parts.json.find("],\"textures\""), 0,
                       R"(,{"uri":"maps/bricks_n.png"},{"uri":"embers.jpg"})");
    TempFolder folder("gltf");
    folder.write("m.glb", gltf::glbBytes(parts));
    Engine engine;
    engine.normalMaps = 1;
    engine.lightmaps = 1;
    SceneObject object;
    object.engine = &engine;
    ModelReadOptions options;
    options.textures.loadTexture = &FakeTextures::load;
    options.textures.loadTextureBytes = &FakeTextures::loadBytes;
    ASSERT_EQ(readFile(folder, "m.glb", object, options), 1) << options.failure;
    const MeshMaterial& material = object.groups[0].materials[0];
    EXPECT_EQ(FakeTextures::registered, std::vector<std::string>{"m.glb#0"});
    EXPECT_EQ(material.textureName, "m.glb#0");
    EXPECT_EQ(material.baseTexture, 1);
    EXPECT_EQ(material.normalMapName, "bricks_n");
    EXPECT_EQ(material.normalMap, 20);
    EXPECT_EQ(object.hasNormalMap, 1);
    EXPECT_EQ(material.glowMapName, "embers");
    EXPECT_EQ(material.lightMap, 30);
}

// Files Assimp refuses, files cut short, missing or undecodable buffers, positions that are
// not numbers, absurd counts and buffers outside the folder: each
// refused with a reason, leaving no group.
TEST(ReaderAssimp, BadFilesAreRefusedWithAReason) {
    gltf::Model plain;
    plain.meshes.push_back(gltf::square());
    plain.nodes = {{0, {}, "", ""}};
    plain.roots = {0};
    gltf::Parts good = gltf::partsOf(plain);
    std::string glb = gltf::glbBytes(good);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    gltf::Model notANumber = plain;
    notANumber.meshes[0].positions[4] = std::nanf("");
    struct Case {
        const char* what;
        std::string file, contents;
    } cases[] = {
        {"not a model at all", "m.glb", "hello, this is text"},
        {"a .glb cut short", "m.glb", glb.substr(0, glb.size() / 2)},
        {"a .glb with nothing after its header", "m.glb", glb.substr(0, 12)},
        {"a .glb whose JSON chunk claims 2 GB", "m.glb",
         glb.substr(0, 12) + std::string("\x30\x03\x00\x80", 4) + glb.substr(16)},
        {"a .gltf whose buffer file is missing", "m.gltf",
         gltf::gltfTextWithFile(good, "gone.bin")},
        {"a .gltf whose buffer leaves the folder", "m.gltf",
         gltf::gltfTextWithFile(good, "../m.bin")},
        {"a data URI that does not decode", "m.gltf",
         gltf::withUri(good, ",\"uri\":\"data:application/octet-stream;base64,@@@@\"")},
        {"positions that are not numbers", "m.glb", gltf::glbBytes(gltf::partsOf(notANumber))},
        {"a 2 GB accessor count", "m.gltf",
         replaced(gltf::gltfText(good), "\"count\":4,", "\"count\":2147483647,")},
        {"JSON cut short", "m.gltf", gltf::gltfText(good).substr(0, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder("gltf");
        std::filesystem::create_directory(folder.file("models"));
        folder.write("models/" + c.file, c.contents);
        folder.write("m.bin", good.bin);  // the target of the escape, were it followed
        SceneObject object;
        ModelReadOptions options;
        EXPECT_EQ(readFile(folder, "models/" + c.file, object, options), 0);
        EXPECT_FALSE(options.failure.empty());
        EXPECT_EQ(object.groupCount, 0);
    }
}

// A .glb's lengths are checked against the file before the importer sizes its buffers by
// them: a damaged length asked it for gigabytes (found by fuzzing).
TEST(ReaderAssimp, AGlbClaimingMoreThanItHoldsIsRefusedBeforeItIsImported) {
    TempFolder folder("gltf");
    folder.write("m.glb",
                 fileContents(std::string(VELORIN_SOURCE_DIR) +
                              "/tests/data/fuzz/model_gltf/glb-json-chunk-claims-2gb.glb"));
    SceneObject object;
    ModelReadOptions options;
    EXPECT_EQ(readFile(folder, "m.glb", object, options), 0);
    EXPECT_NE(options.failure.find("run past the end of the file"), std::string::npos)
        << options.failure;
}

// A triangle naming a vertex its mesh lacks is dropped, as the engine's own readers drop it,
// and --verbose says so; the rest of the mesh is kept.
TEST(ReaderAssimp, ATriangleOutsideItsMeshIsDroppedAndSaid) {
    gltf::Model model;
    model.meshes.push_back(gltf::square());
    model.meshes[0].indices = {0, 1, 9, 0, 2, 3};
    model.nodes = {{0, {}, "", ""}};
    model.roots = {0};
    TempFolder folder("gltf");
    writeModel(folder, gltf::partsOf(model), Form::Binary);
    SceneObject object;
    ModelReadOptions options;
    platform::setVerbose(true);
    testing::internal::CaptureStderr();
    int result = readFile(folder, "m.glb", object, options);
    std::string said = testing::internal::GetCapturedStderr();
    platform::setVerbose(false);
    ASSERT_EQ(result, 1) << options.failure;
    EXPECT_EQ(object.groups[0].materials[0].faceCount, 1);
    EXPECT_NE(said.find("m.glb"), std::string::npos) << said;
}

// The engine's own formats come first: a folder with m.obj and m.glb loads the OBJ; the glTF
// is loaded where it is the only file.
TEST(ReaderAssimp, LoadTriesTheEnginesOwnFormatsFirst) {
    TempFolder folder("gltf");
    writeModel(folder, gltf::partsOf(hierarchy()), Form::Binary);
    Engine engine;
    engine.dataFolder = folder.path();
    SceneObject fromGlb;
    fromGlb.engine = &engine;
    ASSERT_EQ(loadModel(fromGlb, "m", TextureSource()), 1);
    EXPECT_EQ(fromGlb.groupCount, 3);
    folder.write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    SceneObject fromObj;
    fromObj.engine = &engine;
    ASSERT_EQ(loadModel(fromObj, "m", TextureSource()), 1);
    EXPECT_EQ(fromObj.groupCount, 1);
}

// The other formats read through Assimp, as Assimp's own exporter writes them: the corpus box
// of six quads in each.
TEST(ReaderAssimp, ReadsTheOtherFormatsOfTheCorpus) {
    struct Case {
        const char* file;
        ModelFileKind kind;
        int vertices;
    } cases[] = {
        {"box.dae", ModelFileKind::Dae, 8},
        {"box.fbx", ModelFileKind::Fbx, 8},
        {"box.ply", ModelFileKind::Ply, 8},
        {"box.stl", ModelFileKind::Stl, 24},  // face normals keep the corners apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SceneObject object;
        ModelReadOptions options;
        ASSERT_EQ(readModelFile(object, std::string(VELORIN_CORPUS_DIR) + "/assimp/" + c.file,
                                c.kind, options),
                  1)
            << options.failure;
        fixtures::expectConsistent(object);
        fixtures::Totals totals = fixtures::totalsOf(object);
        EXPECT_EQ(totals.faces, 12);
        EXPECT_EQ(totals.vertices, c.vertices);
    }
}

// A model read through Assimp is kept in the engine's cache like any other, and the cache
// reports the same model.
TEST(ReaderAssimp, ACacheOfAGltfModelReportsTheSameModel) {
    TempFolder folder("gltf");
    writeModel(folder, gltf::partsOf(hierarchy()), Form::Binary);
    SceneObject object;
    ModelReadOptions options;
    ASSERT_EQ(readFile(folder, "m.glb", object, options), 1);
    std::string cachePath = folder.file("m.gfx");
    ASSERT_EQ(writeModelCache(object, cachePath), 1);
    std::string fromGlb, fromCache;
    ASSERT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --model-info '" + folder.file("m.glb") + "'",
                   fromGlb),
        0);
    ASSERT_EQ(
        runCommand(std::string(VELORIN_BINARY) + " --model-info '" + cachePath + "'", fromCache),
        0);
    EXPECT_NE(fromGlb.find("total: 3 groups, 11 vertices, 5 faces"), std::string::npos) << fromGlb;
    EXPECT_EQ(fromCache, fromGlb);
}

}  // namespace
