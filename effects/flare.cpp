// Flares. The sprite faces the camera: its right and up vectors are the first two rows of the
// modelview's rotation, scaled by the size. The lens chain is drawn in normalised device
// coordinates under identity matrices: with (x, y) the light's position there and d its
// distance from the centre, every disc sits at (x k, y k) for its factor k (1 the light, 0 the
// centre, negative beyond it), with radius size x f and alpha f / 2, f = (1.2 - d) x alpha x
// lens intensity, so the chain fades as the light nears the edge. Discs are triangle fans
// glowing in the centre (solid) or at the rim (rings).
#include "effects/flare.h"

#include <GL/gl.h>

#include <cmath>

#include "effects/view_quad.h"
#include "engine/engine.h"
#include "objects/object_renderer.h"
#include "objects/scene_object.h"
#include "objects/visibility.h"
#include "platform/clock.h"
#include "textures/texture_table.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// One disc of a lens style: its place factor, its size, and its colour (or the flare's).
// `solid` 1 or 0 is written into the flare's solidCentre before the disc is drawn; -1 keeps
// the value the "lens" command gave.
struct LensDisc {
    float k;
    float size;
    float colour[3];
    bool flareColour;
    int8_t solid;
};

constexpr LensDisc kStyle1[] = {
    {0.6f, 0.3f, {1, 0.3f, 0.3f}, false, -1},     {0.3f, 0.6f, {0.8f, 0.8f, 0.3f}, false, -1},
    {-0.1f, 0.4f, {0.3f, 1, 0.3f}, false, -1},    {-0.4f, 0.2f, {0.3f, 0.8f, 0.8f}, false, -1},
    {-0.7f, 0.5f, {0.3f, 0.3f, 1}, false, -1},    {-0.9f, 0.5f, {0.8f, 0.3f, 0.8f}, false, -1},
    {1.4f, 0.2f, {0.3f, 0.3f, 0.8f}, false, -1},  {1.8f, 0.4f, {0.3f, 0.3f, 0.8f}, false, -1},
};
constexpr LensDisc kStyle2[] = {
    {0.5f, 0.6f, {0.2f, 0.8f, 1}, false, -1},  {-0.1f, 0.3f, {0.2f, 0.8f, 1}, false, -1},
    {-0.5f, 0.3f, {0.2f, 0.8f, 1}, false, -1}, {-0.9f, 0.6f, {0.2f, 0.8f, 1}, false, -1},
    {1.2f, 0.3f, {0.2f, 0.8f, 1}, false, -1},  {1.4f, 0.6f, {0.2f, 0.8f, 1}, false, -1},
    {0.7f, 0.3f, {1, 1, 0.5f}, false, -1},     {-1.1f, 0.3f, {1, 1, 0.5f}, false, -1},
    {-1.0f, 1.0f, {1, 1, 0.4f}, false, -1},
};
constexpr LensDisc kStyle3[] = {
    {-1.0f, 0.6f, {}, true, 0}, {-0.8f, 0.4f, {}, true, 0}, {-0.6f, 0.6f, {}, true, 1},
    {0.4f, 0.6f, {}, true, 0},  {0.2f, 0.8f, {}, true, 0},  {0.3f, 0.6f, {}, true, 1},
    {1.2f, 0.4f, {}, true, 0},
};
constexpr LensDisc kStyle4[] = {
    {0.7f, 0.2f, {}, true, -1},  {0.4f, 0.4f, {}, true, -1},  {0.2f, 0.5f, {}, true, -1},
    {-0.2f, 0.3f, {}, true, -1}, {-0.6f, 0.4f, {}, true, -1}, {-0.8f, 0.6f, {}, true, -1},
    {-1.2f, 0.3f, {}, true, -1},
};
constexpr LensDisc kStyle5[] = {
    {-1.0f, 1.0f, {0.4f, 0.4f, 0.6f}, false, 0},  {-0.6f, 0.5f, {0.3f, 0.5f, 0.2f}, false, 0},
    {-0.3f, 0.4f, {0, 0, 1}, false, 1},           {-0.25f, 0.2f, {0.3f, 0.5f, 0.2f}, false, 0},
    {0.0f, 0.4f, {0.7f, 0.5f, 0.2f}, false, 0},   {0.1f, 0.6f, {0.7f, 0.5f, 0.2f}, false, 1},
    {0.2f, 0.1f, {0.7f, 0.5f, 0.2f}, false, 0},   {0.5f, 0.2f, {0.7f, 0.5f, 0.2f}, false, 0},
    {0.7f, 0.1f, {0.2f, 0.5f, 0.7f}, false, 0},   {1.7f, 0.3f, {0.4f, 0.4f, 0.6f}, false, 0},
};

struct DiscSpan {
    const LensDisc* discs;
    int count;
};
template <int N>
constexpr DiscSpan span(const LensDisc (&discs)[N]) {
    return {discs, N};
}
// Each style as up to two runs of discs; style 0 is style 4 followed by style 1.
struct LensStyle {
    DiscSpan runs[2];
    bool setsSolid;  // styles that choose solid or ring per disc leave solidCentre at 0
};
constexpr LensStyle kLensStyleTable[kLensStyles] = {
    {{span(kStyle4), span(kStyle1)}, false}, {{span(kStyle1), {nullptr, 0}}, false},
    {{span(kStyle2), {nullptr, 0}}, false},  {{span(kStyle3), {nullptr, 0}}, true},
    {{span(kStyle4), {nullptr, 0}}, false},  {{span(kStyle5), {nullptr, 0}}, true},
};

// Whether a wrapping millisecond time `due` has passed at `now`.
bool passed(uint32_t now, uint32_t due) {
    return static_cast<int32_t>(now - due) > 0;
}

bool insideViewport(const int32_t viewport[4], const float window[3]) {
    return window[0] >= float(viewport[0]) && window[0] < float(viewport[0] + viewport[2]) &&
           window[1] >= float(viewport[1]) && window[1] < float(viewport[1] + viewport[3]);
}

// The object a flare follows, when it exists, is active and was found in view.
SceneObject* followedObject(Flare& flare) {
    if (flare.object == -1) return nullptr;
    SceneObject* object = objectAt(*flare.engine, flare.object);
    return object && object->active && object->inView ? object : nullptr;
}

// Attach point i of the flare on its object, in object space; false when the point names a
// group or vertex the object does not have (any more) or its group is not in view.
bool attachPoint(const SceneObject& object, const Flare& flare, int i, float point[3],
                 bool inViewOnly = true) {
    int group = flare.attachPoints[i][0];
    int vertex = flare.attachPoints[i][1];
    if (group < 0 || group >= static_cast<int>(object.groups.size())) return false;
    const MeshGroup& mesh = object.groups[group];
    if ((inViewOnly && !mesh.inView) || vertex < 0 || vertex >= mesh.vertexCount ||
        static_cast<std::size_t>(vertex) * 3 + 2 >= mesh.vertices.size())
        return false;
    for (int axis = 0; axis < 3; ++axis)
        point[axis] = mesh.vertices[3 * vertex + axis] + flare.attachOffsets[i][axis];
    return true;
}

int effectiveTest(const Flare& flare) {
    // Off-screen renders read no depth and draw no lens chain.
    return flare.occlusionTest == 2 && flare.engine->offscreenPassFlag ? 1 : flare.occlusionTest;
}

// Whether nothing in the depth buffer lies in front of the point.
bool depthVisible(const float modelview[16], const float projection[16],
                  const int32_t viewport[4], const float point[3]) {
    float window[3];
    if (!projectToWindow(modelview, projection, viewport, point, window)) return false;
    if (!insideViewport(viewport, window)) return false;
    float stored = 1.0f;
    glReadPixels(static_cast<GLint>(window[0]), static_cast<GLint>(window[1]), 1, 1,
                 GL_DEPTH_COMPONENT, GL_FLOAT, &stored);
    return window[2] <= stored;
}

void drawLensDisc(const Flare& flare, const LensDisc& disc, float x, float y, float f) {
    const float* rgb = disc.flareColour ? flare.colour : disc.colour;
    const float centreX = x * disc.k, centreY = y * disc.k;
    const float radius = disc.size * f, alpha = f * 0.5f;
    const int segments = flare.discSegments;
    if (segments < 1) return;
    glBegin(GL_TRIANGLE_FAN);
    if (flare.solidCentre) {
        glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    } else {
        glColor4f(0, 0, 0, 0);
    }
    glVertex3f(centreX, centreY, 0);
    if (flare.solidCentre) {
        glColor4f(0, 0, 0, 0);
    } else {
        glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    }
    // The rim is closed: its last vertex repeats the first.
    for (int i = 0; i <= segments; ++i) {
        float t = kTwoPi * float(i % segments) / float(segments);
        glVertex3f(std::sin(t) * radius + centreX, std::cos(t) * radius + centreY, 0);
    }
    glEnd();
}

void drawLensChain(Flare& flare, const float modelview[16], const float point[3],
                   bool depthTested) {
    Engine& engine = *flare.engine;
    if (engine.offscreenPassFlag) return;
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    float window[3];
    if (!projectToWindow(modelview, projection, engine.viewport, point, window) ||
        !insideViewport(engine.viewport, window))
        return;
    const int32_t* viewport = engine.viewport;
    float x = (window[0] - float(viewport[0])) / float(viewport[2]) * 2 - 1;
    float y = (window[1] - float(viewport[1])) / float(viewport[3]) * 2 - 1;
    float d = std::sqrt(x * x + y * y);
    float f = (1.2f - d) * flare.colour[3] * flare.lensIntensity;

    glFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    {
        IdentityMatrices identity;
        if (flare.glare != 0) {
            glColor4f(flare.colour[0], flare.colour[1], flare.colour[2], flare.glare * f);
            drawViewQuad();
        }
        if (flare.lensStyle >= 0 && flare.lensStyle < kLensStyles) {
            const LensStyle& style = kLensStyleTable[flare.lensStyle];
            for (const DiscSpan& run : style.runs) {
                for (int i = 0; i < run.count; ++i) {
                    const LensDisc& disc = run.discs[i];
                    if (disc.solid >= 0) flare.solidCentre = static_cast<uint8_t>(disc.solid);
                    drawLensDisc(flare, disc, x, y, f);
                }
            }
            if (style.setsSolid) flare.solidCentre = 0;
        }
    }
    if (depthTested) glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, flare.textures[flare.currentFrame]));
}

void drawSprite(Flare& flare, const float p[3], const float right[3], const float up[3]) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(p[0] - right[0] + up[0], p[1] - right[1] + up[1], p[2] - right[2] + up[2]);
    glTexCoord2f(1, 0);
    glVertex3f(p[0] + right[0] + up[0], p[1] + right[1] + up[1], p[2] + right[2] + up[2]);
    glTexCoord2f(1, 1);
    glVertex3f(p[0] + right[0] - up[0], p[1] + right[1] - up[1], p[2] + right[2] - up[2]);
    glTexCoord2f(0, 1);
    glVertex3f(p[0] - right[0] - up[0], p[1] - right[1] - up[1], p[2] - right[2] - up[2]);
    glEnd();
    flare.engine->trianglesDrawn += 2;
}

// The fade of one draw: the first point that finds the fade due moves the next fade time, and
// it and every later point of the draw step their levels.
struct FadeClock {
    Flare& flare;
    uint32_t now;
    bool stepping = false;
    bool due() {
        if (!stepping && passed(now, flare.nextFadeTime)) {
            stepping = true;
            flare.nextFadeTime = now + static_cast<uint32_t>(flare.fadeSpeed);
        }
        return stepping;
    }
};

// One point: its fade (test 2), then sprite and lens chain at alpha c. False when faded out.
void drawPoint(Flare& flare, int i, const float point[3], const float modelview[16], int test,
               FadeClock& fade) {
    float c = 1;
    if (test == 2) {
        bool visible = flare.pointVisible[i] != 0;
        flare.lastVisible = visible;
        if (fade.due()) flare.fadeLevels[i] = fadeLevel(flare.fadeLevels[i], visible, flare.fadeStep);
        c = float(flare.fadeLevels[i]) / 255.0f;
        if (c <= 0) return;
    }
    float right[3], up[3];
    for (int axis = 0; axis < 3; ++axis) {
        right[axis] = flare.size * modelview[4 * axis];
        up[axis] = flare.size * modelview[4 * axis + 1];
    }
    flare.colour[3] = c;
    glColor4fv(flare.colour);
    drawSprite(flare, point, right, up);
    if (flare.lensIntensity != 0) drawLensChain(flare, modelview, point, test == 1);
}

}  // namespace

Flare* flareAt(Engine& engine, int slot) {
    return engine.collections.get<Flare>(CollectionKind::Flare, slot);
}

int flareCount(const Engine& engine) {
    return engine.collections.count(CollectionKind::Flare);
}

int createFlare(Engine& engine, int32_t object) {
    int slot = engine.collections.lowestEmpty(CollectionKind::Flare);
    if (slot < 0) return -1;
    auto* flare = new Flare;
    flare->engine = &engine;
    flare->object = object;
    flare->occlusionTest = engine.flareDepthTest ? 2 : 1;
    flare->nextFrameTime = engine.frameTime + 10;
    flare->nextFadeTime = platform::tickCount() + 10;
    engine.collections.put(CollectionKind::Flare, slot, flare, releaseFlare);
    return slot;
}

void releaseFlare(Flare* flare) {
    delete flare;
}

void setFlareFadeSpeed(Flare& flare, int16_t milliseconds) {
    if (milliseconds <= 0) return;
    flare.fadeSpeed = milliseconds;
    flare.fadeStep = static_cast<int16_t>(255 / milliseconds > 1 ? 255 / milliseconds : 1);
}

void setFlareOcclusionTest(Flare& flare, int32_t test) {
    if (test >= 0 && test <= 2) flare.occlusionTest = test;
    if (flare.occlusionTest > 1 && !flare.engine->flareDepthTest) flare.occlusionTest = 1;
}

int16_t fadeLevel(int16_t level, bool visible, int16_t step) {
    if (visible) return level < 255 ? static_cast<int16_t>(level + step) : level;
    if (level <= 0) return level;
    return static_cast<int16_t>(level > step ? level - step : 0);
}

bool projectToWindow(const float modelview[16], const float projection[16],
                     const int32_t viewport[4], const float point[3], float window[3]) {
    float eye[4], clip[4];
    for (int row = 0; row < 4; ++row) {
        eye[row] = modelview[row] * point[0] + modelview[4 + row] * point[1] +
                   modelview[8 + row] * point[2] + modelview[12 + row];
    }
    for (int row = 0; row < 4; ++row) {
        clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] +
                    projection[8 + row] * eye[2] + projection[12 + row] * eye[3];
    }
    if (!(clip[3] > 0)) return false;
    window[0] = float(viewport[0]) + float(viewport[2]) * (clip[0] / clip[3] + 1) / 2;
    window[1] = float(viewport[1]) + float(viewport[3]) * (clip[1] / clip[3] + 1) / 2;
    window[2] = (clip[2] / clip[3] + 1) / 2;
    return true;
}

namespace {
// The modelview of `object`'s placement under the current one, which stays as it was.
void placementMatrix(SceneObject& object, float placed[16]) {
    applyPlacement(object);
    glGetFloatv(GL_MODELVIEW_MATRIX, placed);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
}  // namespace

void flareDepthPixels(Engine& engine, std::vector<std::array<int, 2>>& pixels) {
    pixels.clear();
    float modelview[16], projection[16], placed[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    auto add = [&](const float matrix[16], const float point[3]) {
        float window[3];
        if (!projectToWindow(matrix, projection, engine.viewport, point, window) ||
            !insideViewport(engine.viewport, window))
            return;
        pixels.push_back({static_cast<int>(window[0]), static_cast<int>(window[1])});
    };
    int count = flareCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Flare* flare = flareAt(engine, slot);
        if (!flare || !flare->active || effectiveTest(*flare) != 2) continue;
        if (flare->object == -1) {
            add(modelview, flare->position);
            continue;
        }
        // Whether the object and its groups are in view is known only once the frame has
        // culled them: every point counts.
        SceneObject* object = objectAt(engine, flare->object);
        if (!object || !object->active) continue;
        placementMatrix(*object, placed);
        for (int i = 0; i < flare->attachCount; ++i) {
            float point[3];
            if (attachPoint(*object, *flare, i, point, false)) add(placed, point);
        }
    }
}

void readFlareDepths(Engine& engine) {
    float modelview[16], projection[16], placed[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    int count = flareCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        Flare* flare = flareAt(engine, slot);
        if (!flare || !flare->active || effectiveTest(*flare) != 2) continue;
        if (flare->object == -1) {
            flare->pointVisible[0] =
                pointInFrustum(engine, flare->position) &&
                depthVisible(modelview, projection, engine.viewport, flare->position);
            continue;
        }
        SceneObject* object = followedObject(*flare);
        if (!object) continue;
        placementMatrix(*object, placed);
        for (int i = 0; i < flare->attachCount; ++i) {
            float point[3];
            flare->pointVisible[i] = attachPoint(*object, *flare, i, point) &&
                                     depthVisible(placed, projection, engine.viewport, point);
        }
    }
}

void drawFlare(Flare& flare) {
    if (!flare.active) return;
    Engine& engine = *flare.engine;
    bool free = flare.object == -1;
    if (free && flare.occlusionTest != 0 && !pointInFrustum(engine, flare.position)) return;
    int test = effectiveTest(flare);

    if (flare.frameInterval != 0 && flare.textureCount > 0 &&
        passed(engine.frameTime, flare.nextFrameTime)) {
        flare.currentFrame = static_cast<int16_t>((flare.currentFrame + 1) % flare.textureCount);
        flare.nextFrameTime = engine.frameTime + static_cast<uint32_t>(flare.frameInterval);
    }
    if (test != 1) glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, flare.textures[flare.currentFrame]));

    FadeClock fade{flare, platform::tickCount()};
    float modelview[16];
    if (free) {
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        drawPoint(flare, 0, flare.position, modelview, test, fade);
    } else if (SceneObject* object = followedObject(flare)) {
        applyPlacement(*object);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        for (int i = 0; i < flare.attachCount; ++i) {
            float point[3];
            if (attachPoint(*object, flare, i, point))
                drawPoint(flare, i, point, modelview, test, fade);
        }
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    glEnable(GL_DEPTH_TEST);
}

void drawFlares(Engine& engine) {
    readFlareDepths(engine);
    int count = flareCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (Flare* flare = flareAt(engine, slot)) drawFlare(*flare);
    }
}
