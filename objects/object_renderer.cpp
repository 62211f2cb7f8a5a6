// Object rendering. The technique per material, in layer order:
//
// - dot3 normal map: per-pixel diffuse lighting. The built-in tangent program turns the light
//   into tangent space per vertex; unit 0 dots it with the normal map, unit 1 multiplies the
//   base texture. An optional additive specular pass sharpens the same dot product into a
//   narrow highlight (4 x (N.H - 0.75)). These replace every other layer of the material.
// - emboss: the height map and its inverse shifted towards the light are added on two units;
//   the base pass is then multiplied onto that at double intensity (DST_COLOR, SRC_COLOR).
// - baked lightmap: drawn first with the per-corner homogeneous coordinates of the baker,
//   the base pass multiplied onto it the same way.
// - lightmap on unit 1 (modulated or added), environment on unit 2 (sphere map, or a cube
//   map whose texture matrix undoes the camera rotation so reflections stay fixed to the
//   world).
//
// Geometry goes through client arrays and one glDrawElements per material; only the dot3,
// specular, program-less emboss and baked-lightmap layers use immediate mode, because they
// need per-corner values the arrays do not hold. A normal map given after loading comes
// without tangents; they are built on its first draw (once, not per frame).
#include "objects/object_renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/extensions.h"
#include "motion/view.h"
#include "objects/light.h"
#include "objects/visibility.h"

namespace {

struct BlendFactors {
    GLenum source;
    GLenum destination;
};
constexpr BlendFactors kStandardBlend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
constexpr BlendFactors kDoubleModulate = {GL_DST_COLOR, GL_SRC_COLOR};

struct BlendRow {
    BlendFactors draw;
    BlendFactors glow;
};
// ORDER group blendMode 0..7; any other value blends as row 0.
constexpr BlendRow kBlendModes[] = {
    {kStandardBlend, kStandardBlend},
    {kStandardBlend, kStandardBlend},
    {kDoubleModulate, kDoubleModulate},
    {{GL_DST_COLOR, GL_ONE}, {GL_DST_COLOR, GL_ONE}},
    {{GL_SRC_ALPHA, GL_DST_COLOR}, {GL_SRC_ALPHA, GL_DST_COLOR}},
    {{GL_SRC_ALPHA, GL_ONE}, {GL_SRC_ALPHA, GL_ONE}},
    {{GL_ONE, GL_ONE}, {GL_ONE, GL_ONE}},
    {{GL_SRC_COLOR, GL_DST_COLOR}, kStandardBlend},
};
constexpr int kBlendModeCount = sizeof(kBlendModes) / sizeof(kBlendModes[0]);
static_assert(kBlendModeCount == 8, "blend modes 0..7");

const BlendRow& blendRowFor(int blendMode) {
    return kBlendModes[blendMode >= 0 && blendMode < kBlendModeCount ? blendMode : 0];
}

void enableBlend(const BlendFactors& factors) {
    glEnable(GL_BLEND);
    glBlendFunc(factors.source, factors.destination);
}

// Back to the baseline: standard factors, blending off.
void resetBlend() {
    glBlendFunc(kStandardBlend.source, kStandardBlend.destination);
    glDisable(GL_BLEND);
}

void setCapability(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Active and client-active texture unit together; a no-op without multitexture, where only
// unit 0 exists and the layers that need more are switched off.
void selectUnit(int unit) {
    if (gl.activeTextureARB) gl.activeTextureARB(GL_TEXTURE0_ARB + unit);
    if (gl.clientActiveTextureARB) gl.clientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void setTextureMode(GLint mode) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// A combiner stage with two colour sources, both taken as GL_SRC_COLOR.
void setCombiner(GLint function, GLint source0, GLint source1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
}

GLuint textureId(const Engine& engine, int index) {
    return index > 0 && index < kTextureCount ? engine.textures[index].id : 0;
}

bool textureLoaded(const Engine& engine, int index) {
    return index > 0 && index < kTextureCount && engine.textures[index].inUse &&
           engine.textures[index].id != 0;
}

void bindTexture(const Engine& engine, int index) {
    glBindTexture(GL_TEXTURE_2D, textureId(engine, index));
}

// Binds `index` on the active unit and switches 2D texturing on, or off for index 0.
void bindOrDisable(const Engine& engine, int index) {
    if (index != 0) {
        glEnable(GL_TEXTURE_2D);
        bindTexture(engine, index);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// Light entry 0 exists, the light count is not 0 and the light is enabled.
bool lightZeroEnabled(Engine& engine) {
    if (lightCount(engine) == 0) return false;
    const Light* light = lightAt(engine, 0);
    return light && light->enabled;
}

// Enables and binds an ARB program with local parameter 0; false when it cannot run.
bool bindProgram(GLenum target, int program, const float parameter[4]) {
    if (program < 0 || !gl.bindProgramARB || !gl.programLocalParameter4fARB) return false;
    glEnable(target);
    gl.bindProgramARB(target, static_cast<GLuint>(program));
    gl.programLocalParameter4fARB(target, 0, parameter[0], parameter[1], parameter[2],
                                  parameter[3]);
    return true;
}

// Whether the material belongs to the translucent pass, and is blended.
bool drawnTranslucent(const SceneObject& object, const MeshMaterial& material) {
    return material.translucent || object.translucentPass;
}

void drawIndexed(SceneObject& object, const MeshMaterial& material) {
    glDrawElements(static_cast<GLenum>(object.drawMode), material.visibleCount * 3,
                   GL_UNSIGNED_SHORT, material.visibleFaces.data());
    object.engine->trianglesDrawn += material.visibleCount;
}

void setArrayPointers(const MeshGroup& group) {
    glTexCoordPointer(2, GL_FLOAT, 0, group.texCoords.data());
    glNormalPointer(GL_FLOAT, 0, group.normals.data());
    glVertexPointer(3, GL_FLOAT, 0, group.vertices.data());
}

int triangleCount(const MeshMaterial& material) {
    int stored = static_cast<int>(material.faces.size() / 3);
    return material.faceCount < stored ? material.faceCount : stored;
}

bool hasTangents(const MeshMaterial& material) {
    size_t needed = static_cast<size_t>(triangleCount(material)) * 9;
    return material.tangents.size() >= needed && material.binormals.size() >= needed;
}

// Tangents for a normal map that arrived after loading; built once, on the first draw.
bool ensureTangents(SceneObject& object, const MeshMaterial& material) {
    if (hasTangents(material)) return true;
    object.hasNormalMap = 1;
    computeTangents(object);
    return hasTangents(material);
}

// Immediate-mode triangles over all faces for the dot3 layers: per corner the texture
// coordinate on unit 0, the tangent on unit 1, the binormal as secondary colour.
void drawTangentTriangles(SceneObject& object, const MeshGroup& group,
                          const MeshMaterial& material) {
    int count = triangleCount(material);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < count; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            int vertex = material.faces[3 * t + corner];
            size_t entry = static_cast<size_t>(t) * 9 + corner * 3;
            gl.multiTexCoord2fvARB(GL_TEXTURE0_ARB, &group.texCoords[2 * vertex]);
            gl.multiTexCoord3fvARB(GL_TEXTURE1_ARB, &material.tangents[entry]);
            gl.secondaryColor3fv(&material.binormals[entry]);
            glNormal3fv(&group.normals[3 * vertex]);
            glVertex3fv(&group.vertices[3 * vertex]);
        }
    }
    glEnd();
    object.engine->trianglesDrawn += count;
}

bool dot3Ready(Engine& engine, int program) {
    return lightCount(engine) != 0 && lightZeroEnabled(engine) && program >= 0 &&
           gl.multiTexCoord2fvARB && gl.multiTexCoord3fvARB && gl.secondaryColor3fv;
}

// Unit 0: normal map dotted with the light vector carried in the primary colour.
void setNormalMapUnit(const Engine& engine, const MeshMaterial& material) {
    selectUnit(0);
    glEnable(GL_TEXTURE_2D);
    bindTexture(engine, material.normalMap);
    setCombiner(GL_DOT3_RGB, GL_PRIMARY_COLOR, GL_TEXTURE);
}

void drawNormalMapped(SceneObject& object, MeshGroup& group, MeshMaterial& material) {
    Engine& engine = *object.engine;
    if (!dot3Ready(engine, engine.tangentLightProgram)) return;
    setNormalMapUnit(engine, material);
    selectUnit(1);
    bindOrDisable(engine, material.baseTexture);
    setCombiner(GL_MODULATE, GL_PREVIOUS, GL_TEXTURE);
    const float zero[4] = {0, 0, 0, 0};
    bool program = engine.vertexPrograms &&
                   bindProgram(GL_VERTEX_PROGRAM_ARB, engine.tangentLightProgram, zero);
    glColor4fv(material.diffuse);
    drawTangentTriangles(object, group, material);
    if (program) glDisable(GL_VERTEX_PROGRAM_ARB);
    setTextureMode(GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
    setTextureMode(GL_MODULATE);
}

void drawSpecular(SceneObject& object, MeshGroup& group, MeshMaterial& material) {
    Engine& engine = *object.engine;
    if (!dot3Ready(engine, engine.tangentHalfProgram)) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setNormalMapUnit(engine, material);
    selectUnit(1);
    bindOrDisable(engine, material.baseTexture);
    setCombiner(GL_SUBTRACT, GL_PREVIOUS, GL_CONSTANT);
    const float threshold[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
    const float zero[4] = {0, 0, 0, 0};
    bool program = engine.vertexPrograms &&
                   bindProgram(GL_VERTEX_PROGRAM_ARB, engine.tangentHalfProgram, zero);
    enableBlend({GL_ONE, GL_ONE});
    glColor4fv(material.diffuse);
    drawTangentTriangles(object, group, material);
    if (program) glDisable(GL_VERTEX_PROGRAM_ARB);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, zero);
    resetBlend();
    setTextureMode(GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glPopAttrib();
    selectUnit(0);
    setTextureMode(GL_MODULATE);
}

void drawEmboss(SceneObject& object, MeshGroup& group, MeshMaterial& material) {
    Engine& engine = *object.engine;
    if (!lightZeroEnabled(engine)) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glColor4fv(material.diffuse);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    selectUnit(0);
    setCombiner(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
    bindTexture(engine, material.bumpTexture);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    setCombiner(GL_ADD, GL_TEXTURE, GL_PREVIOUS);
    bindTexture(engine, material.bumpShiftTexture);

    float light[3];
    lightInObjectSpace(object, light);
    if (engine.embossProgram == -1) {
        if (gl.multiTexCoord2fARB) {
            int count = material.visibleCount;
            glBegin(GL_TRIANGLES);
            for (int t = 0; t < count; ++t) {
                const uint16_t* face = &material.visibleFaces[3 * t];
                const float* p = &group.vertices[3 * face[0]];
                float d[3] = {light[0] - p[0], light[1] - p[1], light[2] - p[2]};
                float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (length != 0.0f)
                    length = object.bumpLevel / length;
                else
                    length = object.bumpLevel;
                float du = d[0] * length, dv = d[1] * length;
                for (int corner = 0; corner < 3; ++corner) {
                    const float* uv = &group.texCoords[2 * face[corner]];
                    gl.multiTexCoord2fARB(GL_TEXTURE0_ARB, uv[0], uv[1]);
                    gl.multiTexCoord2fARB(GL_TEXTURE1_ARB, uv[0] + du, uv[1] + dv);
                    glVertex3fv(&group.vertices[3 * face[corner]]);
                }
            }
            glEnd();
        }
    } else {
        const float parameter[4] = {light[0], light[1], light[2], object.bumpLevel};
        bool program = engine.vertexPrograms &&
                       bindProgram(GL_VERTEX_PROGRAM_ARB, engine.embossProgram, parameter);
        drawIndexed(object, material);
        if (program) glDisable(GL_VERTEX_PROGRAM_ARB);
    }
    setTextureMode(GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    setTextureMode(GL_MODULATE);
    glPopAttrib();
}

// The baker's homogeneous per-corner coordinates (x, y, 0, size) address pixel (x, y) of
// `texture`, the material's lightmap.
void drawLightmapCoords(SceneObject& object, const MeshGroup& group, const MeshMaterial& material,
                        int texture) {
    glEnable(GL_TEXTURE_2D);
    glColor4fv(material.diffuse);
    bindTexture(*object.engine, texture);
    int count = triangleCount(material);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < count; ++t)
        for (int corner = 0; corner < 3; ++corner) {
            glTexCoord4iv(&material.lightmapCoords[(3 * t + corner) * 4]);
            glVertex3fv(&group.vertices[3 * material.faces[3 * t + corner]]);
        }
    glEnd();
}

// Cube reflections are generated in eye space; the inverse camera rotation on the texture
// matrix takes them back to the world, so they do not turn with the camera.
void beginCubeReflection(const Engine& engine, int cubeMap) {
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(-engine.cameraRotation[2], 0, 0, 1);
    glRotatef(-engine.cameraRotation[1], 0, 1, 0);
    glRotatef(-engine.cameraRotation[0], 1, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_CUBE_MAP);
    for (GLenum coordinate : {GL_S, GL_T, GL_R})
        glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textureId(engine, cubeMap));
}

void endCubeReflection() {
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void beginSphereMap(const Engine& engine, int envMap) {
    glEnable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    bindTexture(engine, envMap);
}

// Lighting, culling, fog, shading and depth writes of one object; shared by both draws.
void applyCulling(const SceneObject& object) {
    if (object.frontFace == kFrontFaceNoCulling) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glFrontFace(static_cast<GLenum>(object.frontFace));
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
}

void applyAlphaTest(const SceneObject& object) {
    if (!object.alphaTest) return;
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, object.engine->alphaTestRef);
}

}  // namespace

void lightInObjectSpace(const SceneObject& object, float light[3]) {
    light[0] = light[1] = light[2] = 0;
    const Light* entry = object.engine ? lightAt(*object.engine, 0) : nullptr;
    if (!entry) return;
    // GL keeps the light in eye space, as the modelview of the pass handed it; the inverse of
    // the object's modelview takes it from there into the object's frame, whatever the
    // placement or scale.
    float eyeLight[4], modelview[16];
    glGetLightfv(static_cast<GLenum>(entry->glLight), GL_POSITION, eyeLight);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    eyeToObjectSpace(modelview, eyeLight, light);
}

void applyPlacement(SceneObject& object) {
    glPushMatrix();
    if (object.placement == 1) {
        const float* camera = object.engine->cameraPosition;
        glTranslatef(-camera[0], -camera[1], -camera[2]);
    } else if (object.placement >= 2) {
        glLoadIdentity();
    }
    glTranslatef(object.position[0], object.position[1], object.position[2]);
    glRotatef(object.rotation[0], 1, 0, 0);
    glRotatef(object.rotation[1], 0, 1, 0);
    glRotatef(object.rotation[2], 0, 0, 1);
}

void drawMaterial(SceneObject& object, MeshGroup& group, MeshMaterial& material) {
    Engine& engine = *object.engine;
    bool hasBakedCoords =
        material.lightmapCoords.size() >= static_cast<size_t>(triangleCount(material)) * 12 &&
        !material.lightmapCoords.empty();
    bool lightmapLayer = material.lightMap != 0 && engine.lightmaps;
    bool bakedLightmap = lightmapLayer && hasBakedCoords;
    bool unitLightmap = lightmapLayer && material.lightmapCoords.empty();
    bool environment = material.envMap != 0 && engine.environmentMaps;
    bool dot3 = material.normalMap != 0 && engine.normalMaps;
    bool emboss = material.bumpTexture != 0 && engine.embossBump && lightZeroEnabled(engine);

    setTextureMode(GL_MODULATE);
    if (material.showsBakedLightmap && hasBakedCoords) {
        // Between a bake and its finalisation the base slot holds the lightmap, laid out by
        // the lightmap corners, not by the model's texture coordinates: only it is shown.
        drawLightmapCoords(object, group, material, material.baseTexture);
        return;
    }
    if (dot3) {
        // Without tangents there is nothing to light the normal map with: the material stays
        // undrawn, as it does without light 0.
        if (!ensureTangents(object, material)) return;
        drawNormalMapped(object, group, material);
        if (material.specularMap != 0) drawSpecular(object, group, material);
        return;
    }
    if (emboss) {
        drawEmboss(object, group, material);
        selectUnit(0);
        enableBlend(kDoubleModulate);
    }
    if (bakedLightmap) {
        bool arrayOn = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        if (arrayOn) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        drawLightmapCoords(object, group, material, material.lightMap);
        if (arrayOn) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        selectUnit(0);
        enableBlend(kDoubleModulate);
    }
    bindOrDisable(engine, material.baseTexture);
    if (unitLightmap) {
        selectUnit(1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, group.texCoords.data());
        bindTexture(engine, material.lightMap);
        glEnable(GL_TEXTURE_2D);
        setTextureMode(material.baseTexture != 0 && !object.lightmapModulate ? GL_ADD
                                                                             : GL_MODULATE);
    }
    int cubeMap = object.cubeMap != 0 ? object.cubeMap : engine.defaultCubeMap;
    if (environment) {
        selectUnit(2);
        if (material.baseTexture != 0) setTextureMode(object.envAdd ? GL_ADD : GL_MODULATE);
        if (cubeMap != 0)
            beginCubeReflection(engine, cubeMap);
        else
            beginSphereMap(engine, material.envMap);
    }

    drawIndexed(object, material);

    if (environment) {
        selectUnit(2);
        glDisable(GL_TEXTURE_2D);
        setTextureMode(GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        if (cubeMap != 0) endCubeReflection();
    }
    if (unitLightmap) {
        selectUnit(1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        setTextureMode(GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }
    selectUnit(0);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(kStandardBlend.source, kStandardBlend.destination);
    setTextureMode(GL_MODULATE);
}

int drawObject(SceneObject& object, int pass) {
    if (!object.active || !object.engine) return 0;
    if (object.overlay != object.engine->overlayPassFlag) return 0;
    Engine& engine = *object.engine;
    applyPlacement(object);
    // Scaled before the visibility test, so that its planes and eye are those of the vertices
    // as drawn.
    if (object.drawScaleEnabled)
        glScalef(object.drawScale[0], object.drawScale[1], object.drawScale[2]);
    if (pass == 0 && object.dirty) updateVisibility(object);
    if (!object.inView) {
        glPopMatrix();
        return 0;
    }

    if (object.unlit)
        glDisable(GL_LIGHTING);
    else if (lightCount(engine) != 0)
        glEnable(GL_LIGHTING);
    applyCulling(object);
    setCapability(GL_FOG, object.fogEnabled && engine.fogOn);
    glShadeModel(object.smoothShading ? GL_SMOOTH : GL_FLAT);
    glDepthMask(object.depthWrite ? GL_TRUE : GL_FALSE);
    applyAlphaTest(object);

    bool vertexProgram = false, fragmentProgram = false;
    if (object.vertexProgram >= 0 || object.fragmentProgram >= 0) {
        float light[4] = {0, 0, 0, 0};
        lightInObjectSpace(object, light);
        if (object.vertexProgram >= 0 && engine.vertexPrograms)
            vertexProgram = bindProgram(GL_VERTEX_PROGRAM_ARB, object.vertexProgram, light);
        if (vertexProgram && engine.fogBySignedDepth) setFogRange(engine, true);
        if (object.fragmentProgram >= 0 && engine.fragmentPrograms)
            fragmentProgram = bindProgram(GL_FRAGMENT_PROGRAM_ARB, object.fragmentProgram, light);
    }

    for (MeshGroup& group : object.groups) {
        if (!group.inView) continue;
        setArrayPointers(group);
        const BlendFactors& blend = blendRowFor(group.blendMode).draw;
        for (MeshMaterial& material : group.materials) {
            bool translucent = drawnTranslucent(object, material);
            if (int(translucent) != pass || material.diffuse[3] == 0.0f) continue;
            if (translucent || group.blendMode != 0) enableBlend(blend);
            glMaterialfv(GL_FRONT, GL_AMBIENT, material.ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, material.diffuse);
            glMaterialfv(GL_FRONT, GL_SPECULAR, material.specular);
            glMaterialf(GL_FRONT, GL_SHININESS, material.shininess);
            glColor4fv(material.diffuse);
            if (material.alphaCutoff > 0) {
                glEnable(GL_ALPHA_TEST);
                glAlphaFunc(GL_GEQUAL, material.alphaCutoff);
            }
            bool vertexColours =
                group.colors.size() == static_cast<size_t>(group.vertexCount) * 4 &&
                group.vertexCount > 0 && material.normalMap == 0 && material.bumpTexture == 0 &&
                material.lightmapCoords.empty();
            if (vertexColours) {
                glColorPointer(4, GL_FLOAT, 0, group.colors.data());
                glEnableClientState(GL_COLOR_ARRAY);
                glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
                glEnable(GL_COLOR_MATERIAL);
            }
            drawMaterial(object, group, material);
            if (vertexColours) {
                glDisable(GL_COLOR_MATERIAL);
                glDisableClientState(GL_COLOR_ARRAY);
            }
            if (material.alphaCutoff > 0) applyAlphaTest(object);
            resetBlend();
        }
    }

    if (vertexProgram) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        if (engine.fogBySignedDepth) setFogRange(engine, false);
    }
    if (fragmentProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glPopMatrix();
    return 1;
}

void drawGlowPass(SceneObject& object) {
    if (!object.active || !object.engine) return;
    Engine& engine = *object.engine;
    applyPlacement(object);
    // Drawn as in the frame (draw scale included), so the glow lies over the object. The glow
    // view has the frame's frustum: a still object keeps its visible lists.
    if (object.drawScaleEnabled)
        glScalef(object.drawScale[0], object.drawScale[1], object.drawScale[2]);
    if (object.dirty) updateVisibility(object);
    if (!object.inView) {
        glPopMatrix();
        return;
    }
    applyCulling(object);
    glDisable(GL_FOG);
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDepthMask(object.depthWrite ? GL_TRUE : GL_FALSE);
    applyAlphaTest(object);

    for (MeshGroup& group : object.groups) {
        if (!group.inView) continue;
        setArrayPointers(group);
        const BlendFactors& blend = blendRowFor(group.blendMode).glow;
        for (MeshMaterial& material : group.materials) {
            bool translucent = drawnTranslucent(object, material);
            if (translucent || group.blendMode != 0) enableBlend(blend);
            if (material.lightMap != 0 && textureLoaded(engine, material.lightMap) &&
                material.lightmapCoords.empty()) {
                glColor4fv(material.diffuse);
                glEnable(GL_TEXTURE_2D);
                bindTexture(engine, material.lightMap);
            } else {
                glDisable(GL_TEXTURE_2D);
                glColor4f(0, 0, 0, material.diffuse[3]);
                if (translucent) {
                    glEnable(GL_TEXTURE_2D);
                    bindTexture(engine, material.baseTexture);
                }
            }
            drawIndexed(object, material);
            resetBlend();
        }
    }
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glPopMatrix();
}
