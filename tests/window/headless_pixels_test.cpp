// Headless rendering against a real window: the same scene recorded both ways gives the same
// frames. Needs a display, so it runs in the window area (under Xvfb on a server).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"
#include "textures/frame_recorder.h"

namespace {
const std::string kBinary = VELORIN_BINARY;
const std::string kDemo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";

// The demo lays out textures with lightmaps and environment maps, lights, stencil shadows,
// particles, flares, a sky box, a live cube map, the fade and bloom: every kind of pass the
// engine draws. Each recorded frame must match the window's to the byte.
TEST(Headless, RecordsTheSameFramesAsTheWindow) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display to compare with";
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {
        {"single-sampled", "--samples 0"},
        {"multisampled", "--samples 4"},
    };
    const int frames = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder window("headless_window"), headless("headless_offscreen");
        const std::string common = " --data " + kDemo + " --batch --fixed-step 40 --frames " +
                                   std::to_string(frames) + " " + c.options + " --record ";
        std::string output;
        ASSERT_EQ(runCommand("timeout 120 " + kBinary + common + window.path(), output), 0)
            << output;
        // An unreachable display proves the headless run never touches one.
        ASSERT_EQ(runCommand("DISPLAY=:987 timeout 120 " + kBinary + common + headless.path() +
                                 " --headless",
                             output),
                  0)
            << output;
        for (int frame = 1; frame <= frames; ++frame) {
            std::string name = FrameRecorder::frameFileName("", frame);
            std::string drawn = fileContents(window.file(name));
            ASSERT_FALSE(drawn.empty()) << name;
            EXPECT_TRUE(drawn == fileContents(headless.file(name)))
                << name << " differs between the window and the headless run";
        }
    }
}
}  // namespace
