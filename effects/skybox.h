// The sky box (script kind cSkybox, statements of `skybox`): a textured cube centred on the
// eye that turns with the camera but never moves with it, drawn first in the main pass with
// the depth test and depth writes off, so it is the background of every view, off-screen
// renders included. At most one exists, in the engine's single Skybox entry.
//
// The six faces are loaded by base name ("<name>_top", "_bottom", "_left", "_right", "_back",
// "_front") and each face keeps its own texture index, so faces that did not land in
// consecutive entries still draw right; a face that failed to load draws untextured in the
// box's colour. Render thread.
#pragma once
#include <cstdint>

struct Engine;

enum class SkyFace { Top, Bottom, Left, Right, Back, Front, Count };
constexpr int kSkyFaceCount = static_cast<int>(SkyFace::Count);

struct Skybox {
    uint8_t active = 0;
    float rotation[3] = {0, 0, 0};  // degrees, applied after the camera rotation
    Engine* engine = nullptr;
    int16_t texture = 0;                 // the top face; 0 while no faces are loaded
    int16_t faces[kSkyFaceCount] = {};  // ORDER SkyFace
    int32_t halfSize = 0;                // half the edge; the creator sets trunc(farPlane) / 2
    float colour[4] = {1, 1, 1, 1};      // modulates the faces
};

// The sky box, null when none exists.
Skybox* skyboxOf(Engine& engine);
// `new cSkybox`: 1 when one was created with the defaults, 0 when one exists already.
int createSkybox(Engine& engine);
// The release function kept in the collection table.
void releaseSkybox(Skybox* skybox);
// Loads the six faces of `name`; false (the box unchanged) when the top face cannot be had.
bool setSkyTextures(Skybox& skybox, const char* name);
// Step 2 of the main pass; returns at once unless `active`.
void drawSkybox(Skybox& skybox);
