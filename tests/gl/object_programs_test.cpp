// Programs shared between objects: a program the script loaded once and gave to several
// objects stays while one of them is left, and goes with the last; the built-ins and programs
// no object uses are never touched by an object's deletion.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "effects/programs.h"
#include "platform/window.h"
#include "render_fixture.h"

namespace {

// Writes small assembly programs to disk, loads them by name and attaches them to quads with the
// script's "fprog" and "vprog" requests. Objects are then deleted, and glIsProgramARB tells which
// program ids the driver still knows. Pixel reads at the view centre confirm that a surviving
// program still draws. SetUp has to fetch that entry point before exists() is called.
constexpr uint8_t kDelete = 51;
constexpr std::array<float, 4> kWhite = {1, 1, 1, 1};
const char* const kGreen = "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n";
const char* const kPassThrough =
    "!!ARBvp1.0\nOPTION ARB_position_invariant;\n"
    "MOV result.color, vertex.color;\nEND\n";

class ObjectPrograms : public RenderScene {
  protected:
    void SetUp() override {
        RenderScene::SetUp();
        ASSERT_TRUE(engine->vertexPrograms && engine->fragmentPrograms)
            << "the driver has no ARB programs";
        isProgram =
            reinterpret_cast<PFNGLISPROGRAMARBPROC>(platform::glProcAddress("glIsProgramARB"));
        ASSERT_NE(isProgram, nullptr);
    }
    int loadText(const std::string& file, const char* text) {
        data.write(file, text);
        // The name runs up to the first dot, so "green.fp" is loaded as "green" and the extension
        // search finds the file again.
        int id = loadProgram(*engine, file.substr(0, file.find('.')));
        EXPECT_GE(id, 0) << file;
        return id;
    }
    // A failed load leaves a negative id; testing it first keeps it from being cast to a large
    // unsigned name.
    bool exists(int id) { return id >= 0 && isProgram(GLuint(id)); }

    PFNGLISPROGRAMARBPROC isProgram = nullptr;
};

TEST_F(ObjectPrograms, ASharedProgramStaysUntilItsLastObjectIsDeleted) {
    const int green = loadText("green.fp", kGreen);
    const int vertex = loadText("pass.vp", kPassThrough);
    const int unused = loadText("unused.fp", kGreen);
    const int builtin = engine->tangentLightProgram;
    ASSERT_GE(builtin, 0);
    addQuad(0, kWhite);
    // Dark red, so a green centre later on has to come from the program and not from the object's
    // own colour.
    addQuad(1, {0.5f, 0, 0, 1});
    addQuad(2, kWhite, -20);  // behind the others
    for (float slot : {0, 1}) {
        run(0, "fprog", {slot, float(green)});
        run(0, "vprog", {slot, float(vertex)});
    }
    run(0, "vprog", {2, float(builtin)});

    run(kDelete, "cObject", {0});
    EXPECT_TRUE(exists(green)) << "object 1 still uses it";
    EXPECT_TRUE(exists(vertex));
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{0, 255, 0}))) << "object 1 draws with it";

    run(kDelete, "cObject", {1});
    EXPECT_FALSE(exists(green)) << "freed with its last object";
    EXPECT_FALSE(exists(vertex));

    run(kDelete, "cObject", {2});
    EXPECT_TRUE(exists(builtin)) << "a built-in is never deleted with an object";
    EXPECT_TRUE(exists(unused)) << "a loaded program no object used stays";
    EXPECT_EQ(engine->normalMaps, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ObjectPrograms, SwitchingProgramsKeepsTheOldOneAndDeleteAllFreesSharedOnes) {
    const int first = loadText("first.fp", kGreen);
    const int second = loadText("second.fp", kGreen);
    addQuad(0, kWhite);
    addQuad(1, kWhite);
    run(0, "fprog", {0, float(first)});
    run(0, "fprog", {0, float(second)});
    run(0, "fprog", {1, float(second)});
    EXPECT_TRUE(exists(first)) << "the script may give it back later";
    // Object 0 goes from first to second and back, while object 1 keeps second. When everything is
    // deleted below, both programs therefore have one user left.
    run(0, "fprog", {0, float(first)});
    EXPECT_TRUE(sameColour(drawCentre(), (Rgb{0, 255, 0})));

    run(kDelete, "all", {-1});
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
