// The GL resources an object holds besides its arrays: its own cube map (loaded with the
// model) and the vertex and fragment programs that the object commands give it. Render thread.
#pragma once
#include <string>

struct Engine;
struct SceneObject;

// The "%s_CUBEMAP" cube map of a model named `objectName`; its texture index, 0 when absent.
int loadObjectCubeMap(Engine& engine, const std::string& objectName);
// Deletes the object's programs (those at 0 or above) and sets both to -1.
void releaseObjectPrograms(SceneObject& object);
