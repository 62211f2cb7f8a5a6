// Where an object meets the texture and program subsystems: its cube map and its programs.
// Kept in one place so that the object model itself needs no GL.
//
// Ownership: an object's cube map is its own (each model load makes a new one), so it goes
// with the object. Programs are not: a script loads a program once and hands its id to as
// many objects as it likes, and the built-ins are the renderer's. A program is deleted when
// the last object naming it is destroyed, found by looking at the objects still in the table
// (the table empties an entry before releasing it). Giving an object another program deletes
// nothing, so a script can switch an object between programs and back.
#include "objects/object_resources.h"

#include "effects/programs.h"
#include "engine/engine.h"
#include "objects/scene_object.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

namespace {

bool namedByAnotherObject(Engine& engine, const SceneObject& self, int program) {
    int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        const SceneObject* other = objectAt(engine, slot);
        if (other && other != &self &&
            (other->vertexProgram == program || other->fragmentProgram == program)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int loadObjectCubeMap(Engine& engine, const std::string& objectName) {
    return loadCubeMap(engine, objectName + "_CUBEMAP", false, Presence::Optional);
}

void releaseObjectResources(Engine& engine, SceneObject& object) {
    if (object.cubeMap > 0 && object.cubeMap < kTextureCount &&
        object.cubeMap != engine.defaultCubeMap) {
        freeTexture(engine, object.cubeMap);
    }
    object.cubeMap = 0;

    const int programs[2] = {object.vertexProgram, object.fragmentProgram};
    object.vertexProgram = object.fragmentProgram = -1;
    for (int i = 0; i < 2; ++i) {
        int program = programs[i];
        if (program < 0 || isBuiltinProgram(engine, program)) continue;
        if (i == 1 && program == programs[0]) continue;  // one program in both fields
        if (!namedByAnotherObject(engine, object, program)) deleteProgram(program);
    }
}
