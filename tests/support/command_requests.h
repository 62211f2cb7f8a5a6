// A fixture for command tests without a window: a fresh engine at frame time 1000, and
// `request`, which runs one command of a kind through the dispatch with up to five arguments
// and answers its result (777 when the command leaves it alone).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "commands/command_dispatch.h"
#include "engine/engine.h"

// The kinds of the statements every command test uses.
constexpr uint8_t kDeleteKind = 51, kNewKind = 52, kStatusKind = 53;

// One command of a kind through the dispatch with up to five arguments: its result, 777 when
// the command leaves it alone; a name the dispatch does not know fails the test.
inline int32_t requestCommand(Engine& engine, uint8_t kind, const char* name, float a0 = 0,
                              float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    const float arguments[5] = {a0, a1, a2, a3, a4};
    int32_t result = 777;
    EXPECT_EQ(commands::executeCommand(engine, kind, name, arguments, result), 0) << name;
    return result;
}

class CommandRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->frameTime = 1000;
    }

    int32_t request(uint8_t kind, const char* name, float a0 = 0, float a1 = 0, float a2 = 0,
                    float a3 = 0, float a4 = 0) {
        return requestCommand(*engine, kind, name, a0, a1, a2, a3, a4);
    }

    std::unique_ptr<Engine> engine;
};
