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
