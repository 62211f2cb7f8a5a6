// Capability switches from made-up drivers.
#include "engine/extensions.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

// Gives decideExtensions the extension string, texture unit count and size limit of imaginary
// drivers and checks which engine switches survive and which function groups are reported. Each
// case starts from setStartUpSwitches on a new Engine, because the decision works on the values
// already there. The cases take this full list and remove one extension, or lower the unit count,
// to see what depends on it.
const char* kFullDriver =
    "GL_ARB_multisample GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_fragment_program "
    "GL_ARB_vertex_program GL_EXT_texture_filter_anisotropic GL_ARB_texture_env_dot3 "
    "GL_EXT_secondary_color GL_EXT_compiled_vertex_array GL_EXT_texture_compression_s3tc";

// The switches as start-up leaves them.
void setStartUpSwitches(Engine& engine) {
    // The feature switches start at 1, so a 0 afterwards was written by decideExtensions. Texture
    // compression starts at 0, meaning not wanted.
    engine.multisample = 1;
    engine.multisampleSamples = 2;
    engine.environmentMaps = engine.fragmentPrograms = engine.embossBump = 1;
    engine.lightmaps = engine.vertexPrograms = engine.normalMaps = 1;
    engine.anisotropic = 1;
    engine.anisotropyLevel = 2;
    engine.maxTextureEdge = 0;
    engine.textureCompression = 0;
}

// environmentMaps also stands for lightmaps and embossBump, and normalMaps for the secondary
// colour group; the test compares those with the same field.
struct Outcome {
    int multisample, samples, environmentMaps, fragmentPrograms, vertexPrograms, normalMaps,
        anisotropic, anisotropyLevel;
    bool multitextureGroup, compiledArrays;
};

struct Case {
    const char* name;
    std::string extensions;
    int units;
    Outcome expected;
};

std::string without(std::string text, const std::string& name) {
    // The name must occur in the text: otherwise find returns npos and erase throws
    // std::out_of_range. The text is a copy, so the full list is left intact for the next case.
    text.erase(text.find(name), name.size());
    return text;
}

TEST(Extensions, SwitchesFollowTheDriver) {
    // Removing the combine extension has the same effect as having two units: the program switches
    // go to 0 although the driver still lists both program extensions. The multitexture group is
    // thus a condition for all of them, while multisampling and anisotropy are decided apart from
    // it.
    const Case cases[] = {
        {"everything", kFullDriver, 8, {1, 2, 1, 1, 1, 1, 1, 2, true, true}},
        {"two units clear the multitexture switches, anisotropy stays",
         kFullDriver,
         2,
         {1, 2, 0, 0, 0, 0, 1, 2, false, false}},
        {"no multisample also zeroes the samples",
         without(kFullDriver, "GL_ARB_multisample"),
         8,
         {0, 0, 1, 1, 1, 1, 1, 2, true, true}},
        {"normal maps need vertex programs even with dot3",
         without(kFullDriver, "GL_ARB_vertex_program"),
         8,
         {1, 2, 1, 1, 0, 0, 1, 2, true, true}},
        {"no anisotropy extension zeroes the level",
         without(kFullDriver, "GL_EXT_texture_filter_anisotropic"),
         8,
         {1, 2, 1, 1, 1, 1, 0, 0, true, true}},
        {"a longer name that begins with the wanted one counts",
         without(kFullDriver, "GL_ARB_vertex_program") + " GL_ARB_vertex_program2",
         8,
         {1, 2, 1, 1, 1, 1, 1, 2, true, true}},
        {"no combine",
         without(kFullDriver, "GL_ARB_texture_env_combine"),
         8,
         {1, 2, 0, 0, 0, 0, 1, 2, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        setStartUpSwitches(engine);
        ExtensionGroups groups = decideExtensions(engine, {c.extensions, c.units, 4096});
        const Outcome& o = c.expected;
        EXPECT_EQ(engine.multisample, o.multisample);
        EXPECT_EQ(engine.multisampleSamples, o.samples);
        EXPECT_EQ(engine.environmentMaps, o.environmentMaps);
        EXPECT_EQ(engine.lightmaps, o.environmentMaps);
        EXPECT_EQ(engine.embossBump, o.environmentMaps);
        EXPECT_EQ(engine.fragmentPrograms, o.fragmentPrograms);
        EXPECT_EQ(engine.vertexPrograms, o.vertexPrograms);
        EXPECT_EQ(engine.normalMaps, o.normalMaps);
        EXPECT_EQ(engine.anisotropic, o.anisotropic);
        EXPECT_EQ(engine.anisotropyLevel, o.anisotropyLevel);
        EXPECT_EQ(groups.multitexture, o.multitextureGroup);
        EXPECT_EQ(groups.compiledArrays, o.compiledArrays);
        // The full list includes the secondary colour extension even in the case without vertex
        // programs, yet the group is off there: it follows the normal maps, not the extension
        // alone.
        EXPECT_EQ(groups.secondaryColor, o.normalMaps == 1);
        EXPECT_EQ(engine.textureCompression, 0) << "never switched on when not wanted";
    }
}

TEST(Extensions, MaxTextureEdgeIsOnlyLoweredToTheDriverLimit) {
    Engine engine;
    setStartUpSwitches(engine);
    decideExtensions(engine, {kFullDriver, 8, 2048});
    EXPECT_EQ(engine.maxTextureEdge, 0) << "0 means no limit and stays";
    // A limit above the driver's is lowered, 8192 to 2048, whereas the 0 before it was not raised.
    engine.maxTextureEdge = 8192;
    decideExtensions(engine, {kFullDriver, 8, 2048});
    EXPECT_EQ(engine.maxTextureEdge, 2048);
}

}  // namespace
