// Material layers by suffix: which images are asked for, in which order, under which engine
// switches, and what lands in the material. The texture table is replaced by a fake that knows
// a fixed set of names, so the rules run without a GL context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "objects/scene_object.h"
#include "textures/material_layers.h"

namespace {

// The fake table: the names that "exist", their indices and component counts.
struct FakeImage {
    // Slot of engine.textures that the fake fills and returns. Keep it above 0, since 0 is the
    // answer for a missing image.
    int index;
    int components;
};
// What the fake can find in the current test. It is global because TextureSource holds plain
// function pointers, which cannot carry a fixture along.
std::map<std::string, FakeImage> gImages;
// Names in the order they were asked for, including those that were not found.
std::vector<std::string> gRequests;

// Logs the name before looking it up, so failed requests appear in the log too. For a known name
// it fills in the engine's texture entry, because the component count decides whether a material
// becomes translucent.
int fakeTexture(Engine& engine, const std::string& name) {
    gRequests.push_back(name);
    auto found = gImages.find(name);
    if (found == gImages.end()) return 0;
    TextureEntry& entry = engine.textures[found->second.index];
    entry.inUse = 1;
    entry.components = static_cast<uint8_t>(found->second.components);
    return found->second.index;
}

// The prefix keeps bump requests apart from ordinary ones in the same map and log, so a test can
// tell which of the two functions was asked for "wall_BUMP".
int fakeBump(Engine& engine, const std::string& name) {
    return fakeTexture(engine, "bump:" + name);
}

const TextureSource kFake{&fakeTexture, &fakeBump};

// The four engine switches in the order setSwitches copies them, which the brace lists in the case
// table depend on.
struct Switches {
    bool lightmaps, environmentMaps, normalMaps, embossBump;
};
constexpr Switches kAllOn{true, true, true, true};

// Expected texture indices of one material, 0 meaning no layer. The table writes these as bare
// numbers, so the field order must match the one used when `got` is built.
struct Layers {
    int base, lightMap, envMap, normalMap, specularMap, bump, bumpShift;
};

// `present` is what the fake can find, while `requests` is the exact list of names that must be
// asked for; the two differ whenever an image is missing or its switch is off.
struct LayerCase {
    const char* what;
    Switches switches;
    std::vector<std::string> present;  // of "wall", "wall_LITE", ... ("bump:" for the pair)
    Layers expected;
    std::vector<std::string> requests;
    bool hasNormalMap;
};

// Every image the tests can offer, with a distinct index each.
const std::map<std::string, FakeImage> kAllImages = {
    {"wall", {10, 3}},        {"wall_LITE", {11, 3}},     {"wall_ENV", {12, 3}},
    {"wall_NORMAL", {13, 3}}, {"wall_SPECULAR", {14, 3}}, {"bump:wall_BUMP", {20, 1}},
};

// Sets each count along with its vector, as the object stores both and they have to agree.
SceneObject objectWithMaterials(int groups, int materials) {
    SceneObject object;
    object.groups.resize(groups);
    object.groupCount = groups;
    for (MeshGroup& group : object.groups) {
        group.materials.resize(materials);
        group.materialCount = materials;
    }
    return object;
}

class MaterialLayers : public ::testing::Test {
  protected:
    // The fake's globals outlive a test, and the case loop calls this again between cases. The
    // engine is not reset here, so each case sets its switches anew.
    void SetUp() override {
        gImages.clear();
        gRequests.clear();
    }
    // at() throws for a name that kAllImages lacks, so a misspelt name in a case stops the test
    // instead of passing as a missing image.
    void offer(const std::vector<std::string>& names) {
        for (const std::string& name : names) gImages[name] = kAllImages.at(name);
    }
    void setSwitches(const Switches& s) {
        engine.lightmaps = s.lightmaps;
        engine.environmentMaps = s.environmentMaps;
        engine.normalMaps = s.normalMaps;
        engine.embossBump = s.embossBump;
    }
    Engine engine;
};

TEST_F(MaterialLayers, SuffixesFollowTheSwitchesAndTheNormalSpecularBumpPrecedence) {
    const std::vector<std::string> everything = {"wall",        "wall_LITE",     "wall_ENV",
                                                 "wall_NORMAL", "wall_SPECULAR", "bump:wall_BUMP"};
    // The later layers form a chain: the normal map is tried first, the specular image only if
    // that fails, the bump pair only if both fail. In the second case index 14 therefore lands in
    // both the normal and the specular layer and still sets hasNormalMap. In the third the bump is
    // 20 and its shift texture 21, the next entry. Switching normal maps off skips both images and
    // goes straight to the bump.
    const LayerCase cases[] = {
        {"all switches, every image: the normal map wins, no specular, no bump",
         kAllOn,
         everything,
         {10, 11, 12, 13, 0, 0, 0},
         {"wall", "wall_LITE", "wall_ENV", "wall_NORMAL"},
         true},
        {"no normal map: the specular image is normal and specular map",
         kAllOn,
         {"wall", "wall_SPECULAR", "bump:wall_BUMP"},
         {10, 0, 0, 14, 14, 0, 0},
         {"wall", "wall_LITE", "wall_ENV", "wall_NORMAL", "wall_SPECULAR"},
         true},
        {"neither normal nor specular: the emboss pair, its shift one entry on",
         kAllOn,
         {"wall", "bump:wall_BUMP"},
         {10, 0, 0, 0, 0, 20, 21},
         {"wall", "wall_LITE", "wall_ENV", "wall_NORMAL", "wall_SPECULAR", "bump:wall_BUMP"},
         false},
        {"normal maps off: normal and specular images are not asked for, the bump is",
         {true, true, false, true},
         everything,
         {10, 11, 12, 0, 0, 20, 21},
         {"wall", "wall_LITE", "wall_ENV", "bump:wall_BUMP"},
         false},
        {"every switch off: only the base texture",
         {false, false, false, false},
         everything,
         {10, 0, 0, 0, 0, 0, 0},
         {"wall"},
         false},
        {"lightmaps and emboss only",
         {true, false, false, true},
         everything,
         {10, 11, 0, 0, 0, 20, 21},
         {"wall", "wall_LITE", "bump:wall_BUMP"},
         false},
        {"no images at all: every layer 0, a missing bump gives no shift texture",
         kAllOn,
         {},
         {0, 0, 0, 0, 0, 0, 0},
         {"wall", "wall_LITE", "wall_ENV", "wall_NORMAL", "wall_SPECULAR", "bump:wall_BUMP"},
         false},
        {"a missing base texture does not stop the other layers",
         kAllOn,
         {"wall_LITE", "wall_ENV"},
         {0, 11, 12, 0, 0, 0, 0},
         {"wall", "wall_LITE", "wall_ENV", "wall_NORMAL", "wall_SPECULAR", "bump:wall_BUMP"},
         false},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        offer(c.present);
        setSwitches(c.switches);
        // A new object per case, so hasNormalMap cannot be left over from an earlier one.
        SceneObject object = objectWithMaterials(1, 1);
        loadMaterialLayers(engine, object, 0, 0, "wall", kFake);
        const MeshMaterial& m = object.groups[0].materials[0];
        const Layers got{m.baseTexture, m.lightMap,    m.envMap,          m.normalMap,
                         m.specularMap, m.bumpTexture, m.bumpShiftTexture};
        EXPECT_EQ(got.base, c.expected.base);
        EXPECT_EQ(got.lightMap, c.expected.lightMap);
        EXPECT_EQ(got.envMap, c.expected.envMap);
        EXPECT_EQ(got.normalMap, c.expected.normalMap);
        EXPECT_EQ(got.specularMap, c.expected.specularMap);
        EXPECT_EQ(got.bump, c.expected.bump);
        EXPECT_EQ(got.bumpShift, c.expected.bumpShift);
        // Comparing the whole log catches a wrong order and also a request too many, such as
        // asking for the specular image after a normal map was found.
        EXPECT_EQ(gRequests, c.requests);
        EXPECT_EQ(object.hasNormalMap, c.hasNormalMap ? 1 : 0);
        // The wall images have three components or fewer, so none of these cases may turn
        // translucent.
        EXPECT_EQ(object.hasTranslucent, 0);
    }
}

TEST_F(MaterialLayers, FourComponentBaseMakesTheMaterialAndObjectTranslucent) {
    setSwitches({false, false, false, false});
    gImages["glass"] = {30, 4};
    gImages["brick"] = {31, 3};
    SceneObject object = objectWithMaterials(1, 2);

    // The opaque texture goes into the second material first, to show the object's flag still at 0
    // before the four-component one raises it.
    loadMaterialLayers(engine, object, 0, 1, "brick", kFake);
    EXPECT_EQ(object.groups[0].materials[1].translucent, 0);
    EXPECT_EQ(object.hasTranslucent, 0);

    loadMaterialLayers(engine, object, 0, 0, "glass", kFake);
    EXPECT_EQ(object.groups[0].materials[0].translucent, 1);
    EXPECT_EQ(object.hasTranslucent, 1);
    EXPECT_EQ(object.groups[0].materials[1].translucent, 0) << "only the named material";
}

TEST_F(MaterialLayers, ReloadingClearsEveryLayerAndTheTranslucentFlagFirst) {
    setSwitches(kAllOn);
    SceneObject object = objectWithMaterials(1, 1);
    MeshMaterial& m = object.groups[0].materials[0];
    // Stale values in each layer. No image called "nothing" is offered, so every lookup fails and
    // a layer that was not cleared beforehand would keep its 7 or 8.
    m.baseTexture = m.lightMap = m.envMap = m.normalMap = m.specularMap = 7;
    m.bumpTexture = m.bumpShiftTexture = 8;
    m.translucent = 1;
    loadMaterialLayers(engine, object, 0, 0, "nothing", kFake);
    EXPECT_EQ(m.baseTexture + m.lightMap + m.envMap + m.normalMap + m.specularMap + m.bumpTexture +
                  m.bumpShiftTexture,
              0);
    EXPECT_EQ(m.translucent, 0);
}

TEST_F(MaterialLayers, IndicesThatNameNoMaterialAreIgnored) {
    setSwitches(kAllOn);
    gImages["wall"] = kAllImages.at("wall");
    SceneObject object = objectWithMaterials(2, 1);
    // Pairs of group and material for an object with two groups of one material: below zero, one
    // past the end, and {1, 5}, where the group is valid but the material is not.
    const int bad[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 1}, {1, 5}};
    for (const auto& pair : bad) {
        loadMaterialLayers(engine, object, pair[0], pair[1], "wall", kFake);
    }
    // The image does exist, so an empty log means the indices are checked before the first lookup.
    // The object without groups below makes even (0, 0) out of range.
    EXPECT_TRUE(gRequests.empty());
    SceneObject empty;
    loadMaterialLayers(engine, empty, 0, 0, "wall", kFake);
    EXPECT_TRUE(gRequests.empty());
}

}  // namespace
