// A decoded sound: interleaved stereo float samples at the engine's one mixing rate, so that
// playing it is a copy with a gain and never a conversion.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kSoundRate = 48000;  // frames a second
constexpr int kSoundChannels = 2;  // left, right

struct Sound {
    std::vector<float> samples;  // left, right, left, right, ...

    int64_t frames() const { return static_cast<int64_t>(samples.size()) / kSoundChannels; }
    // The length truncated to whole milliseconds.
    int32_t lengthMilliseconds() const {
        return static_cast<int32_t>(frames() * 1000 / kSoundRate);
    }
};
