// Texture effects (script kind cTexgfx, statements `texgfx`): one texture layer of one material
// of a scene object, played as a flip-book, scrolled, or rendered live from a camera of its own
// (effects/render_to_texture.h).
//
// The flip-book writes the next texture index of its list into the material's slot at a fixed
// interval; scrolling adds (u, v) to every texture coordinate of the group at a fixed interval.
// Both run in the engine's per-frame update (animate), at most one step per frame and without
// catch-up, timed by signed differences with the tick.
//
// The object, group and material are only numbers: they are looked up at every use, and a
// step whose target is missing (an empty entry, a number past the object range or past the
// object's groups and materials) is skipped, so a TexGfx outlives the objects it names.
//
// Scrolling keeps the coordinates small: once it has moved them a whole unit or more along an
// axis, the whole units are taken back from every coordinate when every texture drawn with
// them repeats along that axis, which gives the same pixels. Coordinates of clamped textures
// are left as they are. Render thread only.
#pragma once
#include <cstdint>

struct Engine;
struct SceneObject;
struct MeshGroup;
struct MeshMaterial;

constexpr int kTexGfxSlots = 199;
constexpr int kFlipBookFrames = 199;

// Layers of a material a TexGfx works on ("target"); any other value below 999 is the base
// texture.
constexpr int32_t kLayerEnvironment = 1;
constexpr int32_t kLayerLightmap = 2;
constexpr int32_t kLayerBump = 3;
constexpr int32_t kLayerNormalMap = 4;
// Six views into the object's cube map.
constexpr int32_t kLayerCubeMap = 999;
// From 1001 on: texture index layer - 1000, whatever the material.
constexpr int32_t kLayerTextureIndex = 1000;

struct TexGfx {
    Engine* engine = nullptr;
    int32_t object = 0, group = 0, material = 0;
    int32_t layer = 0;
    uint8_t active = 0;
    uint8_t cycling = 0;
    int16_t textureCount = 0;
    int16_t cycleInterval = 10;  // ms
    int32_t nextCycleTime = 0;
    int16_t textures[kFlipBookFrames] = {};
    int16_t currentFrame = 0;  // next entry of `textures` to apply
    uint8_t scrolling = 0;
    int16_t scrollInterval = 10;  // ms
    int32_t nextScrollTime = 0;
    float scrollU = 0, scrollV = 0;
    uint8_t rendering = 0;
    float renderPosition[3] = {0, 0, 0};  // a camera translation, as the engine stores one
    float renderAngle[3] = {0, 0, 0};     // degrees about x, y, z
    int32_t renderFov = -1;               // degrees; outside 1..179: the engine's
    int32_t renderInterval = 10;          // ms
    int32_t nextRenderTime = 0;
    // What scrolling has added to the coordinates of the bound group and not taken back yet.
    float scrolled[2] = {0, 0};
    // A render that cannot run (no cube map, a target of the wrong kind) is reported once
    // (--verbose), not at every frame.
    uint8_t reportedSkippedRender = 0;
};

// The TexGfx of entry `slot`, null when the entry is empty or outside the range.
TexGfx* texGfxAt(Engine& engine, int slot);
// One past the highest occupied TexGfx entry, 0 when none.
int texGfxCount(const Engine& engine);

// `new cTexgfx (n)`: a TexGfx with the defaults in the lowest empty entry, working on object
// n & 255; the entry index, or -1 when every entry is taken.
int createTexGfx(Engine& engine, int32_t value);
void releaseTexGfx(TexGfx* effect);

// The object, group and material the TexGfx names, each null when it does not exist (the
// later ones are null whenever an earlier one is).
SceneObject* boundObject(const TexGfx& effect);
MeshGroup* boundGroup(const TexGfx& effect);
MeshMaterial* boundMaterial(const TexGfx& effect);

// "object": a new material to work on; the scrolling starts counting afresh.
void bindMaterial(TexGfx& effect, int32_t object, int32_t group, int32_t material);
// "texture": appends a frame to the flip-book; indices outside 0..254 and a frame past the
// 199th are ignored.
void addFlipBookFrame(TexGfx& effect, int32_t texture);
// "target": the layer; the cube-map target falls back to the environment map where the
// driver has no cube maps.
void setTargetLayer(TexGfx& effect, int32_t layer);

// The texture slot of `material` that `layer` selects for the flip-book: the environment map,
// the lightmap, the bump map, the normal map or the base texture. The bump layer has a second
// slot, the shifted copy, written together with the first.
int16_t* flipBookSlot(MeshMaterial& material, int32_t layer);

// The per-frame step of one TexGfx: the flip-book, then the scrolling.
void animate(TexGfx& effect);
// Every TexGfx in entry order.
void animateTexGfxs(Engine& engine);
