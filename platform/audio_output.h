// The audio device, through SDL2: the default output at a given rate, float stereo, pulled by
// a callback on SDL's audio thread. SDL's audio subsystem is started by the first open, not at
// start-up, so a run that plays nothing never touches the sound system.
#pragma once
#include <string>

namespace platform {

struct AudioOutput;

// Fills `frames` interleaved stereo float frames; called on the audio thread.
using AudioSource = void (*)(void* user, float* stereo, int frames);

// Opens the default device and starts pulling from `source`; null with a sentence in `error`
// when there is no device (or no sound system).
AudioOutput* openAudioOutput(int sampleRate, AudioSource source, void* user, std::string& error);
// Stops the callback (it has returned when this returns) and closes the device.
void closeAudioOutput(AudioOutput* output);

}  // namespace platform
