// A whole engine started on a hidden window for one test (run under Xvfb), with its data
// folder in a fresh temporary folder, and the fixture writers the loader tests share.
#pragma once
#include <FreeImage.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "support/image_files.h"
#include "support/temp_folder.h"

inline void writeUniformImage(const TempFolder& folder, const std::string& file,
                              std::vector<uint8_t> colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 64 * 64; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    writeImage(folder, file, 64, 64, static_cast<int>(colour.size()), pixels);
}

class StartedEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        StartOptions options;
        options.dataFolder = data.path();
        options.hidden = true;
        ASSERT_TRUE(startUp(options))
            << "no GL window (run under xvfb-run -a): " << SDL_GetError();
        engine = theEngine();
    }
    void TearDown() override { shutDown(); }

    // Runs one request as the render thread would; `result` gets its answer. Returns the
    // dispatcher's answer: 0 handled, 1 not recognised.
    int run(uint8_t kind, const char* name, std::vector<float> numbers, int32_t& result) {
        float a[5] = {0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < numbers.size() && i < 5; ++i) a[i] = numbers[i];
        return commands::executeCommand(*engine, kind, name, a, result);
    }
    int32_t run(uint8_t kind, const char* name, std::vector<float> numbers = {}) {
        int32_t result = 0;
        EXPECT_EQ(run(kind, name, numbers, result), 0) << name << " not recognised";
        return result;
    }

    TempFolder data{"gl_started"};
    Engine* engine = nullptr;
};
