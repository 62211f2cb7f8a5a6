// Object commands. Most write one field of the object or of every material; the shared
// routines below are the layer assignment, the material colour edit, the culling selection
// and the vertex edits.
//
// Group, material and vertex indices come from the script. An index outside the object
// leaves it unchanged (like a command for an empty entry); the "x_array" family writes the
// part of its range that lies inside the first group. Vertex edits store the coordinates as
// given and leave `dirty` alone: scripts change many vertices and then send "update".
#include "commands/object_commands.h"

#include <algorithm>
#include <vector>

#include "commands/command_arguments.h"
#include "commands/command_dispatch.h"
#include "effects/programs.h"
#include "engine/engine.h"
#include "objects/scene_object.h"

namespace commands {
namespace {

// "deftex" layer numbers; every other value means the base texture.
enum class TextureLayer { Base, Environment, Lightmap, Bump, NormalMap };

TextureLayer layerOf(int number) {
    switch (number) {
        case 1:
            return TextureLayer::Environment;
        case 2:
            return TextureLayer::Lightmap;
        case 3:
            return TextureLayer::Bump;  // the shifted bump texture is left as it is
        case 4:
            return TextureLayer::NormalMap;
        default:
            return TextureLayer::Base;
    }
}

int16_t& layerField(MeshMaterial& material, TextureLayer layer) {
    switch (layer) {
        case TextureLayer::Environment:
            return material.envMap;
        case TextureLayer::Lightmap:
            return material.lightMap;
        case TextureLayer::Bump:
            return material.bumpTexture;
        case TextureLayer::NormalMap:
            return material.normalMap;
        case TextureLayer::Base:
            break;
    }
    return material.baseTexture;
}

bool textureLoaded(const Engine& engine, int texture) {
    return texture >= 0 && texture < kTextureCount && engine.textures[texture].inUse;
}

template <typename Visit>
void forEachMaterial(SceneObject& object, Visit visit) {
    for (MeshGroup& group : object.groups) {
        for (MeshMaterial& material : group.materials) visit(material);
    }
}

// "texture", "deftex": only groups with texture coordinates take the layer.
void assignLayer(const Engine& engine, SceneObject& object, TextureLayer layer, int texture) {
    if (!textureLoaded(engine, texture)) return;
    for (MeshGroup& group : object.groups) {
        if (group.texCoordCount == 0) continue;
        for (MeshMaterial& material : group.materials) {
            layerField(material, layer) = static_cast<int16_t>(texture);
        }
    }
}

MeshMaterial* materialAt(SceneObject& object, int group, int material) {
    if (group < 0 || group >= static_cast<int>(object.groups.size())) return nullptr;
    std::vector<MeshMaterial>& materials = object.groups[group].materials;
    if (material < 0 || material >= static_cast<int>(materials.size())) return nullptr;
    return &materials[material];
}

void setRgb(float* colour, const float* a) {
    colour[0] = a[1];
    colour[1] = a[2];
    colour[2] = a[3];
}

// "matcolr".."matcola": the three channels the command does not name arrive as -1, and a
// channel given as -1 is left as it is.
void editMaterialColour(SceneObject& object, int group, int materialIndex, const float rgba[4]) {
    MeshMaterial* material = materialAt(object, group, materialIndex);
    if (!material) return;
    for (int channel = 0; channel < 3; ++channel) {
        if (rgba[channel] != -1.0f) material->diffuse[channel] = rgba[channel];
    }
    float alpha = rgba[3];
    if (alpha == -1.0f) return;
    if (alpha < 1.0f) {
        object.hasTranslucent = 1;
        material->translucent = 1;
    }
    material->diffuse[3] = alpha;
}

// "cull": 0 selects counter-clockwise front faces, 1 clockwise; any other value, or the
// winding the object already has, switches culling off (and the view test with it).
void selectCulling(SceneObject& object, int value) {
    if (value == 0 && object.frontFace != kFrontFaceCcw) {
        object.frontFace = kFrontFaceCcw;
        computeNormals(object);
        return;
    }
    if (value == 1 && object.frontFace != kFrontFaceCw) {
        object.frontFace = kFrontFaceCw;
        computeNormals(object);
        return;
    }
    object.viewTest = 0;
    object.frontFace = kFrontFaceNoCulling;
}

// The vertices of the first group that really exist.
int firstGroupVertices(const SceneObject& object) {
    if (object.groups.empty()) return 0;
    const MeshGroup& group = object.groups[0];
    return std::min(group.vertexCount, static_cast<int32_t>(group.vertices.size() / 3));
}

float* firstGroupVertex(SceneObject& object, int vertex) {
    if (vertex < 0 || vertex >= firstGroupVertices(object)) return nullptr;
    return &object.groups[0].vertices[static_cast<std::size_t>(vertex) * 3];
}

void setVertexAxis(SceneObject& object, int vertex, int axis, float value) {
    if (float* coordinates = firstGroupVertex(object, vertex)) coordinates[axis] = value;
}

void fillVertexAxis(SceneObject& object, int first, int end, int axis, float value) {
    first = std::max(first, 0);
    end = std::min(end, firstGroupVertices(object));
    for (int vertex = first; vertex < end; ++vertex) setVertexAxis(object, vertex, axis, value);
}

// The channel and axis commands are consecutive, in channel and axis order.
static_assert(static_cast<int>(ObjectCommand::MatColA) - static_cast<int>(ObjectCommand::MatColR) ==
              3);
static_assert(static_cast<int>(ObjectCommand::ZValue) - static_cast<int>(ObjectCommand::XValue) ==
              2);
static_assert(static_cast<int>(ObjectCommand::ZArray) - static_cast<int>(ObjectCommand::XArray) ==
              2);

}  // namespace

void executeObjectCommand(CommandCall& call) {
    SceneObject* target = objectAt(call.engine, call.index);
    if (!target) return;  // dispatch has checked the entry; kept for direct callers
    SceneObject& object = *target;
    const Engine& engine = call.engine;
    const float* a = call.a;
    switch (static_cast<ObjectCommand>(call.command)) {
        case ObjectCommand::Active:
            // The visible lists of an object that was off were never built, or are stale:
            // culling runs again in the frame that first draws it.
            object.active = toBoolInt(a[1]);
            object.dirty = 1;
            break;
        case ObjectCommand::Update:
            object.dirty = 1;
            break;
        case ObjectCommand::Diffuse:
            forEachMaterial(object, [a](MeshMaterial& m) { setRgb(m.diffuse, a); });
            break;
        case ObjectCommand::Ambient:
            forEachMaterial(object, [a](MeshMaterial& m) { setRgb(m.ambient, a); });
            break;
        case ObjectCommand::Specular:
            forEachMaterial(object, [a](MeshMaterial& m) { setRgb(m.specular, a); });
            break;
        case ObjectCommand::Blend: {
            // Only ever makes the object translucent; an alpha of 1 clears nothing.
            bool translucent = a[1] < 1.0f;
            if (translucent) object.hasTranslucent = 1;
            forEachMaterial(object, [a, translucent](MeshMaterial& m) {
                m.diffuse[3] = a[1];
                if (translucent) m.translucent = 1;
            });
            break;
        }
        case ObjectCommand::Alpha:
            object.hasTranslucent = toBoolFloat(a[1]);
            object.translucentPass = object.hasTranslucent;
            break;
        case ObjectCommand::Lighted:
            object.unlit = !toBoolFloat(a[1]);
            break;
        case ObjectCommand::Smooth:
            object.smoothShading = toBoolFloat(a[1]);
            break;
        case ObjectCommand::Fog:
            object.fogEnabled = toBoolFloat(a[1]);
            break;
        case ObjectCommand::DrawMode:
            object.drawMode = toBoolFloat(a[1]) ? kDrawTriangles : kDrawLines;
            break;
        case ObjectCommand::LmMode:
            object.lightmapModulate = toBoolFloat(a[1]);
            break;
        case ObjectCommand::EnvMode:
            object.envAdd = toBoolFloat(a[1]);
            break;
        case ObjectCommand::BumpLevel:
            object.bumpLevel = a[1];
            break;
        case ObjectCommand::Texture:
            assignLayer(engine, object, TextureLayer::Base, toIndex(a[1]));
            break;
        case ObjectCommand::DefTex:
            assignLayer(engine, object, layerOf(toInt(a[2])), toIndex(a[1]));
            break;
        case ObjectCommand::MatTex: {
            int texture = toIndex(a[3]);
            MeshMaterial* material = materialAt(object, toIndex(a[1]), toIndex(a[2]));
            if (material && textureLoaded(engine, texture)) {
                material->baseTexture = static_cast<int16_t>(texture);
            }
            break;
        }
        case ObjectCommand::MatColR:
        case ObjectCommand::MatColG:
        case ObjectCommand::MatColB:
        case ObjectCommand::MatColA: {
            float rgba[4] = {-1, -1, -1, -1};
            rgba[call.command - static_cast<int>(ObjectCommand::MatColR)] = a[3];
            editMaterialColour(object, toIndex(a[1]), toIndex(a[2]), rgba);
            break;
        }
        case ObjectCommand::Cull:
            selectCulling(object, toInt(a[1]));
            object.dirty = 1;  // the lists were chosen with the old culling
            break;
        case ObjectCommand::Test:
            object.viewTest = toBoolFloat(a[1]);
            object.dirty = 1;
            break;
        case ObjectCommand::Mask:
            object.depthWrite = toBoolFloat(a[1]);
            break;
        case ObjectCommand::Transp:
            object.alphaTest = toBoolFloat(a[1]);
            break;
        case ObjectCommand::Border:
            object.border = toInt(a[1]);
            break;
        case ObjectCommand::TMode: {
            int group = toIndex(a[1]);
            int mode = toInt(a[2]);
            if (group == -1) {
                for (MeshGroup& each : object.groups) each.blendMode = mode;
            } else if (group >= 0 && group < static_cast<int>(object.groups.size())) {
                object.groups[group].blendMode = mode;
            }
            break;
        }
        case ObjectCommand::Range:
            break;  // accepted for old scripts; changes nothing
        case ObjectCommand::Position:
            object.position[0] = a[1];
            object.position[1] = a[2];
            object.position[2] = negate(a[3]);
            updateTransform(object);
            object.dirty = 1;
            break;
        case ObjectCommand::Rotation:
            object.rotation[0] = a[1];
            object.rotation[1] = a[2];
            object.rotation[2] = negate(a[3]);
            updateTransform(object);
            object.dirty = 1;
            break;
        case ObjectCommand::Scale:
            scaleGeometry(object, a[1], a[1], a[1]);
            break;
        case ObjectCommand::Matrix:
            object.drawScaleEnabled = toBoolFloat(a[1]);
            object.drawScale[0] = a[2];
            object.drawScale[1] = a[3];
            object.drawScale[2] = a[4];
            break;
        case ObjectCommand::Fixed:
            object.placement = toShort(a[1]);
            break;
        case ObjectCommand::LmReset:
            forEachMaterial(object,
                            [](MeshMaterial& m) { std::vector<int32_t>().swap(m.lightmapCoords); });
            break;
        case ObjectCommand::Vertex:
            if (float* coordinates = firstGroupVertex(object, toIndex(a[1]))) {
                coordinates[0] = a[2];
                coordinates[1] = a[3];
                coordinates[2] = a[4];
            }
            break;
        case ObjectCommand::XValue:
        case ObjectCommand::YValue:
        case ObjectCommand::ZValue:
            setVertexAxis(object, toIndex(a[1]),
                          call.command - static_cast<int>(ObjectCommand::XValue), a[2]);
            break;
        case ObjectCommand::XArray:
        case ObjectCommand::YArray:
        case ObjectCommand::ZArray:
            // A bound that names no vertex (NaN, out of range) makes no range at all.
            if (toIndex(a[1]) == kNoEntry || toIndex(a[2]) == kNoEntry) break;
            fillVertexAxis(object, toIndex(a[1]), toIndex(a[2]),
                           call.command - static_cast<int>(ObjectCommand::XArray), a[3]);
            break;
        case ObjectCommand::Shader:
            setObjectProgram(engine, object, call.name, toIndex(a[1]));
            break;
        case ObjectCommand::Overlay:
            object.overlay = toBoolInt(a[1]) ? 1 : 0;
            break;
        case ObjectCommand::Shininess: {
            // NaN names no exponent: the materials keep theirs
            if (a[1] != a[1]) break;
            float shininess = clampShininess(a[1]);
            forEachMaterial(object, [shininess](MeshMaterial& m) { m.shininess = shininess; });
            break;
        }
        case ObjectCommand::Count:
            break;
    }
}

}  // namespace commands
