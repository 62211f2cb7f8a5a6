// CSG under Xvfb: a red slab cut by a green box that pokes out of its front. Subtraction shows
// a hole with the box's inner walls, intersection only the common part; operands that do not
// meet; the operands' own drawing fields after the draw.
#include <GL/glu.h>

#include <vector>

#include "effects/csg.h"
#include "render_fixture.h"
#include "support/box_mesh.h"

namespace {

constexpr Rgb kRed = {255, 0, 0};
constexpr Rgb kGreen = {0, 255, 0};

class CsgRender : public RenderScene {
  protected:
    // Slab: 6 x 6 x 2 around depth 20. Box: 2 x 2 x 2 around depth 19, so its front half
    // stands out of the slab and its back half is sunk into it.
    void addOperands(float boxX = 0) {
        slab = addBoxObject(*engine, 0, {0, 0, -20}, {3, 3, 1}, {1, 0, 0, 1});
        tool = addBoxObject(*engine, 1, {boxX, 0, -19}, {1, 1, 1}, {0, 1, 0, 1});
    }
    Csg& newCsg(bool intersection) {
        Csg& csg = *csgAt(*engine, createCsg(*engine, 0, 1));
        csg.opMode = intersection ? 1 : 0;
        activateCsg(csg);
        return csg;
    }

    SceneObject* slab = nullptr;
    SceneObject* tool = nullptr;
};

constexpr std::array<float, 3> kHoleFloor = {0, 0, -20};
constexpr std::array<float, 3> kHoleWall = {-1, 0.3f, -19.6f};  // seen through the opening
constexpr std::array<float, 3> kSlabFront = {2, 0, -19};
constexpr std::array<float, 3> kToolFront = {0, 0, -18};

TEST_F(CsgRender, SubtractionShowsAHoleWithInnerWalls) {
    addOperands();
    // Drawn once as ordinary objects, so their face lists hold only the faces towards the eye,
    // and clean when the Csg starts: the cut still gets its inner walls.
    EXPECT_TRUE(sameColour(drawCentre(), kGreen));
    newCsg(false);
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kHoleFloor), kGreen));
    EXPECT_TRUE(sameColour(colourAt(kHoleWall), kGreen));
    EXPECT_TRUE(sameColour(colourAt(kSlabFront), kRed));
    EXPECT_TRUE(sameColour(colourAt({3.5f, 0, -19}), kBackground));
}

TEST_F(CsgRender, IntersectionShowsOnlyTheCommonPart) {
    addOperands();
    newCsg(true);
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kHoleFloor), kRed)) << "the slab's front inside the box";
    EXPECT_TRUE(sameColour(colourAt(kSlabFront), kBackground));
    EXPECT_TRUE(sameColour(colourAt({0.9f, 0.9f, -18}), kRed));
    EXPECT_TRUE(sameColour(colourAt({1.2f, 0, -18}), kBackground));
}

TEST_F(CsgRender, OperandsThatDoNotMeet) {
    addOperands(8);
    const std::array<float, 3> toolFront = {8, 0, -18};
    Csg& csg = newCsg(true);
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kSlabFront), kBackground)) << "intersection: nothing";
    EXPECT_TRUE(sameColour(colourAt(toolFront), kBackground));
    csg.opMode = 0;
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kSlabFront), kRed)) << "subtraction: the slab unchanged";
    EXPECT_TRUE(sameColour(colourAt(kHoleFloor), kRed));
    EXPECT_TRUE(sameColour(colourAt(toolFront), kBackground));
}

TEST_F(CsgRender, OperandsKeepTheirOwnFieldsAndTheToolIsLeftHidden) {
    addOperands();
    slab->frontFace = kFrontFaceCcw;
    slab->viewTest = 1;
    slab->depthWrite = 1;
    tool->frontFace = kFrontFaceCw;
    tool->viewTest = 0;
    tool->depthWrite = 0;
    Csg& csg = newCsg(false);
    drawFrame();
    EXPECT_EQ(slab->frontFace, kFrontFaceCcw);
    EXPECT_EQ(slab->viewTest, 1);
    EXPECT_EQ(slab->depthWrite, 1);
    EXPECT_EQ(tool->frontFace, kFrontFaceCw);
    EXPECT_EQ(tool->viewTest, 0);
    EXPECT_EQ(tool->depthWrite, 0);
    EXPECT_EQ(tool->active, 0);
    // Deleted, the Csg gives the slab back to the scene; the tool stays hidden.
    engine->collections.remove(CollectionKind::Csg, 0);
    (void)csg;
    drawFrame();
    EXPECT_TRUE(sameColour(colourAt(kHoleFloor), kRed));
    EXPECT_TRUE(sameColour(colourAt(kToolFront), kRed));
}

// An operand whose partner is gone, deleted or replaced by an empty entry, is drawn as a plain
// object: the slab's whole front shows, hole and all filled, and the hidden tool stays hidden.
struct PartnerGoneCase {
    const char* name;
    uint8_t kind;
    const char* command;
    std::vector<float> numbers;
};

class CsgPartnerGone : public CsgRender, public ::testing::WithParamInterface<PartnerGoneCase> {};

TEST_P(CsgPartnerGone, TheRemainingOperandIsDrawnAsAPlainObject) {
    const PartnerGoneCase& c = GetParam();
    addOperands();
    newCsg(false);
    drawFrame();
    clearDirtyFlags(*engine);
    ASSERT_TRUE(sameColour(colourAt(kSlabFront), kRed));
    run(c.kind, c.command, c.numbers);
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame();
        clearDirtyFlags(*engine);
        EXPECT_TRUE(sameColour(colourAt(kSlabFront), kRed)) << "frame " << frame;
        EXPECT_TRUE(sameColour(colourAt(kHoleFloor), kRed)) << "frame " << frame;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Rendering, CsgPartnerGone,
    ::testing::Values(PartnerGoneCase{"ToolDeleted", 51, "cObject", {1}},
                      PartnerGoneCase{"ToolSetToNone", 14, "object2", {0, -1}},
                      PartnerGoneCase{"ToolSetToAnEmptyEntry", 14, "object2", {0, 150}},
                      PartnerGoneCase{"BaseSetToNone", 14, "object1", {0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
