// Stencil shadow volumes (script kind cShadow, statements `shadow`): one scene object casts
// shadows from the engine's lights onto everything drawn before it in the main pass.
//
// Each shadow takes its faces from a geometry object and its placement from a caster object
// (usually the same one). The silhouette edges of the faces that look at a light are pushed
// away from it into quads, compiled into one display list. In the main pass the list is
// counted into the stencil buffer where it passes the depth test (front faces add one, back
// faces take one away) and one screen quad then darkens every pixel whose count is not zero.
//
// State kept between frames: the display list, and a neighbour table per material of the
// geometry object (face across each edge, plus a faces-the-light flag), owned by the material.
// Render thread only; GL is called only while the engine has a GL context, so the tables, the
// silhouette and the commands can be exercised without a window.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/scene_object.h"

struct Engine;

constexpr int kShadowSlots = 199;

struct Shadow {
    Engine* engine = nullptr;
    uint8_t includeInactiveLights = 0;  // lights that are switched off cast it too
    uint8_t active = 0;
    uint8_t showVolume = 0;  // front faces only: the stencil marks the whole volume
    int32_t geometryObject = -1;
    int32_t casterObject = -1;
    int32_t extrusion = 100;  // silhouette vertices move this many times their light distance
    uint32_t volumeList = 0;  // GL display list, 0 for none
    float shadowColor[4] = {0, 0, 0, 0.6f};

    // The volume waits for a build whatever the dirty flags say (set on switching on, so a
    // shadow switched on in a still scene appears at once).
    uint8_t volumeStale = 1;
    // The engine's dirtyGeneration of the last build: a dirty caster is rebuilt once per frame,
    // however many passes draw the scene.
    uint32_t builtGeneration = 0;
    bool built = false;
    std::vector<float> quads;  // scratch of the last build, 4 corners of 3 floats per quad
};

// The shadow of entry `slot`, null when the entry is empty or outside the range.
Shadow* shadowAt(Engine& engine, int slot);
// One past the highest occupied shadow entry, 0 when none.
int shadowCount(const Engine& engine);

// `new cShadow (caster, geometry)`: an inactive shadow in the lowest empty entry, with the
// neighbour tables of its geometry built; a negative geometry means the caster's own. The
// entry index, or -1 when all entries are taken.
int createShadow(Engine& engine, int32_t caster, int32_t geometry);
// The release function kept in the collection table: deletes the display list.
void releaseShadow(Shadow* shadow);

// "active": switches the shadow on when its geometry object exists and a light exists;
// never switches it off.
void activateShadow(Shadow& shadow);

// Neighbour tables of every material of the object, refilled from scratch.
void buildNeighbours(SceneObject& geometry);
// One material's table: for face f and edge e (corner e to corner e+1), the highest index of
// another face of the material with an edge between the same two positions (compared as
// floats: -0 equals +0, NaN matches nothing), or -1. Four entries per face; the fourth is the
// faces-the-light flag (all bits set here). Linear in the faces.
void buildNeighbourTable(const MeshGroup& group, MeshMaterial& material);
// True when face `face` of the table faced the light at the last volume build.
inline bool facesLight(const MeshMaterial& material, int face) {
    return (material.neighbourTable[static_cast<size_t>(face) * 4 + 3] & 0xFF) != 0;
}

// The light (world position) in the frame of an object placed by `modelMatrix`.
void lightInModelSpace(const float modelMatrix[16], const float light[3], float out[3]);
// Appends the quads of every silhouette edge of `geometry` seen from `light` (object space)
// to `quads` (P, P + k(P - L), Q + k(Q - L), Q per edge P -> Q of a lit face) and writes the
// facing flags. A material without a table of its size gets one without neighbours.
// Returns the number of quads appended.
int appendSilhouetteQuads(SceneObject& geometry, const float light[3], float extrusion,
                          std::vector<float>& quads);

// Recompiles the volume list from every light (inactive shadow: nothing).
void buildVolume(Shadow& shadow);
// Counts the volume into the stencil buffer (inactive shadow, missing caster or geometry:
// nothing). Rebuilds the volume first when it is stale or a dirty object asks for it.
void stencilPass(Shadow& shadow);
// Darkens every pixel whose stencil value is not 0 with `color`, blended by its alpha.
void darkenShadowed(const float color[4]);

// Step 6 of the main pass: every shadow's stencil pass, then one darkening with the colour of
// the shadow in the highest occupied entry; depth writes, texturing and smooth shading back on.
void drawShadows(Engine& engine);
