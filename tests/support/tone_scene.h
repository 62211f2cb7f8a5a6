// The scene of the recording tests: a second of a 440 Hz tone as tone.wav, played in a loop
// over a background of one colour.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/sound_file_writer.h"
#include "support/temp_folder.h"

// Writes a second of the tone at 0.4 as tone.wav into `data`.
inline void writeToneFile(const TempFolder& data) {
    std::vector<float> tone(48000 * 2);
    for (int i = 0; i < 48000; ++i) {
        tone[2 * i] = tone[2 * i + 1] = 0.4f * std::sin(float(i) * 2 * 3.14159265f * 440 / 48000);
    }
    std::string error;
    ASSERT_TRUE(writeSoundFile(data.file("tone.wav"), tone.data(), 48000, error)) << error;
}

// Writes tone.wav and script.txt into `data`; `colour` is the background ("1, 0, 0": red).
inline void writeToneScene(const TempFolder& data, const std::string& colour = "1, 0, 0") {
    writeToneFile(data);
    data.write("script.txt",
               "m = load (\"tone\");\nscene musicloop (1);\nscene music (m);\n"
               "scene color (" +
                   colour + ");\nsleep (100000);\n");
}
