// The scene object model: a loaded mesh placed in the scene (script kind cObject), with its
// groups, materials, texture layers, boxes and transform, and the geometric operations that
// the commands, animators and effects call on it.
//
// Objects live in the SceneObject range of the engine's collection table; the entry index is
// the object's identity for the script. Everything here belongs to the render thread.
//
// Arrays are flat, one std::vector per array, so that they can be handed to the GL vertex
// array pointers as they are. An array that the model does not have is an empty vector.
// The counts (`vertexCount`, `faceCount`, ...) are kept beside the arrays because the
// renderer and the effects work with them; the readers keep them equal to the array sizes
// (`visibleCount` is the number of valid triangles in `visibleFaces`, whose capacity is
// `faceCount`).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "textures/material_layers.h"

struct Engine;

// The GL values the object model stores, spelled here so that this header needs no GL.
constexpr int32_t kDrawTriangles = 4;     // GL_TRIANGLES
constexpr int32_t kDrawLines = 1;         // GL_LINES
constexpr int32_t kFrontFaceCcw = 0x901;  // GL_CCW
constexpr int32_t kFrontFaceCw = 0x900;   // GL_CW
constexpr int32_t kFrontFaceNoCulling = 2;

constexpr int kObjectSlots = 199;
constexpr int kObjectNameLength = 255;
constexpr int kGroupVertexLimit = 65536;  // faces hold 16-bit indices

// The specular exponent of the fixed-function light (GL_SHININESS), 0..128. With 0 the
// specular colour is added to every lit point, flat; a material the file gives no shininess
// takes the default, a highlight about a fifth of the surface wide.
constexpr float kMaxShininess = 128.0f;
constexpr float kDefaultShininess = 32.0f;
// A shininess from a file or a script, kept within 0..128; NaN gives the default.
inline float clampShininess(float value) {
    if (!(value == value)) return kDefaultShininess;
    return value < 0.0f ? 0.0f : value > kMaxShininess ? kMaxShininess : value;
}

// A triangle may be drawn, and its normal computed, only when each of its corners names a
// vertex of its group (0..vertexCount-1); every reader and every geometry pass checks it here.
template <typename Index>
constexpr bool triangleInGroup(const Index* corners, int64_t vertexCount) {
    for (int k = 0; k < 3; ++k)
        if (corners[k] < 0 || static_cast<int64_t>(corners[k]) >= vertexCount) return false;
    return true;
}

// Box corners, always in this order (collision, picking, shadows and the overlay index them):
//   0 (min,max,max) 1 (max,max,max) 2 (max,min,max) 3 (min,min,max)
//   4 (min,max,min) 5 (max,max,min) 6 (max,min,min) 7 (min,min,min)
using Box = float[8][3];

// The axis-aligned extent of a worldBox, kept beside it by updateTransform so that collision
// and picking do not rebuild it at every test.
struct WorldBounds {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

struct MeshMaterial {
    std::vector<uint16_t> faces;         // 3 vertex indices per triangle
    std::vector<uint16_t> visibleFaces;  // triangles kept by the last visibility update
    std::vector<float> faceNormals;      // 3 per triangle, unit length
    int32_t faceCount = 0;
    int32_t visibleCount = 0;
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};  // also the vertex colour; alpha exactly 0: never drawn
    float specular[4] = {0, 0, 0, 0};
    float shininess = kDefaultShininess;  // specular exponent, 0..128
    // Above 0: the material is drawn with an alpha test at this reference (a glTF mask), in
    // place of the object's own alpha-test switch.
    float alphaCutoff = 0;
    int16_t baseTexture = 0;
    int16_t bumpTexture = 0;
    int16_t bumpShiftTexture = 0;
    int16_t normalMap = 0;
    int16_t specularMap = 0;
    int16_t envMap = 0;
    int16_t lightMap = 0;
    uint8_t translucent = 0;
    std::vector<int32_t> lightmapCoords;  // (x, y, 0, size) per triangle corner, or empty
    std::vector<float> tangents;          // 3 per triangle corner, or empty
    std::vector<float> binormals;         // 3 per triangle corner, or empty
    std::vector<int32_t> neighbourTable;  // owned by the Shadow effect, which defines its layout
    // The base texture name the model file gave (already cut and checked as the readers do),
    // empty for none. Kept so that models can be inspected without loading any texture.
    std::string textureName;
    // A normal map the model file names itself (an OBJ library's "map_bump"), loaded as the
    // normal-map layer when the engine's normalMaps switch is on; empty for none.
    std::string normalMapName;
    // A glow map the model file names (a glTF emissive texture), loaded as the lightmap layer
    // (which the glow pass also shows) when the engine's lightmaps switch is on.
    std::string glowMapName;
    // The triangles and their normals as the model file gave them (see MeshGroup).
    std::vector<uint16_t> loadedFaces;
    std::vector<float> loadedFaceNormals;
    // The lightmap a bake made for this material alone (0: none): a later bake that replaces
    // it frees it, while it is still the material's lightmap.
    int16_t bakedLightmap = 0;
    // Set while a bake has put the lightmap into the base slot: the material is drawn with its
    // lightmap corners, showing only the lightmap.
    uint8_t showsBakedLightmap = 0;
};

struct MeshGroup {
    std::vector<float> vertices;   // 3 per vertex
    std::vector<float> texCoords;  // 2 per vertex
    std::vector<MeshMaterial> materials;
    std::vector<float> normals;  // 3 per vertex
    // RGBA per vertex (a glTF model's vertex colours, its base colour already applied), or
    // empty. Where present they take the place of the materials' ambient and diffuse colours
    // in the plain drawing of a material (not with normal, bump or baked lightmap layers). The
    // model cache does not keep them.
    std::vector<float> colors;
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t materialCount = 0;
    Box localBox = {};
    Box worldBox = {};
    WorldBounds worldBounds;
    // The exact extent of the vertices (localBox cuts fractions off), in the group's own axes
    // and, kept by updateTransform, in the world: what walking collides with, so that the eye
    // keeps its distance from the geometry itself.
    WorldBounds vertexExtent;
    WorldBounds solidBounds;
    int16_t inView = 0;
    int32_t blendMode = 0;
    std::string name;  // at most 8 characters
    // The vertices and normals as the model file gave them, kept by loadModel: a rewritten
    // model cache saves these, not what scale, deformers, water or fluid made of the arrays
    // since. Empty for objects built in code, which save what they have.
    std::vector<float> loadedVertices;
    std::vector<float> loadedNormals;
};

// A number no other object constructed in this process has (objects may reuse an address).
uint64_t nextObjectSerial();

struct SceneObject {
    // Tells a record kept across deletes and loads (the radiosity bake's) which object it saw.
    uint64_t serial = nextObjectSerial();
    float drawScale[3] = {1, 1, 1};
    float position[3] = {0, 0, 0};  // script z stored negated
    float rotation[3] = {0, 0, 0};  // degrees; script z angle stored negated
    float modelMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    int32_t groupCount = 0;
    std::vector<MeshGroup> groups;
    int32_t drawMode = kDrawTriangles;  // createObject takes the engine's sceneDrawMode
    uint8_t active = 0;
    Engine* engine = nullptr;
    uint8_t drawScaleEnabled = 0;
    int32_t vertexProgram = -1;
    int32_t fragmentProgram = -1;
    int32_t bakeAngle = 0;    // written by the radiosity baker
    int32_t subdivision = 0;  // written by the radiosity baker
    uint8_t viewTest = 1;
    uint8_t depthWrite = 1;
    uint8_t alphaTest = 0;
    uint8_t unlit = 1;
    uint8_t envAdd = 1;
    uint8_t lightmapModulate = 0;
    uint8_t fogEnabled = 1;
    uint8_t smoothShading = 1;
    int16_t inView = 0;
    uint8_t hasTranslucent = 0;
    // Every material is drawn in the translucent pass, blended, whatever its own flag (object
    // command "alpha"): an object with see-through texels, such as a caption, then no longer
    // hides with its clear parts the opaque objects drawn after it.
    uint8_t translucentPass = 0;
    uint8_t hasNormalMap = 0;
    uint8_t csgOperand = 0;
    int16_t placement = 0;
    // `overlay (1)`: drawn only by the overlay pass, after the post effects and the fade.
    uint8_t overlay = 0;
    int32_t cubeMap = 0;
    int32_t frontFace = kFrontFaceCcw;
    int32_t border = 0;
    Box localBox = {};
    Box worldBox = {};
    WorldBounds worldBounds;
    // The extent of the solidBounds of every group with vertices (empty without one), kept by
    // updateTransform: collision tests it before the groups.
    WorldBounds groupsBounds;
    uint8_t dirty = 1;
    float bumpLevel = 0.008f;
    std::string name;  // at most 255 characters
};

// The object of entry `slot`, null when the entry is empty or outside the range.
SceneObject* objectAt(Engine& engine, int slot);
// One past the highest occupied object entry, 0 when none.
int objectCount(const Engine& engine);
// Sets `dirty` on every scene object below the object count.
void markObjectsDirty(Engine& engine);

// A new object with the defaults in the lowest empty entry, loaded by `name`; the entry index,
// or -1 when all 199 entries are occupied. The object stays even when no file was found.
int createObject(Engine& engine, const std::string& name);
// Fills a freshly constructed object from the first usable "<name>.gfx", ".3ds", ".obj" or
// one of the formats read through Assimp (kModelExtensions) of the data folder;
// 1 loaded, 0 no usable file (the object is left without groups).
int loadModel(SceneObject& object, const std::string& name,
              const TextureSource& textures = textureTableSource());
// Keeps the geometry just read as the object's loaded geometry (MeshGroup::loadedVertices).
void keepLoadedGeometry(SceneObject& object);
// Clears `active`, releases the object with its cube map and the programs no other object
// names, empties the entry and recounts.
void destroyObject(Engine& engine, int slot);
// The release function the collection table keeps for object entries.
void releaseObject(SceneObject* object);

// modelMatrix = T(position) Rx Ry Rz, then every worldBox with its worldBounds and every
// group's solidBounds.
void updateTransform(SceneObject& object);
// Group and object localBox from the vertices, coordinates truncated toward zero, and each
// group's exact vertexExtent.
void computeBounds(SceneObject& object);
// Face normals, vertex normals (plain average of the face normals of every triangle of the
// group using the vertex, zero when unused), then computeTangents when it applies.
void computeNormals(SceneObject& object);
// Per-corner tangents and binormals; only with the engine's normalMaps switch and hasNormalMap.
void computeTangents(SceneObject& object);
// Bakes a scale into the vertices, then bounds, transform, normals; sets dirty.
void scaleGeometry(SceneObject& object, float sx, float sy, float sz);

// Clears dirty on every object (after each presented frame) and moves the engine's
// dirtyGeneration on.
void clearDirtyFlags(Engine& engine);
