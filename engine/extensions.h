// OpenGL extension detection: which optional features the driver offers, their entry points,
// and the capability switches of the Engine cleared for what the hardware cannot do.
// An extension counts as present when its name occurs anywhere in the extension string
// (a plain substring test, so a longer name that begins with it also counts).
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

struct Engine;

// Process-wide entry points; null until loaded and when missing.
struct GlEntryPoints {
    PFNGLMULTITEXCOORD1FVARBPROC multiTexCoord1fvARB = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC multiTexCoord2fvARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC multiTexCoord3fvARB = nullptr;
    PFNGLACTIVETEXTUREARBPROC activeTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTextureARB = nullptr;
    PFNGLGENPROGRAMSARBPROC genProgramsARB = nullptr;
    PFNGLBINDPROGRAMARBPROC bindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC programStringARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC programLocalParameter4fARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC deleteProgramsARB = nullptr;
    PFNGLSECONDARYCOLOR3FVPROC secondaryColor3fv = nullptr;
    PFNGLSECONDARYCOLORPOINTEREXTPROC secondaryColorPointerEXT = nullptr;
    PFNGLLOCKARRAYSEXTPROC lockArraysEXT = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC unlockArraysEXT = nullptr;
};
extern GlEntryPoints gl;

// What the driver reports, so that the switch logic can run on made-up hardware in tests.
struct GlCapabilities {
    std::string extensions;  // the GL_EXTENSIONS string
    int textureUnits = 1;    // GL_MAX_TEXTURE_UNITS_ARB
    int maxTextureSize = 0;  // GL_MAX_TEXTURE_SIZE
};

// Which entry-point groups the switch logic decided to load.
struct ExtensionGroups {
    bool multitexture = false;
    bool vertexPrograms = false;
    bool secondaryColor = false;
    bool compiledArrays = false;
};

bool hasExtension(const std::string& extensions, const char* name);

// The switch logic alone: updates the Engine's capability switches from `caps`.
ExtensionGroups decideExtensions(Engine& engine, const GlCapabilities& caps);

// Reads the driver, applies the switches, sets the multisample state and loads the entry
// points. 1 when the multitexture group was loaded, 0 otherwise. Needs a current context.
int loadExtensions(Engine& engine);
