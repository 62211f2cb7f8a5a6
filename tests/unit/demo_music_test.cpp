// The demo's music as committed in demo/Data: the eight seconds the script loops, loud enough
// to hear, never clipped, and with no click where the end joins the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media/sound_decoder.h"

namespace {

TEST(DemoMusic, LoopsEightSecondsWithoutClippingOrASeam) {
    Sound theme;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(VELORIN_SOURCE_DIR "/demo/Data/theme.ogg", theme, error)) << error;
    EXPECT_NEAR(theme.lengthMilliseconds(), 8000, 30);
    float peak = 0;
    double energy = 0;
    for (float sample : theme.samples) {
        peak = std::max(peak, std::fabs(sample));
        energy += sample * sample;
    }
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(std::sqrt(energy / theme.samples.size()), 0.05);
    // The step across the seam is no bigger than the largest step inside the music.
    float largestStep = 0;
    for (size_t i = 2; i < theme.samples.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(theme.samples[i] - theme.samples[i - 2]));
    const size_t last = theme.samples.size() - 2;
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_LE(std::fabs(theme.samples[channel] - theme.samples[last + channel]), largestStep)
            << "channel " << channel;
    }
}

}  // namespace
