// Where an object meets the texture and program subsystems: its cube map and its programs.
// Kept in one place so that the object model itself needs no GL.
#include "objects/object_resources.h"

#include "app/engine.h"
#include "effects/programs.h"
#include "objects/scene_object.h"
#include "textures/cube_map.h"

int loadObjectCubeMap(Engine& engine, const std::string& objectName) {
    return loadCubeMap(engine, objectName + "_CUBEMAP", false);
}

void releaseObjectPrograms(SceneObject& object) {
    deleteProgram(object.vertexProgram);
    deleteProgram(object.fragmentProgram);
    object.vertexProgram = -1;
    object.fragmentProgram = -1;
}
