// Object rendering: draws SceneObjects with the fixed-function pipeline and its ARB
// extensions, material by material, layering up to seven textures.
//
// Per object: placement, culling, fog, shading, lighting, alpha test, depth writes and the
// object's ARB programs. Per material one indexed draw from client vertex arrays over the
// `visibleFaces` that visibility (objects/visibility.h) built. Texture units: 0 carries the
// base texture (or the normal map), 1 the lightmap, the second emboss texture or the dot3 base,
// 2 the environment map. After every material the GL state is back at one baseline: unit 0
// active, GL_TEXTURE_2D on, GL_MODULATE, standard alpha blending off.
//
// Render thread, inside a scene pass (effects/scene_passes.h), which has enabled the vertex,
// texture-coordinate and normal arrays.
#pragma once
#include "objects/scene_object.h"

struct Engine;

// Pushes the modelview matrix and applies placement (0 world, 1 camera translation cancelled,
// 2+ eye space), position and rotation; the caller pops.
void applyPlacement(SceneObject& object);

// Pass 0 draws the opaque materials, pass 1 the translucent ones. 1 drawn, 0 not (inactive
// or out of view). The opaque pass rebuilds the visible lists of a dirty object.
int drawObject(SceneObject& object, int pass);

// Flat, unlit drawing of the object's glow sources for the glow pre-pass: lightmaps double as
// glow maps, everything else is black (cut-outs keep their shape).
void drawGlowPass(SceneObject& object);

// The layers of one material, drawn with the group's arrays already set. Exposed for the
// effects that draw materials of their own objects.
void drawMaterial(SceneObject& object, MeshGroup& group, MeshMaterial& material);

// The position of the light in entry 0 in the frame of the current modelview, the object's
// while it is drawn (zero when the entry is empty). Needs the GL context.
void lightInObjectSpace(const SceneObject& object, float light[3]);
