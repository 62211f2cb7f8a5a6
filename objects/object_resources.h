// The GL resources an object holds besides its arrays: its own cube map (loaded with the
// model) and the vertex and fragment programs that the object commands give it. Render thread.
#pragma once
#include <string>

struct Engine;
struct SceneObject;

// The "%s_CUBEMAP" cube map of a model named `objectName`; its texture index, 0 when absent.
// Most models have none, so an absent set is not reported.
int loadObjectCubeMap(Engine& engine, const std::string& objectName);

// What an object gives back when it is destroyed: its own cube map, and each of its programs
// that no other object in the table names and that is not one of the built-ins (programs are
// shared by id: several objects may draw with one program the script loaded once). Clears the
// object's cube map and program fields.
void releaseObjectResources(Engine& engine, SceneObject& object);
