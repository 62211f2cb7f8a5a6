// Lights: the engine's up to eight fixed-function GL lights (script kind cLight), held in the
// Light range of the collection table (entries 0..7).
//
// A light is either free (object -1), fixed in the world at the position the script gave, or
// follows a scene object and takes that object's position every frame it is drawn. Positions
// are handed to GL as GL_POSITION, so GL transforms them by the model-view matrix of that
// moment: the per-frame step (updateLights) runs after the camera transform and hands every
// position again, which keeps the lights in place while the camera moves.
//
// Which GL light an entry drives: GL_LIGHT0 plus the light count before the creation. That
// agrees with the entry index as long as lights are only created; after deletions it could
// name a light past GL_LIGHT7 or one another entry drives. Then the new light takes the lowest
// GL light no other entry drives; one always exists, since the new entry was empty.
//
// Render thread only. GL is called only while the engine has a GL context, so the rules can be
// exercised without a window.
#pragma once
#include <cstdint>

struct Engine;

constexpr int kLightSlots = 8;
constexpr int32_t kGlLight0 = 0x4000;  // GL_LIGHT0; GL_LIGHT0 + i names light i

struct Light {
    float position[3] = {0, 0, 0};  // internal axes: a free light's script z is negated
    uint8_t enabled = 0;
    int32_t object = -1;  // the SceneObject entry followed; -1: a free light
    float diffuse[4] = {1, 1, 1, 1};
    Engine* engine = nullptr;
    float ambient[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    int32_t glLight = kGlLight0;
    float glPosition[4] = {1, 1, 1, 1};  // the vector last handed to GL as GL_POSITION
};

// The light of entry `slot`, null when the entry is empty or outside the range.
Light* lightAt(Engine& engine, int slot);
// One past the highest occupied light entry, 0 when none.
int lightCount(const Engine& engine);

// The GL light a new light receives (see the top of this file).
int32_t chooseGlLight(Engine& engine);

// `new cLight`: a disabled light following `object` in the lowest empty entry; the entry
// index, or -1 when all eight are occupied.
int createLight(Engine& engine, int32_t object);
// The release function kept in the collection table: disables the GL light, frees the Light.
void releaseLight(Light* light);

// "active": enables or disables the GL light; every object is marked dirty.
void setLightEnabled(Light& light, bool enabled);
// "diffuse", "ambient", "specular": the colour (r, g, b, 1), handed to GL.
void setLightDiffuse(Light& light, float r, float g, float b);
void setLightAmbient(Light& light, float r, float g, float b);
void setLightSpecular(Light& light, float r, float g, float b);
// "exponent", "cutoff", "attenuation", "direction": handed to GL only, not stored.
void setLightSpotExponent(const Light& light, float exponent);
void setLightSpotCutoff(const Light& light, float degrees);
void setLightAttenuation(const Light& light, float attenuation);
void setLightSpotDirection(const Light& light, float x, float y, float z);

// The position update: script axes for a free light (z negated), internal axes for a light
// that follows an object. Hands the position to GL; marks every object dirty when it moved.
void updateLightPosition(Light& light, float x, float y, float z);

// The per-frame light step of the main pass, after the camera transform and before the
// objects: free lights hand their position to GL again; a light that follows an existing,
// active object found in view takes that object's position.
void updateLights(Engine& engine);
