// ARB programs on a started engine: the built-in vertex programs compile and compute what
// their table says (read back as colours of single points), a built-in that fails switches off
// only its layer, user programs load from real files of other projects (the broken ones switch
// every program off), and the scene commands bind programs and set their parameter.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/programs.h"
#include "engine/extensions.h"
#include "objects/scene_object.h"
#include "platform/window.h"
#include "started_engine.h"

namespace {

using Vec3 = std::array<float, 3>;

// The vector must not be zero: its length is the divisor, and a zero length would turn every
// expected colour into NaN.
Vec3 normalised(Vec3 v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}
float dot(Vec3 a, Vec3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 minus(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 plus(Vec3 a, Vec3 b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
int toByte(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Binary mode keeps the byte count equal to the file's, which the program length checks compare
// against. A file that cannot be opened gives an empty string rather than an error.
std::string corpusFile(const std::string& name) {
    std::ifstream in(std::string(VELORIN_CORPUS_DIR) + "/arb/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Entry points the engine itself has no use for.
PFNGLGETPROGRAMIVARBPROC getProgramiv() {
    // The lookup returns an untyped entry point, so the cast must name the exact extension
    // signature. The tests call this after SetUp, with the engine started.
    return reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(platform::glProcAddress("glGetProgramivARB"));
}
PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC getLocalParameter() {
    return reinterpret_cast<PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC>(
        platform::glProcAddress("glGetProgramLocalParameterfvARB"));
}
PFNGLISPROGRAMARBPROC isProgram() {
    return reinterpret_cast<PFNGLISPROGRAMARBPROC>(platform::glProcAddress("glIsProgramARB"));
}

// The view the point tests draw into: 64 x 64 pixels, identity projection, so a point's eye
// position is its place in the view.
constexpr int kView = 64;

// Fixture for tests that read a program's output as the colour of one pixel. SetUp strips the
// fixed-function state that could alter that colour; the helpers place points on exact pixels and
// load program text through the engine's own loader.
class Programs : public StartedEngine {
  protected:
    void SetUp() override {
        StartedEngine::SetUp();
        ASSERT_TRUE(engine->vertexPrograms && engine->fragmentPrograms)
            << "the driver has no ARB programs";
        // The tangent tests pass their second axis through the secondary colour, so a missing
        // entry point has to stop the test here instead of crashing inside glBegin.
        ASSERT_NE(gl.secondaryColor3fv, nullptr);
        glViewport(0, 0, kView, kView);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Any of these stages could discard a point or change its colour or coverage after the
        // program has run, and the readback would no longer show the program's own result.
        for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_CULL_FACE, GL_FOG, GL_BLEND,
                           GL_ALPHA_TEST, GL_TEXTURE_2D, GL_MULTISAMPLE, GL_POINT_SMOOTH}) {
            glDisable(cap);
        }
        glPointSize(1.0f);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Runs after a failed assertion too, so a test that stops halfway does not leave a program
    // enabled while the engine is taken down.
    void TearDown() override {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        StartedEngine::TearDown();
    }

    // The eye position of the centre of pixel (x, y) of the view, on the plane z = 0.
    static Vec3 pixelCentre(int x, int y) {
        // The added half aims at the middle of the pixel, so a point of size 1 fills that pixel
        // and no neighbour. Pixel 32 of 64 gives 2 * 32.5 / 64 - 1 = 0.015625, slightly right of
        // the view's middle.
        return {2.0f * (x + 0.5f) / kView - 1.0f, 2.0f * (y + 0.5f) / kView - 1.0f, 0.0f};
    }
    static std::array<int, 3> readPixel(int x, int y) {
        unsigned char rgb[3] = {0, 0, 0};
        // Nothing swaps the buffers between drawing and reading, so the points are still in the
        // back buffer.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    static void expectNear(std::array<int, 3> got, std::array<int, 3> want) {
        for (int c = 0; c < 3; ++c) {
            // Two steps of 255 absorb the difference between the driver's arithmetic and rounding
            // and those of toByte.
            EXPECT_NEAR(got[c], want[c], 2) << "channel " << c;
        }
    }

    // Passes the text through a real file in the data folder, because loadProgram takes a name
    // without extension and finds the file itself. The name is cut at its first dot: "showset1.fp"
    // is loaded as "showset1". The result is the program id, or -1 when nothing was loaded.
    int writeAndLoad(const std::string& file, const std::string& text) {
        data.write(file, text);
        return loadProgram(*engine, file.substr(0, file.find('.')));
    }
    // The colour of a fragment program that shows texture set 1.
    int textureSetOneProgram() {
        // Copying the coordinates into the colour makes a vertex program's texture output readable
        // with readPixel. Only values from 0 to 1 survive, as the colour buffer clamps the rest.
        return writeAndLoad("showset1.fp",
                            "!!ARBfp1.0\nMOV result.color, fragment.texcoord[1];\nEND\n");
    }
};

// The modelview of the tangent tests: M = T(0.1, -0.2, 0) Rz(90) S(2, 1, 1). Its upper 3 x 3
// A = Rz(90) S, so the inverse transpose that takes the axes to eye space is Rz(90) S^-1.
Vec3 rotate90(Vec3 v) {
    // A quarter turn anticlockwise about z: (1, 0, 0) becomes (0, 1, 0).
    return {-v[1], v[0], v[2]};
}
// Applies M by hand in the order GL does: scale, turn, then move. (1, 0, 0) goes to (2, 0, 0),
// then (0, 2, 0), then (0.1, 1.8, 0).
Vec3 modelToEye(Vec3 p) {
    return plus(rotate90({2 * p[0], p[1], p[2]}), {0.1f, -0.2f, 0.0f});
}
// Exact inverse of modelToEye, undoing the steps in reverse: (0.1, 1.8, 0) goes to (0, 2, 0) and
// back to (1, 0, 0). The two must change together with loadTangentModelView.
Vec3 eyeToModel(Vec3 e) {
    Vec3 unmoved = minus(e, {0.1f, -0.2f, 0.0f});
    return {unmoved[1] / 2, -unmoved[0], unmoved[2]};  // Rz(-90), then S^-1
}
// Directions ignore the move, and the inverse transpose halves x where positions double it. The
// result is deliberately not normalised: (0.6, 0.8, 0) becomes (-0.8, 0.3, 0), shorter than 1, and
// the expected colours depend on that length.
Vec3 axisToEye(Vec3 axis) {
    return rotate90({axis[0] / 2, axis[1], axis[2]});
}
// GL multiplies each call on the right, so the scale acts on a vertex first. The uneven scale
// makes the inverse transpose differ from the matrix itself, so a program that used the wrong one
// would give other colours.
void loadTangentModelView() {
    glLoadIdentity();
    glTranslatef(0.1f, -0.2f, 0.0f);
    glRotatef(90, 0, 0, 1);
    glScalef(2, 1, 1);
}

TEST_F(Programs, BuiltinsCompileAtStartUpAndKeepTheirLayers) {
    const int32_t ids[3] = {engine->tangentLightProgram, engine->tangentHalfProgram,
                            engine->embossProgram};
    auto getiv = getProgramiv();
    for (int32_t id : ids) {
        ASSERT_GE(id, 0);
        // The queries below report on whichever program is bound to the target, so each id is
        // bound before it is asked about.
        gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(id));
        GLint native = 0, length = 0;
        getiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
        getiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
        EXPECT_EQ(native, 1);
        EXPECT_GT(length, 0);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(engine->normalMaps, 1);
    EXPECT_EQ(engine->embossBump, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Programs, TangentLightProgramColoursTheLightVectorInTangentSpace) {
    const Vec3 light = {0.3f, -0.4f, 0.7f};  // eye space: set with an identity modelview
    const GLfloat lightPosition[4] = {light[0], light[1], light[2], 1.0f};
    // GL transforms the position by the modelview current at this call, so it has to come before
    // loadTangentModelView; afterwards the light would be moved, turned and scaled as well.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    // A right-handed set of unit axes turned about z, with no zero in x or y of s and t, so that
    // swapped components or axes show in the colours.
    const Vec3 s = {0.6f, 0.8f, 0.0f}, t = {-0.8f, 0.6f, 0.0f}, n = {0.0f, 0.0f, 1.0f};
    const int pixels[][2] = {{5, 9}, {32, 32}, {60, 3}, {17, 50}};

    for (bool half : {false, true}) {
        SCOPED_TRACE(half ? "half vector" : "light vector");
        loadTangentModelView();
        glEnable(GL_VERTEX_PROGRAM_ARB);
        gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB,
                          GLuint(half ? engine->tangentHalfProgram : engine->tangentLightProgram));
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_POINTS);
        for (const auto& pixel : pixels) {
            // Starts from the wanted pixel and works back to model space, so that the modelview
            // brings the point to exactly the pixel that is read later.
            Vec3 p = eyeToModel(pixelCentre(pixel[0], pixel[1]));
            // The program's inputs: n as the normal, s in texture set 1, t in the secondary
            // colour. They must be set before glVertex3f, which takes the current values with the
            // point.
            glNormal3f(n[0], n[1], n[2]);
            gl.multiTexCoord3fvARB(GL_TEXTURE1_ARB, s.data());
            gl.secondaryColor3fv(t.data());
            glVertex3f(p[0], p[1], p[2]);
        }
        glEnd();
        glDisable(GL_VERTEX_PROGRAM_ARB);

        for (const auto& pixel : pixels) {
            SCOPED_TRACE(std::to_string(pixel[0]) + "," + std::to_string(pixel[1]));
            Vec3 eye = modelToEye(eyeToModel(pixelCentre(pixel[0], pixel[1])));
            // Worked for pixel (32, 32), light vector: eye is (0.0156, 0.0156, 0), the unit vector
            // to the light about (0.330, -0.482, 0.812). Its products with the three axes are
            // -0.408, -0.005 and 0.812, which become the bytes 75, 127 and 231.
            Vec3 vector = normalised(minus(light, eye));
            // The viewer sits at the eye-space origin, so -eye points to it. Pixel centres lie
            // half a pixel off the middle, so eye is never zero here and can be normalised.
            if (half) vector = normalised(plus(vector, normalised({-eye[0], -eye[1], -eye[2]})));
            const Vec3 axes[3] = {axisToEye(s), axisToEye(t), axisToEye(n)};
            std::array<int, 3> want;
            // Maps each component from -1..1 to 0..1, the usual packing of a vector in a colour; a
            // product of 0 reads as 128.
            for (int c = 0; c < 3; ++c) want[c] = toByte(dot(vector, axes[c]) * 0.5f + 0.5f);
            expectNear(readPixel(pixel[0], pixel[1]), want);
        }
    }
}

TEST_F(Programs, TangentProgramsPassTextureSetZeroToSetsZeroAndOne) {
    int show = textureSetOneProgram();
    ASSERT_GE(show, 0);
    for (int32_t program : {engine->tangentLightProgram, engine->tangentHalfProgram}) {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(program));
        gl.bindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(show));
        Vec3 p = pixelCentre(20, 30);
        glBegin(GL_POINTS);
        glNormal3f(0, 0, 1);
        // Set 1 carries an axis on the way in and must carry set 0's coordinates on the way out. A
        // program that let its input through would show 0.9, about 230, in every channel instead
        // of 77, 153 and 26.
        gl.multiTexCoord3fvARB(GL_TEXTURE1_ARB, std::array<float, 3>{0.9f, 0.9f, 0.9f}.data());
        glTexCoord4f(0.3f, 0.6f, 0.1f, 1.0f);
        glVertex3f(p[0], p[1], p[2]);
        glEnd();
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        expectNear(readPixel(20, 30), {toByte(0.3f), toByte(0.6f), toByte(0.1f)});
    }
}

TEST_F(Programs, EmbossProgramShiftsTextureSetOneTowardsTheLightWithThePositionKept) {
    int show = textureSetOneProgram();
    ASSERT_GE(show, 0);
    const Vec3 light = {0.4f, 0.9f, 0.5f};  // object space
    const float scale = 0.25f;
    // The scene command sets the emboss program's local parameter 0.
    run(0, "vpparm", {float(engine->embossProgram), light[0], light[1], light[2], scale});

    glLoadIdentity();
    glTranslatef(-0.1f, 0.05f, 0.0f);  // fixed-function position: the point lands where GL puts it
    const int pixels[][2] = {{10, 10}, {40, 22}, {55, 60}};
    const float texture[2] = {0.25f, 0.3f};
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(engine->embossProgram));
    gl.bindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(show));
    glBegin(GL_POINTS);
    for (const auto& pixel : pixels) {
        // Takes the translation off in advance, so the modelview puts the point back on the centre
        // of the pixel. The loop that checks the colours repeats this, since the shift depends on
        // the object-space position.
        Vec3 p = minus(pixelCentre(pixel[0], pixel[1]), {-0.1f, 0.05f, 0.0f});
        glTexCoord2f(texture[0], texture[1]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);

    for (const auto& pixel : pixels) {
        SCOPED_TRACE(std::to_string(pixel[0]) + "," + std::to_string(pixel[1]));
        Vec3 p = minus(pixelCentre(pixel[0], pixel[1]), {-0.1f, 0.05f, 0.0f});
        // For pixel (40, 22), p is (0.366, -0.347, 0) and the unit vector to the light about
        // (0.026, 0.928, 0.372). Scaled by 0.25 and added to (0.25, 0.3, 0), it gives the bytes
        // 65, 136 and 24. The third coordinate starts at 0 because glTexCoord2f sets only two.
        Vec3 shift = normalised(minus(light, p));
        expectNear(readPixel(pixel[0], pixel[1]),
                   {toByte(texture[0] + shift[0] * scale), toByte(texture[1] + shift[1] * scale),
                    toByte(shift[2] * scale)});
    }
}

// The program text the driver sees, with one built-in spoilt on purpose.
const char* gSpoilMarker = nullptr;
// Keeps the driver's entry point while the spoiling one stands in for it; it must be set before
// any program text is sent through the replacement.
PFNGLPROGRAMSTRINGARBPROC gRealProgramString = nullptr;
// Stands in for glProgramStringARB and needs the same signature and calling convention. Text
// containing the marker is replaced by a program the driver must refuse; other text is passed on
// unchanged.
void APIENTRY spoilingProgramString(GLenum target, GLenum format, GLsizei length,
                                    const void* text) {
    // The text comes with an explicit length and need not end in a zero byte, so the copy is made
    // by length.
    std::string source(static_cast<const char*>(text), length);
    if (source.find(gSpoilMarker) != std::string::npos)
        source = "!!ARBvp1.0\nNOT A PROGRAM;\nEND\n";
    gRealProgramString(target, format, GLsizei(source.size()), source.data());
}

TEST_F(Programs, AFailingBuiltinSwitchesOffOnlyItsLayer) {
    struct Case {
        const char* marker;  // text found only in the programs that fail
        bool lightCompiles, halfCompiles, embossCompiles;
        bool normalMaps, embossBump;
    };
    // Each row reads: marker, then whether the light, half and emboss programs compile, then
    // whether the normal-map and emboss layers stay on.
    const Case cases[] = {
        {"ARB_position_invariant", true, true, false, true, false},  // emboss
        {"toViewer", true, false, true, true, true},  // half vector: the specular layer checks it
        {"!!ARBvp1.0\nATTRIB", false, false, true, false, true},  // both tangent programs
    };
    gRealProgramString = gl.programStringARB;
    auto isProgramArb = isProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        deleteBuiltinPrograms(*engine);
        // Both layers are switched on again for each round: the first one ends with embossBump 0,
        // while the second expects 1.
        engine->normalMaps = engine->embossBump = 1;
        gSpoilMarker = c.marker;
        // The replacement is in place only while the built-ins are created, so later loads and the
        // teardown reach the driver directly.
        gl.programStringARB = &spoilingProgramString;
        createBuiltinPrograms(*engine);
        gl.programStringARB = gRealProgramString;
        EXPECT_EQ(engine->tangentLightProgram >= 0, c.lightCompiles);
        EXPECT_EQ(engine->tangentHalfProgram >= 0, c.halfCompiles);
        EXPECT_EQ(engine->embossProgram >= 0, c.embossCompiles);
        EXPECT_EQ(engine->normalMaps, c.normalMaps ? 1 : 0);
        EXPECT_EQ(engine->embossBump, c.embossBump ? 1 : 0);
        for (int32_t id :
             {engine->embossProgram, engine->tangentLightProgram, engine->tangentHalfProgram}) {
            if (id >= 0) {
                // The programs that did compile must still exist in GL: clearing up after a failed
                // one may not delete its neighbours.
                EXPECT_TRUE(isProgramArb(GLuint(id)));
            }
        }
    }
    // Without vertex programs nothing is compiled; the normal maps need them, the emboss layer
    // has its own fallback.
    deleteBuiltinPrograms(*engine);
    engine->vertexPrograms = 0;
    engine->normalMaps = engine->embossBump = 1;
    createBuiltinPrograms(*engine);
    EXPECT_EQ(engine->embossProgram, -1);
    EXPECT_EQ(engine->tangentLightProgram, -1);
    EXPECT_EQ(engine->tangentHalfProgram, -1);
    EXPECT_EQ(engine->normalMaps, 0);
    EXPECT_EQ(engine->embossBump, 1);
}

TEST_F(Programs, DeletingTheBuiltinsFreesThemAndClearsTheIds) {
    auto isProgramArb = isProgram();
    // The ids are copied first because deletion overwrites the engine's fields with -1, and GL
    // must then be asked about the old names.
    const int32_t ids[3] = {engine->embossProgram, engine->tangentLightProgram,
                            engine->tangentHalfProgram};
    deleteBuiltinPrograms(*engine);
    for (int32_t id : ids) EXPECT_FALSE(isProgramArb(GLuint(id)));
    EXPECT_EQ(engine->embossProgram, -1);
    EXPECT_EQ(engine->tangentLightProgram, -1);
    EXPECT_EQ(engine->tangentHalfProgram, -1);
}

// One program file, the target its text is written for and what the driver should make of it. With
// DriverDecides the outcome itself is not checked, but the engine must still react consistently to
// whichever one occurs.
struct CorpusCase {
    const char* file;
    GLenum target;
    enum { Accepted, Rejected, DriverDecides } outcome;
};

TEST_F(Programs, RealProgramsLoadAndBrokenOnesSwitchEveryProgramOff) {
    const CorpusCase cases[] = {
        {"mesademos_fp_tex.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Accepted},
        {"mesademos_vp_xform.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_fp_abs-01.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_fp_fog-01.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_fp_swz-08.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_txp-2d.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_vp_dp4.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_vp_param-01.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_vp_position_invariant-01.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Accepted},
        {"piglit_big-param.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::DriverDecides},
        {"piglit_fp_result-02_FAIL.fp", GL_FRAGMENT_PROGRAM_ARB, CorpusCase::Rejected},
        {"piglit_vp_alias-02_FAIL.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Rejected},
        {"piglit_vp_numbers-02_FAIL.vp", GL_VERTEX_PROGRAM_ARB, CorpusCase::Rejected},
    };
    auto getiv = getProgramiv();
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A refused program clears both switches, so they are set anew for each file. Both targets
        // are also enabled, to show that a refusal disables them in GL as well.
        engine->vertexPrograms = engine->fragmentPrograms = 1;
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        const std::string text = corpusFile(c.file);
        ASSERT_FALSE(text.empty());
        const std::string file = c.file;
        data.write(file, text);
        int id = loadProgram(*engine, file.substr(0, file.rfind('.')));
        GLint errorPosition = 0;
        // GL holds -1 here after a program string was accepted and the offset of the error
        // otherwise. It describes the latest load only, so it is read before anything else is
        // loaded.
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
        // The id is answered whether or not the driver took the text.
        ASSERT_GE(id, 0);
        bool accepted = errorPosition == -1;
        if (c.outcome != CorpusCase::DriverDecides) {
            EXPECT_EQ(accepted, c.outcome == CorpusCase::Accepted);
        }
        // One refused text turns off both kinds, whichever kind it was itself.
        EXPECT_EQ(engine->vertexPrograms, accepted ? 1 : 0);
        EXPECT_EQ(engine->fragmentPrograms, accepted ? 1 : 0);
        EXPECT_EQ(glIsEnabled(GL_VERTEX_PROGRAM_ARB), accepted ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB), accepted ? GL_TRUE : GL_FALSE);
        if (accepted) {
            // Loaded on the target its text names, in full.
            gl.bindProgramARB(c.target, GLuint(id));
            // Binding a program to a target other than its own raises GL_INVALID_OPERATION, so the
            // absence of an error shows that the loader chose the right one.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            GLint length = 0;
            getiv(c.target, GL_PROGRAM_LENGTH_ARB, &length);
            EXPECT_EQ(length, GLint(text.size()));
        } else {
            // Programs are off for the rest of the run: a good one is no longer loaded.
            EXPECT_EQ(writeAndLoad("good.vp", corpusFile("piglit_vp_dp4.vp")), -1);
            EXPECT_EQ(writeAndLoad("goodf.fp", corpusFile("mesademos_fp_tex.fp")), -1);
        }
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        // A refused text leaves GL errors pending. They are drained here so that the next round's
        // glGetError reports only its own calls.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

TEST_F(Programs, TheTextNotTheExtensionDecidesTheKind) {
    auto getiv = getProgramiv();
    const std::string fragment = corpusFile("piglit_txp-2d.fp");
    int id = writeAndLoad("disguised.vp", fragment);
    ASSERT_GE(id, 0);
    gl.bindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(id));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a fragment program";
    GLint length = 0;
    getiv(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    EXPECT_EQ(length, GLint(fragment.size()));
    gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(id));
    // Reading the error also clears it, so the check after the next bind starts from GL_NO_ERROR.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION)) << "not a vertex program";

    // "vp" is tried before "fp"; the letter case of the file name does not matter.
    data.write("both.vp", corpusFile("piglit_vp_dp4.vp"));
    data.write("both.fp", fragment);
    // Both files exist with different kinds of program, so a bind to the vertex target without an
    // error proves that "both.vp" was the one taken.
    id = loadProgram(*engine, "both");
    gl.bindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(id));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    data.write("SHOUT.FP", fragment);
    EXPECT_GE(loadProgram(*engine, "shout"), 0);
    EXPECT_EQ(engine->vertexPrograms, 1);
    EXPECT_EQ(engine->fragmentPrograms, 1);
}

TEST_F(Programs, ProgramsOfAKindTheDriverLacksAndNonProgramsAnswerMinusOne) {
    data.write("vertex.vp", corpusFile("piglit_vp_dp4.vp"));
    data.write("fragment.fp", corpusFile("mesademos_fp_tex.fp"));
    data.write("text.vp", "just some text, no program\n");
    data.write("other.fp", "!!ARBtp1.0\nEND\n");
    data.write("empty.fp", "");
    // The explicit length carries the bytes past the embedded zero into the file: 7 + 1 + 10 + 1 +
    // 3 + 1 = 23, and the literal's closing zero makes 24. The program header starts at offset 8
    // instead of 0, and such a file is refused.
    data.write("late.vp", std::string("PADDING\0!!ARBvp1.0\nEND\n", 24));

    // One switch is cleared at a time, to show that each kind is refused by its own switch while
    // the other still loads.
    engine->fragmentPrograms = 0;
    EXPECT_EQ(loadProgram(*engine, "fragment"), -1);
    EXPECT_GE(loadProgram(*engine, "vertex"), 0) << "vertex programs still load";
    engine->fragmentPrograms = 1;
    engine->vertexPrograms = 0;
    EXPECT_EQ(loadProgram(*engine, "vertex"), -1);
    engine->vertexPrograms = 1;

    for (const char* name : {"text", "other", "empty", "late", "missing", "../vertex", ""}) {
        EXPECT_EQ(loadProgram(*engine, name), -1) << name;
    }
    EXPECT_EQ(engine->vertexPrograms, 1) << "rejected files switch nothing off";
    EXPECT_EQ(engine->fragmentPrograms, 1);
}

TEST_F(Programs, SceneCommandsBindProgramsToExistingObjectsOnly) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(createObject(*engine, "nofile"), i);
    SceneObject* object = objectAt(*engine, 3);
    ASSERT_NE(object, nullptr);
    struct Case {
        const char* name;
        float object, program;
        int vertex, fragment;  // object 3's programs afterwards
    };
    // The rows build on each other, so their order matters. Program 5 goes to the fragment slot,
    // then 6 and 7 to the vertex slot; unknown objects and negative programs change nothing; 3.9
    // and 8.9 are cut to object 3 and program 8, which the last two rows must leave alone.
    const Case cases[] = {
        {"fprog", 3, 5, -1, 5},      {"shader", 3, 6, 6, 5}, {"vprog", 3, 7, 7, 5},
        {"vprog", 199, 5, 7, 5},     {"vprog", 3, -1, 7, 5}, {"fprog", 3, -2, 7, 5},
        {"vprog", 3.9f, 8.9f, 8, 5}, {"vprog", 10, 9, 8, 5}, {"vprog", -1, 9, 8, 5},
    };
    for (const Case& c : cases) {
        run(0, c.name, {c.object, c.program});
        EXPECT_EQ(object->vertexProgram, c.vertex) << c.name << " " << c.object << " " << c.program;
        EXPECT_EQ(object->fragmentProgram, c.fragment)
            << c.name << " " << c.object << " " << c.program;
    }
    // Only kinds the driver runs are bound.
    engine->vertexPrograms = 0;
    run(0, "shader", {3, 11});
    // Still 8 from the rows above: with its kind switched off, the command leaves the old binding
    // in place instead of clearing it.
    EXPECT_EQ(object->vertexProgram, 8);
    engine->fragmentPrograms = 0;
    run(0, "fprog", {3, 11});
    EXPECT_EQ(object->fragmentProgram, 5);
    EXPECT_EQ(objectAt(*engine, 2)->vertexProgram, -1) << "other objects are untouched";
}

TEST_F(Programs, ParameterCommandsSetLocalParameterZeroOfTheirTarget) {
    auto getLocal = getLocalParameter();
    int vertex = writeAndLoad("vertex.vp", corpusFile("piglit_vp_dp4.vp"));
    int fragment = writeAndLoad("fragment.fp", corpusFile("mesademos_fp_tex.fp"));
    ASSERT_GE(vertex, 0);
    ASSERT_GE(fragment, 0);
    // Asks GL itself for the stored parameter, so it works even when the engine's switches are
    // off. It leaves the program bound to the target.
    auto local = [&](GLenum target, int id) {
        std::array<float, 4> values{};
        gl.bindProgramARB(target, GLuint(id));
        getLocal(target, 0, values.data());
        return values;
    };
    run(0, "vpparm", {float(vertex), 1, 2, 3, 4});
    EXPECT_EQ(local(GL_VERTEX_PROGRAM_ARB, vertex), (std::array<float, 4>{1, 2, 3, 4}));
    // "shadparm" writes the same vertex parameter as "vpparm", so its values replace 1 to 4.
    run(0, "shadparm", {float(vertex), 5, 6, 7, 8});
    EXPECT_EQ(local(GL_VERTEX_PROGRAM_ARB, vertex), (std::array<float, 4>{5, 6, 7, 8}));
    run(0, "fpparm", {float(fragment), 0.5f, 0.25f, 0.125f, 1});
    EXPECT_EQ(local(GL_FRAGMENT_PROGRAM_ARB, fragment),
              (std::array<float, 4>{0.5f, 0.25f, 0.125f, 1}));

    // A negative id is ignored. The 9s occur in none of the accepted commands, so a write that got
    // through would be visible.
    run(0, "vpparm", {-1, 9, 9, 9, 9});
    EXPECT_EQ(local(GL_VERTEX_PROGRAM_ARB, vertex), (std::array<float, 4>{5, 6, 7, 8}));
    // The vertex-program switch gates both targets.
    engine->vertexPrograms = 0;
    run(0, "fpparm", {float(fragment), 9, 9, 9, 9});
    run(0, "vpparm", {float(vertex), 9, 9, 9, 9});
    EXPECT_EQ(local(GL_FRAGMENT_PROGRAM_ARB, fragment),
              (std::array<float, 4>{0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(local(GL_VERTEX_PROGRAM_ARB, vertex), (std::array<float, 4>{5, 6, 7, 8}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
