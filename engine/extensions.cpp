/*
 * Matches the Engine's feature switches to the driver and fetches the entry points they need.
 * loadExtensions collects the driver's answers, decideExtensions turns them into switches and
 * groups, and bind then fills `gl` for the chosen groups. Apart from npotTextures, which is set
 * outright, a switch that is already off stays off, so the settings wanted must be in the Engine
 * beforehand.
 */
#include "engine/extensions.h"

#include <cstring>

#include "engine/engine.h"
#include "platform/window.h"

GlEntryPoints gl;

namespace {
// Function is deduced from the target, so each address is cast to the pointer type of the field it
// fills.
template <typename Function>
void bind(Function& target, const char* name) {
    target = reinterpret_cast<Function>(platform::glProcAddress(name));
}
}  // namespace

bool hasExtension(const std::string& extensions, const char* name) {
    return extensions.find(name) != std::string::npos;
}

ExtensionGroups decideExtensions(Engine& engine, const GlCapabilities& caps) {
    ExtensionGroups groups;
    auto has = [&](const char* name) { return hasExtension(caps.extensions, name); };

    engine.npotTextures = has("GL_ARB_texture_non_power_of_two");
    if (engine.multisample) engine.multisample = has("GL_ARB_multisample");
    // Also clears the sample count when multisampling was never asked for.
    if (!engine.multisample) engine.multisampleSamples = 0;

    // Two texture units are not enough even when both extensions are present: all six switches go
    // off, and the returned groups stay false.
    if (caps.textureUnits < 3 || !has("GL_ARB_multitexture") ||
        !has("GL_ARB_texture_env_combine")) {
        engine.environmentMaps = 0;
        engine.fragmentPrograms = 0;
        engine.embossBump = 0;
        engine.lightmaps = 0;
        engine.vertexPrograms = 0;
        engine.normalMaps = 0;
        return groups;
    }
    groups.multitexture = true;
    if (engine.fragmentPrograms) engine.fragmentPrograms = has("GL_ARB_fragment_program");
    if (engine.vertexPrograms) engine.vertexPrograms = has("GL_ARB_vertex_program");
    groups.vertexPrograms = engine.vertexPrograms;
    if (engine.anisotropic) engine.anisotropic = has("GL_EXT_texture_filter_anisotropic");
    if (!engine.anisotropic) engine.anisotropyLevel = 0;
    if (engine.textureCompression) {
        engine.textureCompression = has("GL_EXT_texture_compression_s3tc");
    }
    if (engine.normalMaps) {
        // Reads vertexPrograms after it has been narrowed above, so losing vertex programs also
        // turns normal maps off.
        engine.normalMaps = engine.vertexPrograms && has("GL_ARB_texture_env_combine") &&
                            has("GL_ARB_texture_env_dot3") && has("GL_EXT_secondary_color");
    }
    groups.secondaryColor = engine.normalMaps;
    // No Engine switch stands for this group; the driver alone decides it.
    groups.compiledArrays = has("GL_EXT_compiled_vertex_array");
    // Only lowers the limit: with a driver maximum of 2048, 4096 becomes 2048 and 1024 stays.
    if (engine.maxTextureEdge > caps.maxTextureSize) engine.maxTextureEdge = caps.maxTextureSize;
    return groups;
}

int loadExtensions(Engine& engine) {
    // The GL queries below answer for the current context, so it has to be set first.
    platform::makeCurrent(engine.window);
    GlCapabilities caps;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString returns null on an error, and a std::string must not be built from null.
    caps.extensions = extensions ? extensions : "";
    // A driver that does not know this query leaves the variable untouched, so it starts at 1,
    // which the three-unit test rejects.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    caps.textureUnits = units;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    caps.maxTextureSize = maxSize;

    // Has to come before the multisample block, which acts on the narrowed switch.
    ExtensionGroups groups = decideExtensions(engine, caps);

    if (engine.multisample) {
        glEnable(GL_MULTISAMPLE_ARB);
        if (hasExtension(caps.extensions, "GL_NV_multisample_filter_hint")) {
            glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
        }
    } else {
        glDisable(GL_MULTISAMPLE_ARB);
    }
    // The swap interval is set through the platform layer, which answers for its support.
    if (!groups.multitexture) return 0;

    bind(gl.multiTexCoord1fvARB, "glMultiTexCoord1fvARB");
    bind(gl.multiTexCoord2fvARB, "glMultiTexCoord2fvARB");
    bind(gl.multiTexCoord2fARB, "glMultiTexCoord2fARB");
    bind(gl.multiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    bind(gl.activeTextureARB, "glActiveTextureARB");
    bind(gl.clientActiveTextureARB, "glClientActiveTextureARB");
    // The pointers of a group that was not chosen are left as they were, null on a first run, so
    // callers have to check the matching switch before calling through them.
    if (groups.vertexPrograms) {
        bind(gl.genProgramsARB, "glGenProgramsARB");
        bind(gl.bindProgramARB, "glBindProgramARB");
        bind(gl.programStringARB, "glProgramStringARB");
        bind(gl.programLocalParameter4fARB, "glProgramLocalParameter4fARB");
        bind(gl.deleteProgramsARB, "glDeleteProgramsARB");
    }
    if (groups.secondaryColor) {
        bind(gl.secondaryColor3fv, "glSecondaryColor3fv");
        bind(gl.secondaryColorPointerEXT, "glSecondaryColorPointerEXT");
    }
    if (groups.compiledArrays) {
        bind(gl.lockArraysEXT, "glLockArraysEXT");
        bind(gl.unlockArraysEXT, "glUnlockArraysEXT");
    }
    return 1;
}
