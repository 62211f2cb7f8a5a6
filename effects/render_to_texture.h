// Render to texture: the scene drawn from a TexGfx's own camera into one of its textures, or
// six times into a cube map for a live reflection (effects/texture_effects.h).
//
// Technique: there are no off-screen buffers. Before the frame clears, each render draws the
// scene passes into the back buffer at the texture's size, with the engine's off-screen pass
// flag set, and copies that corner of the back buffer into the texture; the frame then clears
// and draws over it, so nothing of it is ever shown. Every copy lies inside both the window
// and the texture: a target larger than the window is first re-created as a render target
// that fits it, and a window with a side under 64 pixels renders nothing.
//
// A render runs at most once per `renderInterval`, only while the object and the group are in
// view (as the last pass that drew them saw them), and leaves the camera, the view size, the
// projection, the viewport and the GL state as it found them. A 2D copy updates level 0 only,
// so the target is filtered linearly from then on: older mipmap levels would show the old
// image at a distance. The cube map is the object's own, else the scene's default; without
// either the six views are skipped (said once under --verbose). The object is hidden while
// its cube map is drawn. Render thread, at step 7 of the frame; nothing is allocated per frame.
#pragma once

struct Engine;
struct TexGfx;

// The texture a 2D render writes into: the material's layer, or index layer - 1000 from 1001
// on. 0 when there is none, the index lies outside 1..254, or the entry holds no texture or a
// cube map (a 2D copy cannot go into one; --verbose says so once).
int renderTarget(const TexGfx& effect);

// One view from `renderPosition` / `renderAngle` into renderTarget.
void renderToTexture(TexGfx& effect);
// Six 90-degree views from the object (or from the camera mirrored by `renderPosition`) into
// the faces of the object's cube map.
void renderCubeMap(TexGfx& effect);
// Step 7 of the frame: every TexGfx that renders, in entry order.
void renderTextureEffects(Engine& engine);
