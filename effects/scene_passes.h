// The scene passes: the only way the 3D scene is drawn, for the screen and for every
// off-screen rendering (bloom pre-pass, render to texture, radiosity sample views).
//
// The caller has cleared the buffers and loaded the camera transform. mainPass draws lights,
// opaque objects, shadows, CSG and then translucent objects; additivePass draws the additively
// blended effects without depth writes. Neither keeps state between calls. Render thread.
#pragma once

struct Engine;

// Lights, opaque objects (CSG operands skipped), shadows, CSG, then every object with
// translucent materials.
void mainPass(Engine& engine);
// Flares and particle systems, blended with (GL_SRC_ALPHA, GL_ONE), depth writes off.
void additivePass(Engine& engine);
// The objects set to `overlay (1)`, over the finished frame: after the post effects and the
// fade (before the veil), with the depth buffer cleared, so nothing of the scene hides them and bloom, glow and
// blur never see them. Opaque materials first, then translucent ones, each in load order.
void overlayPass(Engine& engine);
