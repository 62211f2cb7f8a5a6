// One bare GL window of `Width` x `Height` shared by every test of a suite (run under Xvfb),
// for tests that need a context but not a whole engine.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/window.h"

template <int Width, int Height>
class SharedGlWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!platform::initVideo()) return;
        int samples = 0;
        window = platform::createGLWindow({0, 0, Width, Height, false, 0, "test"}, samples);
    }
    static void TearDownTestSuite() {
        platform::destroyGLWindow(window);
        window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no GL window: run under xvfb-run -a";
        ASSERT_TRUE(platform::makeCurrent(window));
    }
    // An Engine drawing into the shared window, with its data folder at `dataFolder`; no
    // start-up, so tests set exactly the settings they need.
    static std::unique_ptr<Engine> engineOnWindow(const std::string& dataFolder) {
        auto engine = std::make_unique<Engine>();
        engine->window = window;
        engine->glContext = true;
        engine->dataFolder = dataFolder;
        return engine;
    }
    static inline platform::PlatformWindow* window = nullptr;
};
