// ARB vertex and fragment programs: the three built-in vertex programs that feed the per-pixel
// texture layers (emboss bump, DOT3 diffuse and DOT3 specular), user programs loaded from the
// data folder, and the scene and object commands that bind programs and set their parameter.
// Render thread; every call needs the GL context current.
#pragma once
#include <string>

struct Engine;
struct SceneObject;

// Start-up, after extension detection: compiles the built-ins into tangentLightProgram,
// tangentHalfProgram and embossProgram (-1 for each that fails or without vertex programs)
// and switches off the layer whose program is missing.
void createBuiltinPrograms(Engine& engine);
// Shut-down: deletes the built-ins and sets their ids to -1.
void deleteBuiltinPrograms(Engine& engine);

// The CPU side of loading a program, which runs before GL sees the text.
enum class ProgramFileResult { Read, Missing, Unreadable };
// The whole text of "<name>.vp", else of "<name>.fp", from the data folder.
ProgramFileResult readProgramFile(const std::string& dataFolder, const std::string& name,
                                  std::string& text);
enum class ProgramKind { None, Vertex, Fragment };
// The kind the text declares: "!!ARBvp" anywhere before its first NUL makes a vertex program,
// else "!!ARBfp" a fragment program.
ProgramKind programKindOf(const std::string& text);

// "<name>.vp", else "<name>.fp" from the data folder. The text decides the kind ("!!ARBvp" or
// "!!ARBfp"), not the extension. The program id, or -1 when no file opens, the text is no ARB
// program or its kind is not available. A program the driver rejects still answers its id but
// switches every program use off for the rest of the run.
int loadProgram(Engine& engine, const std::string& name);

// Deletes one program (an object's, when its last object is released); ids below 0 are
// ignored.
void deleteProgram(int id);
// True when `id` is one of the three built-in programs, which live until shut-down.
bool isBuiltinProgram(const Engine& engine, int id);

// Sets the object's vertexProgram, or its fragmentProgram when `commandName` contains "fprog",
// to `program`: only when `program` >= 0 and the driver has that kind of program.
void setObjectProgram(const Engine& engine, SceneObject& object, const char* commandName,
                      int program);

// Scene "shader" / "vprog" / "fprog": a0 object index, a1 program id.
void bindProgramCommand(Engine& engine, const char* commandName, const float a[5]);
// Scene "shadparm" / "vpparm" / "fpparm": program a0's local parameter 0 := (a1, a2, a3, a4),
// on the fragment target when `commandName` contains "fpparm".
void setProgramParameterCommand(Engine& engine, const char* commandName, const float a[5]);
