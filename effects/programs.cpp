// ARB assembly programs.
//
// Three vertex programs are built in and compiled once at start-up; the object renderer uses
// them for the per-pixel layers:
//   - emboss: keeps the fixed-function position (ARB_position_invariant) and writes texture set
//     1 as set 0 shifted towards the light, so that the height map minus its shifted inverse
//     gives the emboss. program.local[0] holds the light in object space and the shift scale.
//   - tangent light: the light vector in tangent space, range-compressed into the primary
//     colour for the DOT3 combiner. Tangent S comes in texture set 1, tangent T in the
//     secondary colour, the normal is the third axis; all three are taken to eye space with
//     the inverse transpose of the modelview, where the first GL light already is.
//   - tangent half: the same with the half vector of light and view in place of the light.
// A built-in that does not compile switches off only its layer.
//
// User programs come from "<name>.vp" or "<name>.fp"; the text, not the extension, says which
// kind it is. A user program the driver rejects is answered with its id all the same, but
// switches every program use off for the rest of the run, the way the engine has always
// behaved on hardware whose programs fail.
#include "effects/programs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>

#include "commands/command_arguments.h"
#include "engine/engine.h"
#include "engine/extensions.h"
#include "objects/scene_object.h"
#include "platform/data_files.h"
#include "platform/report.h"

namespace {

const char* const kEmbossProgram = R"(!!ARBvp1.0
OPTION ARB_position_invariant;
PARAM lightAndScale = program.local[0];
TEMP toLight, lengthInv;
SUB toLight, lightAndScale, vertex.position;
DP3 lengthInv.w, toLight, toLight;
RSQ lengthInv.w, lengthInv.w;
MUL toLight.xyz, toLight, lengthInv.w;
MOV result.texcoord[0], vertex.texcoord[0];
MAD result.texcoord[1].xyz, toLight, lightAndScale.w, vertex.texcoord[0];
MOV result.texcoord[1].w, 1.0;
MOV result.color, vertex.color;
END
)";

// The tangent programs share their frame: the position, the eye-space tangent axes and the
// normalised light vector; they differ only in the vector they project onto the axes.
const char* const kTangentPrologue = R"(!!ARBvp1.0
ATTRIB inPosition = vertex.position;
ATTRIB inNormal = vertex.normal;
ATTRIB inTangentS = vertex.texcoord[1];
ATTRIB inTangentT = vertex.color.secondary;
PARAM mvp[4] = { state.matrix.mvp };
PARAM modelView[4] = { state.matrix.modelview };
PARAM normalMatrix[4] = { state.matrix.modelview.invtrans };
PARAM lightPosition = state.light[0].position;
TEMP eyePosition, axisS, axisT, axisN, toLight, projected, lengthInv;
DP4 result.position.x, mvp[0], inPosition;
DP4 result.position.y, mvp[1], inPosition;
DP4 result.position.z, mvp[2], inPosition;
DP4 result.position.w, mvp[3], inPosition;
DP4 eyePosition.x, modelView[0], inPosition;
DP4 eyePosition.y, modelView[1], inPosition;
DP4 eyePosition.z, modelView[2], inPosition;
DP3 axisS.x, normalMatrix[0], inTangentS;
DP3 axisS.y, normalMatrix[1], inTangentS;
DP3 axisS.z, normalMatrix[2], inTangentS;
DP3 axisT.x, normalMatrix[0], inTangentT;
DP3 axisT.y, normalMatrix[1], inTangentT;
DP3 axisT.z, normalMatrix[2], inTangentT;
DP3 axisN.x, normalMatrix[0], inNormal;
DP3 axisN.y, normalMatrix[1], inNormal;
DP3 axisN.z, normalMatrix[2], inNormal;
SUB toLight.xyz, lightPosition, eyePosition;
DP3 lengthInv.w, toLight, toLight;
RSQ lengthInv.w, lengthInv.w;
MUL toLight.xyz, toLight, lengthInv.w;
)";

// H = normalize(L + V), V = normalize(-eye position); written over toLight.
const char* const kHalfVector = R"(TEMP toViewer;
DP3 lengthInv.w, eyePosition, eyePosition;
RSQ lengthInv.w, lengthInv.w;
MUL toViewer.xyz, eyePosition, -lengthInv.w;
ADD toLight.xyz, toLight, toViewer;
DP3 lengthInv.w, toLight, toLight;
RSQ lengthInv.w, lengthInv.w;
MUL toLight.xyz, toLight, lengthInv.w;
)";

const char* const kTangentEpilogue = R"(DP3 projected.x, toLight, axisS;
DP3 projected.y, toLight, axisT;
DP3 projected.z, toLight, axisN;
MAD result.color.xyz, projected, 0.5, 0.5;
MOV result.color.w, 1.0;
MOV result.texcoord[0], vertex.texcoord[0];
MOV result.texcoord[1], vertex.texcoord[0];
END
)";

void logProgram(const std::string& text) {
    platform::verboseLog("program", text);
}

bool programEntryPoints() {
    return gl.genProgramsARB && gl.bindProgramARB && gl.programStringARB && gl.deleteProgramsARB;
}

// Errors left by earlier calls would be taken for this program's.
void drainGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Generates, binds and loads one program; false when the driver rejects the text.
bool loadProgramString(GLenum target, const std::string& text, GLuint& id) {
    drainGlErrors();
    id = 0;
    gl.genProgramsARB(1, &id);
    gl.bindProgramARB(target, id);
    gl.programStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                        text.data());
    return glGetError() != GL_INVALID_OPERATION;
}

// A built-in: its id, or -1 (and no program left behind) when it does not compile.
int32_t createBuiltin(const std::string& text, const char* what) {
    GLuint id = 0;
    if (loadProgramString(GL_VERTEX_PROGRAM_ARB, text, id)) return static_cast<int32_t>(id);
    const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    logProgram(std::string(what) +
               " does not compile: " + (message ? reinterpret_cast<const char*>(message) : ""));
    gl.deleteProgramsARB(1, &id);
    return -1;
}

}  // namespace

void createBuiltinPrograms(Engine& engine) {
    engine.embossProgram = engine.tangentLightProgram = engine.tangentHalfProgram = -1;
    if (engine.vertexPrograms && programEntryPoints()) {
        const std::string prologue = kTangentPrologue;
        engine.tangentLightProgram =
            createBuiltin(prologue + kTangentEpilogue, "the tangent-space light program");
        engine.tangentHalfProgram = createBuiltin(prologue + kHalfVector + kTangentEpilogue,
                                                  "the tangent-space half-vector program");
        engine.embossProgram = createBuiltin(kEmbossProgram, "the emboss program");
    }
    if (engine.tangentLightProgram == -1) engine.normalMaps = 0;
    if (engine.vertexPrograms && engine.embossProgram == -1) engine.embossBump = 0;
}

void deleteBuiltinPrograms(Engine& engine) {
    for (int32_t* id :
         {&engine.embossProgram, &engine.tangentLightProgram, &engine.tangentHalfProgram}) {
        deleteProgram(*id);
        *id = -1;
    }
}

ProgramFileResult readProgramFile(const std::string& dataFolder, const std::string& name,
                                  std::string& text) {
    text.clear();
    std::string fileName = name + ".vp";
    if (platform::findDataFile(dataFolder, fileName).empty()) fileName = name + ".fp";
    if (platform::findDataFile(dataFolder, fileName).empty()) return ProgramFileResult::Missing;
    return platform::readDataFile(dataFolder, fileName, text) ? ProgramFileResult::Read
                                                              : ProgramFileResult::Unreadable;
}

ProgramKind programKindOf(const std::string& text) {
    // Searched as C text, up to the first NUL, although the file is handed over whole.
    if (std::strstr(text.c_str(), "!!ARBvp")) return ProgramKind::Vertex;
    if (std::strstr(text.c_str(), "!!ARBfp")) return ProgramKind::Fragment;
    return ProgramKind::None;
}

int loadProgram(Engine& engine, const std::string& name) {
    std::string text;
    switch (readProgramFile(engine.dataFolder, name, text)) {
        case ProgramFileResult::Missing:
            logProgram(name + ": no " + name + ".vp or " + name + ".fp in " + engine.dataFolder);
            return -1;
        case ProgramFileResult::Unreadable:
            logProgram(name + ": the file cannot be read");
            return -1;
        case ProgramFileResult::Read:
            break;
    }

    GLenum target = 0;
    ProgramKind kind = programKindOf(text);
    if (kind == ProgramKind::Vertex) {
        if (!engine.vertexPrograms) return -1;
        target = GL_VERTEX_PROGRAM_ARB;
    } else if (kind == ProgramKind::Fragment && engine.fragmentPrograms) {
        target = GL_FRAGMENT_PROGRAM_ARB;
    } else {
        logProgram(name + ": not an ARB program of a kind this driver runs");
        return -1;
    }
    // Fragment programs share the entry points, which are loaded with vertex programs.
    if (!programEntryPoints()) return -1;

    GLuint id = 0;
    if (!loadProgramString(target, text, id)) {
        const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        logProgram(name + ": rejected by the driver, programs are off from now on: " +
                   (message ? reinterpret_cast<const char*>(message) : ""));
        if (engine.vertexPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);
        if (engine.fragmentPrograms) glDisable(GL_FRAGMENT_PROGRAM_ARB);
        engine.vertexPrograms = 0;
        engine.fragmentPrograms = 0;
    }
    return static_cast<int>(id);
}

void deleteProgram(int id) {
    if (id < 0 || !gl.deleteProgramsARB) return;
    GLuint name = static_cast<GLuint>(id);
    gl.deleteProgramsARB(1, &name);
}

bool isBuiltinProgram(const Engine& engine, int id) {
    return id >= 0 && (id == engine.embossProgram || id == engine.tangentLightProgram ||
                       id == engine.tangentHalfProgram);
}

void setObjectProgram(const Engine& engine, SceneObject& object, const char* commandName,
                      int program) {
    if (program < 0) return;
    if (std::strstr(commandName, "fprog")) {
        if (engine.fragmentPrograms) object.fragmentProgram = program;
    } else {
        if (engine.vertexPrograms) object.vertexProgram = program;
    }
}

void bindProgramCommand(Engine& engine, const char* commandName, const float a[5]) {
    int slot = commands::toIndex(a[0]);
    int program = commands::toIndex(a[1]);
    if (slot < 0 || slot > 198 || program == -1) return;
    SceneObject* object = objectAt(engine, slot);
    if (object) setObjectProgram(engine, *object, commandName, program);
}

void setProgramParameterCommand(Engine& engine, const char* commandName, const float a[5]) {
    bool fragment = std::strstr(commandName, "fpparm") != nullptr;
    int program = commands::toInt(a[0]);
    // Program ids are never negative; binding one would create a stray program object.
    if (!engine.vertexPrograms || program < 0) return;
    // Without fragment programs the target does not exist; the bind could only fail.
    if (fragment && !engine.fragmentPrograms) return;
    if (!gl.bindProgramARB || !gl.programLocalParameter4fARB) return;
    GLenum target = fragment ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
    gl.bindProgramARB(target, static_cast<GLuint>(program));
    gl.programLocalParameter4fARB(target, 0, a[1], a[2], a[3], a[4]);
}
