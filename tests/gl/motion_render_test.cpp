// Things that move, drawn for real under Xvfb: picking the object under the window centre from
// the depth the last frame left, and a keyframe path moving a visible object between frames
// (pixels read back). A script that flies the camera along a path runs in the real program.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "gl/render_fixture.h"
#include "motion/framer.h"
#include "motion/picking.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t kFramerKind = 8, kNewKind = 52, kStatusKind = 53;

class Motion : public RenderScene {
  protected:
    // A frame as the frame function draws it, picking view included, before any swap.
    void drawScene() {
        drawFrameContents(*engine);
        glFinish();
        clearDirtyFlags(*engine);
    }
    int32_t selection() { return run(kStatusKind, "selection", {0}); }
};

TEST_F(Motion, PickingAnswersTheLowestActiveEntryUnderTheCentre) {
    const std::array<float, 4> red = {1, 0, 0, 1}, green = {0, 1, 0, 1};
    EXPECT_EQ(selection(), -1) << "before any frame the viewport is empty";

    SceneObject* behind = addQuad(0, red, -10.5f);
    addQuad(1, green, -10.0f, 3);
    drawScene();
    EXPECT_TRUE(sameColour(centre(), {0, 255, 0})) << "entry 1 is in front";
    EXPECT_EQ(selection(), 0) << "the point on entry 1 lies in entry 0's widened box too";

    behind->active = 0;
    drawScene();
    EXPECT_EQ(selection(), 1) << "a hidden object is skipped";

    // Through the real frame function: the answer comes from the depth left after the swap.
    ASSERT_EQ(renderFrame(), 1);
    EXPECT_EQ(selection(), 1);

    run(0, "position", {20, 0, 0});  // the camera looks past both quads
    drawScene();
    EXPECT_EQ(selection(), -1) << "empty centre";

    run(0, "position", {0, 0, 0});
    drawScene();
    engine->pickingView.viewport[2] = 0;
    EXPECT_EQ(selection(), -1) << "zero viewport";
}

TEST_F(Motion, PickingFailsSoftWhenTheViewCannotBeUnprojected) {
    addQuad(0, {1, 1, 1, 1}, -10.0f);
    drawScene();
    ASSERT_EQ(selection(), 0);
    for (float& m : engine->pickingView.modelview) m = 0;  // singular
    EXPECT_EQ(selection(), -1);
}

uint32_t virtualTick = 0;
uint32_t readVirtualTick() {
    return virtualTick;
}
void skipSleep(uint32_t) {}

TEST_F(Motion, AFramerMovesAVisibleObjectBetweenFrames) {
    platform::setClockForTesting(&readVirtualTick, &skipSleep);
    virtualTick = 0;
    engine->frameTime = 0;
    addQuad(0, {1, 1, 1, 1}, -10.0f, 0.5f);
    int path = run(kNewKind, "cFramer", {0, -1});
    ASSERT_EQ(path, 0);
    const float key = float(path);
    run(kFramerKind, "addkey", {key, 0});
    run(kFramerKind, "addkey", {key, 10});
    run(kFramerKind, "position", {key, 0, -2, 0, 10});
    run(kFramerKind, "position", {key, 1, 2, 0, 10});
    run(kFramerKind, "start", {key});

    // Where x = -2 and x = 2 at distance 10 fall on the screen.
    const float aspect = float(engine->viewWidth) / float(engine->viewHeight);
    const float halfWidth = std::tan(engine->fieldOfView * 3.14159265f / 360.0f) * 10 * aspect;
    const int offset = int(engine->viewWidth / 2 * (2 / halfWidth));
    const int left = engine->viewWidth / 2 - offset, right = engine->viewWidth / 2 + offset;
    const int middle = engine->viewHeight / 2;
    auto frame = [&] {
        engine->frameTime = virtualTick;
        updateScene(*engine);
        drawScene();
        virtualTick += 10;
    };
    frame();
    EXPECT_FALSE(near(pixelAt(left, middle), kBackground)) << "frame 0: the quad on the left";
    EXPECT_TRUE(near(pixelAt(right, middle), kBackground));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(near(pixelAt(left, middle), kBackground));
    EXPECT_FALSE(near(pixelAt(right, middle), kBackground)) << "frame 10: on the right";
    EXPECT_EQ(run(kStatusKind, "cFramer", {key}), 1);
    frame();
    EXPECT_EQ(run(kStatusKind, "cFramer", {key}), 0) << "the path ended at its last frame";
    platform::setClockForTesting(nullptr, nullptr);
}

// The values a script printed, in order.
std::vector<std::string> printedValues(const std::string& output) {
    std::vector<std::string> values;
    const std::string marker = "script print: ";
    for (std::size_t at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        values.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return values;
}

TEST(CameraPathScript, AScriptFliesTheCameraAlongAPathAndReadsItBack) {
    TempFolder data("camera_path");
    data.write("script.txt",
               "path = new cFramer (-1);\n"
               "framer path total (2, 20);\n"
               "framer path position (0, 10, 0, 0);\n"
               "framer path position (1, 30, 40, -50);\n"
               "framer path rotation (1, 10, 20, 30);\n"
               "framer path speed (10);\n"
               "framer path start;\n"
               "sleep (1000);\n"
               "print status cFramer (path);\n"
               "print status cCamPX (0);\n"
               "print status cCamPY (0);\n"
               "print status cCamPZ (0);\n"
               "print status cCamRX (0);\n"
               "print status cCamRY (0);\n"
               "print status cCamRZ (0);\n"
               "scene stop;\n");
    std::string output;
    int status = runCommand(std::string(VELORIN_BINARY) + " --data " + data.path() +
                                " --batch --fixed-step 10 --frames 400",
                            output);
    ASSERT_EQ(status, 0) << output;
    // The path ended on its last key: the eye at script (30, 40, -50), turned (10, 20, 30),
    // stored as (-30, -40, -50) and (-10, 20, 30).
    EXPECT_EQ(printedValues(output),
              (std::vector<std::string>{"0.000000", "-30.000000", "-40.000000", "-50.000000",
                                        "-10.000000", "20.000000", "30.000000"}))
        << output;
}

// The red channel of the pixel at (x, y) of a recorded PNG frame, y = 0 at the bottom; -1
// when the frame cannot be read.
int redAt(const std::string& path, int x, int y) {
    FIBITMAP* image = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (!image) return -1;
    RGBQUAD pixel{};
    FreeImage_GetPixelColor(image, unsigned(x), unsigned(y), &pixel);
    FreeImage_Unload(image);
    return pixel.rgbRed;
}

// Under a fixed step a track at the step's speed shows the pose of each frame's time: a cut
// keyed at frame 10 shows on the same recorded frame as a script's move at time 400, and a
// cut at the end of a path is seen.
TEST(KeyframeTrackScript, ACutKeyedAtFrameTenShowsWithTheScriptsMoveAtTimeFourHundred) {
    TempFolder data("track_cut");
    TempFolder frames("track_cut_frames");
    data.write("quad.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n");
    data.write("script.txt",
               "moved = load (\"quad\"); object moved diffuse (1, 0, 0);\n"
               "object moved position (-3, -2, 20); object moved active (1);\n"
               "keyed = load (\"quad\"); object keyed diffuse (1, 0, 0);\n"
               "object keyed active (1);\n"
               "cut = load (\"quad\"); object cut diffuse (1, 0, 0);\n"
               "object cut active (1);\n"
               "track = new cFramer (keyed);\n"
               "framer track addkey (0); framer track addkey (10);\n"
               "framer track addkey (0); framer track addkey (10);\n"
               "framer track position (0, -3, 2, 20); framer track position (1, -3, 2, 20);\n"
               "framer track position (2, 3, 2, 20); framer track position (3, 3, 2, 20);\n"
               "framer track speed (40); framer track start;\n"
               "ending = new cFramer (cut);\n"
               "framer ending addkey (0); framer ending addkey (10); framer ending addkey (0);\n"
               "framer ending position (0, -3, 0, 20); framer ending position (1, -3, 0, 20);\n"
               "framer ending position (2, 3, 0, 20);\n"
               "framer ending speed (40); framer ending start;\n"
               "while (time < 400) sleep 1;\n"
               "object moved position (3, -2, 20);\n"
               "while (1) sleep 100;\n");
    std::string output;
    ASSERT_EQ(runCommand(std::string(VELORIN_BINARY) + " --data " + data.path() +
                             " --batch --fixed-step 40 --frames 14 --record " + frames.path(),
                         output),
              0)
        << output;
    // The 1200 x 800 window at distance 20: x = -3 and 3 fall at columns 435 and 765, and
    // y = 2, 0, -2 at rows 510, 400, 290 from the bottom.
    auto quadAt = [&](int frame, int x, int y) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.png", frame);
        return redAt(frames.file(name), x, y) > 200;
    };
    struct Row {
        const char* name;
        int y;
    } rows[] = {{"keyed", 510}, {"cut at the end", 400}, {"moved by the script", 290}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Recorded frame n is drawn at time (n - 1) x 40: frame 11 at time 400.
        for (int frame : {10, 11, 14}) {
            EXPECT_EQ(quadAt(frame, 435, row.y), frame <= 10) << "on the left, frame " << frame;
            EXPECT_EQ(quadAt(frame, 765, row.y), frame > 10) << "on the right, frame " << frame;
        }
    }
}

}  // namespace
