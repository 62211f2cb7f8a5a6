// The radiosity baker (script kind cRad, statements `radio`): soft light and shadow baked
// into a lightmap for every material of every lit object.
//
// Technique: for sample points on every face (its corners, then recursively the corners of
// four sub-triangles) the whole scene is rendered from the point, looking along the face
// normal, into a small off-screen view; the view is weighted by the "lambert" texture (the
// cosine of the gather) and averaged into one colour. The colours are painted as Gouraud
// triangles into a packed per-material lightmap (radiosity_packing.h) and uploaded. While a
// bake runs every lit material wears its own lightmap as its only texture, so light comes
// from unlit objects, particles and the clear colour; a second "calc" sees the first one's
// result (one more bounce).
//
// State between commands: the bake record, one entry per baked material (object, group,
// material, lightmap texture, pixels), which drives every later step: a repeated calc reuses
// the entries, "texreset" restores them, and finalising (delete cRadio, a new cRad, cleanup,
// exit) swaps the textures back, insets the corners and writes "<object>_<g><m>_lite.png"
// and the object's version-2 model cache, each under a temporary name renamed into place,
// the cache after its lightmaps. Entries whose object was deleted, replaced or reshaped since
// the calc are skipped. Nothing is undone or written for materials the record does not list.
//
// Render thread only. The GL half of a bake (radiosity_bake.h) runs only with a GL context;
// without one a calc prepares, paints nothing and uploads black lightmaps, so the record
// logic runs in tests with a recording texture layer.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct Engine;
struct SceneObject;
struct MeshMaterial;

constexpr int kLightmapLimit = 254;  // lightmap numbers 1..254
constexpr int kMinimumBakeEdge = 8;
constexpr int kMaximumBakeEdge = 4096;

// Where the baker's lightmap textures come from and go to: the texture table for the engine,
// a recording fake in tests. `create` answers 0 when no texture could be made.
struct BakeTextureLayer {
    int (*create)(Engine& engine, const uint8_t* rgb, int width, int height) = nullptr;
    void (*release)(Engine& engine, int index) = nullptr;
};
BakeTextureLayer textureTableBakeLayer();

// One material of the bake record.
struct BakedMaterial {
    int slot = -1;
    uint64_t objectSerial = 0;  // a new object in the slot (even at the same address) is another
    int group = 0;
    int material = 0;
    int faceCount = 0;
    std::string name;             // "<object>_<g><m>_lite"
    bool writesFile = true;       // false when an earlier material took the same name
    int16_t lightmap = 0;         // the lightmap texture, in the material's base slot while baked
    bool ownsLightmap = false;    // the baker made it (a loaded lightmap is shared by name)
    int size = 0;                 // edge of `pixels`
    std::vector<uint8_t> pixels;  // RGB, bottom row first, as read back
    bool complete = false;        // every face sampled (a quit can cut a bake short)
    bool inThisCalc = false;
};

class RadiosityBaker {
  public:
    explicit RadiosityBaker(Engine& engine);
    RadiosityBaker(const RadiosityBaker&) = delete;
    RadiosityBaker& operator=(const RadiosityBaker&) = delete;

    std::mutex lock;  // held during a bake and its finalisation
    uint8_t saveMode = 1;
    float litPower = 4.0f;
    uint8_t savedEngineState[5] = {};  // embossBump, lightmaps, multisample, environmentMaps,
                                       // normalMaps
    int32_t subdivision = 1;
    Engine& engine;
    float savedCameraPosition[3] = {};
    float savedCameraRotation[3] = {};
    uint32_t quadList = 0;
    int16_t lambertTexture = 0;
    bool ownsLambert = false;  // loaded by the baker, not by the script
    int32_t lightmapSize = 256;
    int32_t sampleViewSize = 64;
    int32_t bakeAngle = 120;
    int32_t darkLevel = 1;

    BakeTextureLayer textures = textureTableBakeLayer();
    std::vector<BakedMaterial> record;
    bool finalized = false;
    // The last calc's samples and the views it rendered for them (the rest were memoised).
    int64_t lastSamples = 0;
    int64_t lastViews = 0;
};

// The baker of the engine, null when none exists.
RadiosityBaker* radiosityOf(Engine& engine);

// `new cRad`: finalises and destroys an existing baker, then creates one: saves the engine
// switches and the camera, gives every object the default angle and subdivision, switches
// GL lighting (and multisampling) off and loads "lambert". Answers 1.
int createRadiosity(Engine& engine);
// `delete cRadio`, cleanup and exit: finalises and destroys the baker, if any.
void releaseRadiosity(Engine& engine);
// Undoes and saves what the bake record lists, restores the switches and the camera.
void finalizeRadiosity(RadiosityBaker& baker);

// "calc": the bake.
void bakeRadiosity(RadiosityBaker& baker);
// "texreset": restores baked materials, then frees every object's lightmap and drops its
// corners.
void resetLightmaps(RadiosityBaker& baker);

// "lmsize" / "scrsize": accepted within 8..min(4096, the GL maximum), otherwise ignored.
void setLightmapSize(RadiosityBaker& baker, int size);
void setSampleViewSize(RadiosityBaker& baker, int size);
// "lmangle" / "polydiv": the baker's default and every existing object's value.
void setBakeAngleAll(RadiosityBaker& baker, int angle);
void setSubdivisionAll(RadiosityBaker& baker, int depth);
// A new object takes the baker's current values (nothing when no baker exists).
void applyBakeDefaults(const Engine& engine, SceneObject& object);

// The object an entry of the record was baked from, null when its slot holds another or none.
SceneObject* bakedObjectOf(Engine& engine, const BakedMaterial& entry);

// An object takes part in a bake: active, lit and with at least one group.
bool bakesObject(const SceneObject& object);
// The largest lightmap or sample view edge the GL can render (4096 without a context).
int largestBakeEdge(const Engine& engine);
