#include "effects/render_to_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "effects/scene_passes.h"
#include "effects/texture_effects.h"
#include "engine/engine.h"
#include "motion/view.h"
#include "objects/scene_object.h"
#include "platform/clock.h"
#include "platform/report.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

namespace {

constexpr int kSmallestTarget = 64;

// Camera angles of the six faces, in GL face order (+x, -x, +y, -y, +z, -z). The 180 degrees
// about x turn each view upside down, as the cube-map face layout wants it.
constexpr float kFaceAngles[6][3] = {
    {180, -90, 0}, {180, 90, 0}, {-90, 0, 0}, {90, 0, 0}, {180, 0, 0}, {180, 180, 0},
};

// The engine's view while an off-screen render replaces it.
struct SavedView {
    float cameraPosition[3];
    float cameraRotation[3];
    int16_t viewWidth, viewHeight;
    float fieldOfView;
};

// Whether entry `index` holds a texture of the kind a copy goes into: GL refuses to bind a
// cube map as a 2D texture and the other way round, and the copy would then land in whatever
// texture of that kind was bound last.
bool holdsTexture(const Engine& engine, int index, bool cube) {
    if (index < 1 || index >= kTextureCount) return false;
    const TextureEntry& entry = engine.textures[index];
    return entry.inUse && entry.id != 0 && entry.width > 0 && entry.height > 0 &&
           (entry.cubeMap != 0) == cube;
}

// The once-only --verbose line of a render that cannot run.
void reportSkippedRender(TexGfx& effect, const std::string& why) {
    if (!effect.reportedSkippedRender && platform::isVerbose()) platform::verboseLog("texgfx", why);
    effect.reportedSkippedRender = 1;
}

// A target larger than the window is re-created to fit it; false when it cannot be.
bool fitTargetToWindow(Engine& engine, int index, bool cube) {
    const TextureEntry& entry = engine.textures[index];
    if (entry.width <= engine.viewWidth && entry.height <= engine.viewHeight) return true;
    if (std::min(engine.viewWidth, engine.viewHeight) < kSmallestTarget) return false;
    return createRenderTexture(engine, index, cube) && holdsTexture(engine, index, cube);
}

// Whether the object and the group of the effect take part, and the render is due.
bool renderDue(const TexGfx& effect) {
    // The checks on the pointers come before any use of them, and renderCubeMap relies on this
    // when it dereferences the bound object without a test of its own.
    if (!effect.rendering || !effect.active) return false;
    const SceneObject* object = boundObject(effect);
    const MeshGroup* group = boundGroup(effect);
    if (!object || !object->active || !object->inView || !group || !group->inView) return false;
    return platform::tickReached(effect.engine->frameTime, effect.nextRenderTime);
}

SavedView enterOffscreenView(Engine& engine, int width, int height) {
    SavedView saved;
    std::memcpy(saved.cameraPosition, engine.cameraPosition, sizeof(saved.cameraPosition));
    std::memcpy(saved.cameraRotation, engine.cameraRotation, sizeof(saved.cameraRotation));
    saved.viewWidth = engine.viewWidth;
    saved.viewHeight = engine.viewHeight;
    saved.fieldOfView = engine.fieldOfView;
    // Multisampling goes off before the push, so the matching pop brings it back as off and
    // leaveOffscreenView has to enable it again itself.
    if (engine.multisample) glDisable(GL_MULTISAMPLE);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Resizing after the push lets the pop undo the attribute state it changes.
    resize(engine, 0, width, height);
    return saved;
}

void leaveOffscreenView(Engine& engine, const SavedView& saved) {
    glPopAttrib();
    std::memcpy(engine.cameraPosition, saved.cameraPosition, sizeof(saved.cameraPosition));
    std::memcpy(engine.cameraRotation, saved.cameraRotation, sizeof(saved.cameraRotation));
    // The projection is rebuilt once, with the engine's own field of view; every object is
    // marked dirty, so the frame culls again for its own camera.
    engine.fieldOfView = saved.fieldOfView;
    resize(engine, 0, saved.viewWidth, saved.viewHeight);
    // The viewport is loaded last, from the engine's own rectangle, so it holds whatever the
    // resize set.
    glViewport(engine.viewport[0], engine.viewport[1], engine.viewport[2], engine.viewport[3]);
    if (engine.multisample) glEnable(GL_MULTISAMPLE);
}

// The scene passes from the engine's current camera into the back buffer.
void drawOffscreenView(Engine& engine) {
    glDrawBuffer(GL_BACK);
    // A clear is not limited by the viewport, so more than the texture's corner is wiped; this
    // must run before the frame has drawn anything worth keeping.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL applies the last call to a vertex first: the translation, then the turns about z, y and
    // x. The camera position is therefore the negated eye point; an eye at x = 5 needs -5 here.
    glRotatef(engine.cameraRotation[0], 1, 0, 0);
    glRotatef(engine.cameraRotation[1], 0, 1, 0);
    glRotatef(engine.cameraRotation[2], 0, 0, 1);
    glTranslatef(engine.cameraPosition[0], engine.cameraPosition[1], engine.cameraPosition[2]);
    glGetFloatv(GL_MODELVIEW_MATRIX, engine.cameraMatrix);
    engine.offscreenPassFlag = 1;
    mainPass(engine);
    additivePass(engine);
    engine.offscreenPassFlag = 0;
}

// The lower-left width x height of the back buffer into level 0 of `image` of texture `id`.
void copyBackBuffer(GLenum bindTarget, GLenum image, GLuint id, int width, int height) {
    // The copy fills existing storage and cannot enlarge it, so width and height must not exceed
    // the texture's. For a cube map the two targets differ: the whole map is bound, but a single
    // face is named as the image.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(bindTarget, id);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(image, 0, 0, 0, 0, 0, width, height);
}

// Only level 0 is copied into: the other mipmap levels would keep the old picture.
void useLinearMinification(GLuint id) {
    // This runs after the attributes are popped, so nothing else would put the caller's binding
    // back.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// The texture index the layer names, whatever that entry holds.
int namedTarget(const TexGfx& effect) {
    int index = 0;
    if (effect.layer > kLayerTextureIndex) {
        index = effect.layer - kLayerTextureIndex;
    } else if (const MeshMaterial* material = boundMaterial(effect)) {
        switch (effect.layer) {
            case kLayerEnvironment:
                index = material->envMap;
                break;
            case kLayerLightmap:
                index = material->lightMap;
                break;
            case kLayerBump:
                index = material->bumpTexture;
                break;
            case kLayerNormalMap:
                index = material->normalMap;
                break;
            default:
                index = material->baseTexture;
                break;
        }
    }
    return index;
}
}  // namespace

int renderTarget(const TexGfx& effect) {
    const int index = namedTarget(effect);
    return holdsTexture(*effect.engine, index, false) ? index : 0;
}

void renderToTexture(TexGfx& effect) {
    Engine& engine = *effect.engine;
    if (!engine.glContext || !renderDue(effect)) return;
    const int target = renderTarget(effect);
    if (target == 0) {
        const int named = namedTarget(effect);
        if (holdsTexture(engine, named, true)) {
            reportSkippedRender(effect, "texture " + std::to_string(named) +
                                            " is a cube map: a live view writes only into a 2D "
                                            "texture (target 999 renders the object's cube map)");
        }
        return;
    }
    if (!fitTargetToWindow(engine, target, false)) return;
    const TextureEntry& entry = engine.textures[target];
    const int width = entry.width, height = entry.height;

    effect.nextRenderTime = platform::tickAfter(engine.frameTime, effect.renderInterval);
    SavedView saved = enterOffscreenView(engine, width, height);
    std::memcpy(engine.cameraPosition, effect.renderPosition, sizeof(engine.cameraPosition));
    std::memcpy(engine.cameraRotation, effect.renderAngle, sizeof(engine.cameraRotation));
    if (effect.renderFov >= 1 && effect.renderFov <= 179)
        setProjection(engine, float(effect.renderFov), engine.nearPlane, engine.farPlane);

    drawOffscreenView(engine);
    copyBackBuffer(GL_TEXTURE_2D, GL_TEXTURE_2D, entry.id, width, height);
    leaveOffscreenView(engine, saved);
    // After the attributes are back: popping them would restore the filter of a texture
    // that was bound when they were pushed.
    useLinearMinification(entry.id);
}

void renderCubeMap(TexGfx& effect) {
    Engine& engine = *effect.engine;
    if (!engine.glContext || !engine.environmentMaps || !renderDue(effect)) return;
    SceneObject& object = *boundObject(effect);
    const int cube = object.cubeMap != 0 ? object.cubeMap : engine.defaultCubeMap;
    if (!holdsTexture(engine, cube, true)) {
        reportSkippedRender(effect, "object " + std::to_string(effect.object) +
                                        " has no cube map and the scene none either: its six "
                                        "cube-map views are skipped");
        return;
    }
    if (!fitTargetToWindow(engine, cube, true)) return;
    const TextureEntry& entry = engine.textures[cube];
    const int width = entry.width, height = entry.height;

    const int32_t savedFilter = engine.textureFilter;
    engine.textureFilter = 1;
    engine.anisotropic = 0;
    engine.forceTrilinear = 0;
    effect.nextRenderTime = platform::tickAfter(engine.frameTime, effect.renderInterval);
    SavedView saved = enterOffscreenView(engine, width, height);
    setProjection(engine, 90, engine.nearPlane, engine.farPlane);

    const bool mirrored = effect.renderPosition[0] != 0 || effect.renderPosition[1] != 0 ||
                          effect.renderPosition[2] != 0;
    for (int face = 0; face < 6; ++face) {
        markObjectsDirty(engine);
        for (int axis = 0; axis < 3; ++axis) {
            engine.cameraPosition[axis] = mirrored
                                              ? saved.cameraPosition[axis] * effect.renderPosition[axis]
                                              : -object.position[axis];
            engine.cameraRotation[axis] = kFaceAngles[face][axis];
        }
        object.active = 0;
        drawOffscreenView(engine);
        object.active = 1;
        copyBackBuffer(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, entry.id, width,
                       height);
    }

    leaveOffscreenView(engine, saved);
    setFilterMode(engine, savedFilter);
}

void renderTextureEffects(Engine& engine) {
    if (!engine.glContext) return;
    const int count = texGfxCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        // An empty slot gives null and is passed over. Renders run one after another, so a later
        // effect can already show a texture that an earlier one updated this frame.
        TexGfx* effect = texGfxAt(engine, slot);
        if (!effect || !effect->rendering) continue;
        if (effect->layer == kLayerCubeMap)
            renderCubeMap(*effect);
        else
            renderToTexture(*effect);
    }
}
