// Texture effects without a GL context: the kind-2 commands and their conversions, new/delete/
// status with entry reuse, the flip-book on the fake clock (frames 0, 1, 2, 0; no frames; every
// layer), scrolling, targets that name nothing, the render target of each layer, the tick wrap
// and the place of the step in the frame's update.
#include "effects/texture_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "effects/render_to_texture.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "script/numbers.h"
#include "support/command_requests.h"

using namespace commands;

namespace {

// Exercises the flip-book, scrolling and render-target logic by sending commands, moving the clock
// and reading back the effect, material and mesh fields. Commands store settings in an effect held
// by the engine's collections, and updateScene then applies them to the object, group and material
// the effect names by index. The tests share one engine per fixture and mostly use effect entry 0
// and object entry 0, so loops that build new cases release the old entries first. A fresh effect
// is first due at tick 1010, and a step needs a frame time strictly later than its due tick.
constexpr uint8_t kTexGfxKind = 2;

// The helpers hand out references into the engine's collections. Such a reference is valid only
// until its entry is removed or released, so fetch it again after either.
class TextureEffects : public CommandRequests {
  protected:
    // Addresses effect entry 0 and expects result 0, even for names that match no keyword. Tests
    // that need another entry call request directly.
    void texgfx(const char* name, float a1 = 0, float a2 = 0, float a3 = 0) {
        EXPECT_EQ(request(kTexGfxKind, name, 0, a1, a2, a3), 0) << name;
    }

    // An active object in `slot` with `groups` groups of two materials each; group 0 has four
    // vertices with texture coordinates 0..1.
    SceneObject& addObject(int slot, int groups = 1) {
        // Allocated with new because the collection takes it over in put below and frees it
        // through releaseObject; the test must not delete it.
        auto* object = new SceneObject;
        object->engine = engine.get();
        object->active = 1;
        for (int g = 0; g < groups; ++g) {
            MeshGroup group;
            group.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
            // The counts are separate fields beside the vectors, so they must be set to match
            // them: four vertices, eight floats of coordinates.
            group.vertexCount = group.texCoordCount = 4;
            group.materials.resize(2);
            group.materialCount = 2;
            object->groups.push_back(group);
        }
        object->groupCount = groups;
        engine->collections.put(CollectionKind::SceneObject, slot, object, releaseObject);
        return *object;
    }
    // Does no checks: the object, group and material must exist, or this dereferences null or
    // indexes past a vector.
    MeshMaterial& material(int slot, int group = 0, int index = 0) {
        return objectAt(*engine, slot)->groups[group].materials[index];
    }
    // A TexGfx in entry 0 on object 0, group 0, material 0, switched on.
    TexGfx& newEffect() {
        // Requires entry 0 to be empty, since a new effect takes the lowest empty entry. A test
        // that calls this twice has to release the first effect in between.
        EXPECT_EQ(request(kNewKind, "cTexgfx", 0), 0);
        TexGfx& fx = *texGfxAt(*engine, 0);
        fx.active = 1;
        return fx;
    }
    // Takes an absolute tick, not a step, and runs the whole scene update, so the effect step is
    // reached the way a real frame reaches it.
    void frameAt(uint32_t time) {
        engine->frameTime = time;
        updateScene(*engine);
    }
    // Marks texture entry `index` as holding a w x h texture (nothing is uploaded).
    void fakeTexture(int index, int w = 64, int h = 64) {
        // Gives the entry just the fields a lookup needs to see a texture; the id is made up and
        // differs per entry, so no GL call may be made with it.
        TextureEntry& entry = engine->textures[index];
        entry.inUse = 1;
        entry.id = 100 + uint32_t(index);
        entry.width = int16_t(w);
        entry.height = int16_t(h);
    }
};

TEST_F(TextureEffects, NewDeleteStatusAndEntryReuse) {
    EXPECT_EQ(request(kNewKind, "cTexgfx", 260), 0);
    EXPECT_EQ(texGfxAt(*engine, 0)->object, 4) << "260 reduced to its low 8 bits";
    EXPECT_EQ(texGfxAt(*engine, 0)->nextCycleTime, 1010);
    EXPECT_EQ(request(kNewKind, "cTexgfx", -1), 1);
    // -1 goes through the same reduction to 8 bits: all bits set, hence 255.
    EXPECT_EQ(texGfxAt(*engine, 1)->object, 255);

    // The status command knows the effect as "cTextgfx", while new and delete use "cTexgfx"; the
    // two spellings are not interchangeable here.
    EXPECT_EQ(request(kStatusKind, "cTextgfx", 1), 0);
    request(kTexGfxKind, "active", 1, 1);
    EXPECT_EQ(request(kStatusKind, "cTextgfx", 1), 1);
    // 0.5 is cut to the integer 0 before it becomes a flag, so this switches the effect off again.
    request(kTexGfxKind, "active", 1, 0.5f);
    EXPECT_EQ(request(kStatusKind, "cTextgfx", 1), 0) << "bool(int)";

    EXPECT_EQ(request(kDeleteKind, "cTexgfx", 0), 1);
    EXPECT_EQ(texGfxAt(*engine, 0), nullptr);
    // Entry 1 is the only effect left, yet the count stays 2. It bounds the entries to visit and
    // is not the number of live effects, so a loop over it must expect null entries.
    EXPECT_EQ(texGfxCount(*engine), 2);
    EXPECT_EQ(request(kNewKind, "cTexgfx", 0), 0) << "the lowest empty entry";
    for (int i = 2; i < kTexGfxSlots; ++i) request(kNewKind, "cTexgfx", 0);
    EXPECT_EQ(request(kNewKind, "cTexgfx", 0), -1);
    EXPECT_EQ(texGfxCount(*engine), kTexGfxSlots);
    for (float index : {-1.0f, 199.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(request(kStatusKind, "cTextgfx", index), 0) << index;
    // The result is 1 although nothing was removed, so it does not tell whether an effect was
    // deleted.
    EXPECT_EQ(request(kDeleteKind, "cTexgfx", 500), 1) << "outside the collection: left alone";
    EXPECT_EQ(texGfxCount(*engine), kTexGfxSlots);
}

TEST_F(TextureEffects, CommandsStoreTheirConvertedArguments) {
    TexGfx& fx = newEffect();
    texgfx("setobject", 3.9f, 1, 2);
    EXPECT_EQ(fx.object, 3);
    EXPECT_EQ(fx.group, 1);
    EXPECT_EQ(fx.material, 2);

    // 40000 does not fit a signed 16-bit interval and wraps to 40000 - 65536 = -25536.
    texgfx("shift", 0.25f, -0.5f, 40000);
    EXPECT_TRUE(fx.scrolling);
    EXPECT_EQ(fx.scrollU, 0.25f);
    EXPECT_EQ(fx.scrollV, -0.5f);
    EXPECT_EQ(fx.scrollInterval, int16_t(40000 - 65536)) << "short";
    // A single NaN or infinity added to texture coordinates could never be scrolled out again, so
    // both are stored as a step of 0.
    texgfx("shift", std::numeric_limits<float>::quiet_NaN(), INFINITY, 10);
    EXPECT_EQ(fx.scrollU, 0.0f) << "no step that is not a number";
    EXPECT_EQ(fx.scrollV, 0.0f);

    texgfx("change", 100.7f);
    EXPECT_TRUE(fx.cycling);
    EXPECT_EQ(fx.cycleInterval, 100);

    texgfx("position", 1.5f, -2, 3);
    EXPECT_EQ(fx.renderPosition[0], 1.5f);
    EXPECT_EQ(fx.renderPosition[2], 3.0f);
    EXPECT_TRUE(fx.rendering);
    // Cleared before each of the next commands, so that each one has to switch rendering on by
    // itself.
    fx.rendering = 0;
    texgfx("angle", 10, 20, 30);
    EXPECT_EQ(fx.renderAngle[1], 20.0f);
    EXPECT_TRUE(fx.rendering);
    fx.rendering = 0;
    texgfx("reflect", 50000, 7, 75.9f);
    EXPECT_TRUE(fx.rendering);
    EXPECT_EQ(fx.renderInterval, 50000 - 65536) << "a short, sign-extended";
    EXPECT_EQ(fx.renderFov, 75);

    texgfx("target", 1005);
    EXPECT_EQ(fx.layer, 1005);
    texgfx("target", 999);
    EXPECT_EQ(fx.layer, kLayerEnvironment) << "no context, no cube maps: the environment map";

    // "size" and names without a keyword are accepted and change nothing.
    std::vector<uint8_t> before(sizeof(TexGfx));
    // A byte copy taken only for comparison. It catches a change in any field, including ones this
    // test does not name.
    std::memcpy(before.data(), &fx, sizeof(TexGfx));
    texgfx("size", 5);
    texgfx("whatever", 1, 2, 3);
    EXPECT_EQ(std::memcmp(before.data(), &fx, sizeof(TexGfx)), 0);

    // An empty entry ignores everything.
    EXPECT_EQ(request(kTexGfxKind, "active", 7, 1), 0);
    EXPECT_EQ(texGfxAt(*engine, 7), nullptr);
}

TEST_F(TextureEffects, TextureAppendsFramesInsideTheTableOnly) {
    TexGfx& fx = newEffect();
    // Covers both sides of the range, a value too large for 16 bits and NaN, which fails every
    // ordered comparison.
    for (float index : {-1.0f, 255.0f, 70000.0f, std::numeric_limits<float>::quiet_NaN()})
        texgfx("texture", index);
    EXPECT_EQ(fx.textureCount, 0) << "indices outside 0..254 are ignored";
    // A refused index must not start the flip-book either; only an accepted frame does that.
    EXPECT_FALSE(fx.cycling);
    texgfx("texture", 0);
    texgfx("texture", 254);
    EXPECT_EQ(fx.textureCount, 2);
    EXPECT_TRUE(fx.cycling);
    // Sends kFlipBookFrames + 3 more frames after the first two, so the last five find the table
    // full.
    for (int i = 2; i < kFlipBookFrames + 5; ++i) texgfx("texture", 9);
    EXPECT_EQ(fx.textureCount, kFlipBookFrames) << "a 200th frame is ignored";
    // Frame 1 still holds 254, so the surplus frames did not wrap round and overwrite the start of
    // the table.
    EXPECT_EQ(fx.textures[1], 254);
}

TEST_F(TextureEffects, FlipBookShowsFramesInTurnEachMoreThanTheIntervalApart) {
    addObject(0);
    TexGfx& fx = newEffect();
    texgfx("texture", 11);
    texgfx("texture", 12);
    texgfx("texture", 13);
    texgfx("change", 100);

    std::vector<int> shown;
    std::vector<uint32_t> changedAt;
    // A new material starts with a texture index different from 11, so the first frame shown
    // already counts as a change.
    int16_t last = material(0).baseTexture;
    // The clock moves in steps of 5. A change at tick t makes the next due at t + 100, and as the
    // comparison is strict it happens at t + 105.
    for (uint32_t time = 1000; time <= 1500; time += 5) {
        frameAt(time);
        if (material(0).baseTexture != last) {
            last = material(0).baseTexture;
            shown.push_back(last);
            changedAt.push_back(time);
        }
    }
    ASSERT_GE(shown.size(), 4u);
    // Only the first four are compared: three frames and the return to the first. The run may hold
    // further changes.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 4), (std::vector<int>{11, 12, 13, 11}));
    for (size_t i = 1; i < changedAt.size(); ++i)
        EXPECT_GT(changedAt[i] - changedAt[i - 1], 100u) << "change " << i;
    EXPECT_EQ(fx.nextCycleTime, int32_t(changedAt.back() + 100));
}

TEST_F(TextureEffects, FlipBookWithoutFramesNeitherWritesNorAdvances) {
    addObject(0);
    // A non-zero start value, so that writing an empty frame's 0 would be noticed.
    material(0).baseTexture = 7;
    TexGfx& fx = newEffect();
    // Switches cycling on while the frame count is still zero, with an interval short enough to be
    // due again on each later frame.
    texgfx("change", 0);
    for (uint32_t time = 1000; time < 3000; time += 10) frameAt(time);
    EXPECT_EQ(fx.currentFrame, 0);
    EXPECT_EQ(material(0).baseTexture, 7);
}

TEST_F(TextureEffects, FlipBookWritesTheSlotItsLayerSelects) {
    struct Case {
        int32_t layer;
        // Pointers to members let one loop check whichever texture slot a layer selects.
        int16_t MeshMaterial::*slot;
        int16_t MeshMaterial::*second;  // also written, or null
    };
    // The bump layer writes two slots together; layers without a slot of their own fall back to
    // the base texture.
    const Case cases[] = {
        {kLayerEnvironment, &MeshMaterial::envMap, nullptr},
        {kLayerLightmap, &MeshMaterial::lightMap, nullptr},
        {kLayerBump, &MeshMaterial::bumpTexture, &MeshMaterial::bumpShiftTexture},
        {kLayerNormalMap, &MeshMaterial::normalMap, nullptr},
        {0, &MeshMaterial::baseTexture, nullptr},
        {5, &MeshMaterial::baseTexture, nullptr},
        {kLayerCubeMap, &MeshMaterial::baseTexture, nullptr},
        {1005, &MeshMaterial::baseTexture, nullptr},
    };
    for (const Case& c : cases) {
        engine->collections.releaseAll();
        engine->frameTime = 1000;
        addObject(0);
        TexGfx& fx = newEffect();
        // Set directly because the "target" command may convert a layer number, as it does with
        // 999 when there is no context.
        fx.layer = c.layer;
        texgfx("texture", 42);
        frameAt(1011);
        MeshMaterial written = material(0);
        EXPECT_EQ(written.*c.slot, 42) << "layer " << c.layer;
        // The slots of a new material are 0 and the only frame is 42, so the sum stays 0 unless
        // some other slot was written.
        int others = 0;
        for (int16_t MeshMaterial::*slot :
             {&MeshMaterial::baseTexture, &MeshMaterial::bumpTexture,
              &MeshMaterial::bumpShiftTexture, &MeshMaterial::normalMap,
              &MeshMaterial::specularMap, &MeshMaterial::envMap, &MeshMaterial::lightMap})
            if (slot != c.slot && slot != c.second) others += written.*slot;
        EXPECT_EQ(others, 0) << "layer " << c.layer;
        if (c.second) {
            EXPECT_EQ(written.*c.second, 42) << "layer " << c.layer;
        }
    }
}

TEST_F(TextureEffects, TargetsThatNameNothingAreSkippedAtEveryStep) {
    // Objects past the object range (the collection's next kind starts at entry 199) and
    // groups or materials past the object's: nothing is written anywhere, nothing breaks.
    struct Case {
        int32_t object, group, material;
    };
    const Case cases[] = {{200, 0, 0}, {255, 0, 0}, {0, 2, 0}, {0, -1, 0},
                          {0, 0, 2}, {0, 1, -1}, {5, 0, 0}, {kNoEntry, 0, 0}};
    for (const Case& c : cases) {
        engine->collections.releaseAll();
        addObject(0, 2);
        TexGfx& fx = newEffect();
        // Binds without the "setobject" command, so out-of-range and negative indices reach the
        // step as they stand.
        bindMaterial(fx, c.object, c.group, c.material);
        texgfx("texture", 9);
        texgfx("shift", 0.5f, 0.5f, 10);
        EXPECT_EQ(boundMaterial(fx), nullptr);
        // 20 ticks exceed both the first delay of 10 and the scroll interval of 10, so the step is
        // due in both frames.
        frameAt(engine->frameTime + 20);
        frameAt(engine->frameTime + 20);
        for (int g = 0; g < 2; ++g)
            for (int m = 0; m < 2; ++m) EXPECT_EQ(material(0, g, m).baseTexture, 0);
        // The case {0, 0, 2} is left out: its object and group exist and only the material is
        // missing, so its coordinates are not checked.
        if (c.group != 0 || c.object != 0) {
            EXPECT_EQ(objectAt(*engine, 0)->groups[0].texCoords[2], 1.0f) << "not scrolled";
        }
    }
    // The object deleted under the effect, then another loaded into its entry.
    engine->collections.releaseKind(CollectionKind::TexGfx);
    TexGfx& fx = newEffect();
    texgfx("texture", 9);
    // The effect holds indices, not a pointer to the object. The first frame finds the entry empty
    // and the second picks up the newly loaded object without binding again.
    engine->collections.remove(CollectionKind::SceneObject, 0);
    frameAt(engine->frameTime + 20);
    addObject(0);
    frameAt(engine->frameTime + 20);
    EXPECT_EQ(material(0).baseTexture, 9);
    EXPECT_NE(fx.engine, nullptr);
}

// An inactive effect or object only holds the step back. The due tick stays in the past, so the
// step runs on the first frame on which both are active.
TEST_F(TextureEffects, StepsWaitForActiveEffectAndObjectAndSurviveTheTickWrap) {
    SceneObject& object = addObject(0);
    TexGfx& fx = newEffect();
    texgfx("texture", 3);
    fx.active = 0;
    frameAt(1100);
    EXPECT_EQ(material(0).baseTexture, 0);
    fx.active = 1;
    object.active = 0;
    frameAt(1200);
    EXPECT_EQ(material(0).baseTexture, 0);
    object.active = 1;
    frameAt(1300);
    EXPECT_EQ(material(0).baseTexture, 3);

    // Due just before the tick wraps and before it passes 2^31: steps follow right after.
    for (uint32_t start : {0xFFFFFFF0u, 0x7FFFFFF0u}) {
        material(0).baseTexture = 0;
        engine->frameTime = start;
        fx.nextCycleTime = int32_t(start + 10);
        frameAt(start + 10);
        EXPECT_EQ(material(0).baseTexture, 0) << "not strictly after the due tick";
        frameAt(start + 20);
        EXPECT_EQ(material(0).baseTexture, 3) << std::hex << start;
    }
}

TEST_F(TextureEffects, ScrollingMovesEveryCoordinateOncePerInterval) {
    addObject(0);
    TexGfx& fx = newEffect();
    texgfx("shift", 0.25f, -0.5f, 50);
    frameAt(1005);
    EXPECT_EQ(objectAt(*engine, 0)->groups[0].texCoords[0], 0.0f) << "not due yet";
    frameAt(1011);
    frameAt(1020);  // within the interval of the step before
    frameAt(1062);
    const std::vector<float>& uv = objectAt(*engine, 0)->groups[0].texCoords;
    // Two steps have run, at 1011 and 1062, so each u has grown by 2 * 0.25 and each v by 2 *
    // -0.5.
    const float expected[8] = {0.5f, -1, 1.5f, -1, 1.5f, 0, 0.5f, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(uv[i], expected[i]) << i;
    // No context tells whether the textures repeat: the coordinates are kept as they grow.
    for (int i = 0; i < 10; ++i) frameAt(1062 + 51 * (i + 1));
    // Ten more frames, 51 ticks apart with an interval of 50, give ten steps: -1 + 10 * -0.5 = -6.
    // The effect's own running total must agree with the mesh.
    EXPECT_FLOAT_EQ(uv[1], -6.0f);
    EXPECT_FLOAT_EQ(fx.scrolled[1], -6.0f);
}

TEST_F(TextureEffects, RenderTargetOfEachLayerMustHoldATexture) {
    addObject(0);
    TexGfx& fx = newEffect();
    MeshMaterial& m = material(0);
    // Each layer gets a different texture index, so the result shows which slot was read.
    m.baseTexture = 3;
    m.envMap = 4;
    m.lightMap = 5;
    m.bumpTexture = 6;
    m.normalMap = 7;
    for (int index = 3; index <= 8; ++index) fakeTexture(index);
    fakeTexture(254);
    struct Case {
        int32_t layer;
        int expected;
    };
    // Layers above 1000 name texture entry layer - 1000 directly: 1008 gives 8 and 1254 gives 254.
    // 1255 lies past the last usable index, and 1000 itself still means the base texture.
    const Case cases[] = {{0, 3},    {1, 4},    {2, 5},    {3, 6},    {4, 7},    {7, 3},
                          {1000, 3}, {1008, 8}, {1254, 254}, {1255, 0}, {1009, 0}, {1001, 0}};
    for (const Case& c : cases) {
        fx.layer = c.layer;
        EXPECT_EQ(renderTarget(fx), c.expected) << "layer " << c.layer;
    }
    // Entry 1 holds no texture (1001 above); the layers of a material without the layer, and
    // a material that does not exist, give none; 1008 needs no material.
    m.envMap = 0;
    fx.layer = kLayerEnvironment;
    EXPECT_EQ(renderTarget(fx), 0);
    fx.material = 5;
    fx.layer = 0;
    EXPECT_EQ(renderTarget(fx), 0);
    fx.layer = 1008;
    EXPECT_EQ(renderTarget(fx), 8);
    // A cube map takes no 2D copy, whichever layer names it.
    engine->textures[8].cubeMap = 1;
    EXPECT_EQ(renderTarget(fx), 0);
    fx.material = 0;
    // Reaches the same cube map entry through a material slot, where the line above reached it by
    // number.
    m.normalMap = 8;
    fx.layer = kLayerNormalMap;
    EXPECT_EQ(renderTarget(fx), 0);
}

}  // namespace
