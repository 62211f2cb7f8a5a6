#include "platform/audio_output.h"

#include <SDL.h>

namespace platform {

struct AudioOutput {
    SDL_AudioDeviceID device = 0;
    AudioSource source = nullptr;
    void* user = nullptr;
};

namespace {
void pull(void* userdata, Uint8* stream, int length) {
    auto* output = static_cast<AudioOutput*>(userdata);
    output->source(output->user, reinterpret_cast<float*>(stream),
                   length / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

AudioOutput* openAudioOutput(int sampleRate, AudioSource source, void* user, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound system (") + SDL_GetError() + ")";
        return nullptr;
    }
    auto* output = new AudioOutput{0, source, user};
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;  // about 21 ms at 48 kHz
    wanted.callback = &pull;
    wanted.userdata = output;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device really takes.
    output->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->device == 0) {
        error = std::string("no audio device (") + SDL_GetError() + ")";
        delete output;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(output->device, 0);
    return output;
}

void closeAudioOutput(AudioOutput* output) {
    if (!output) return;
    SDL_CloseAudioDevice(output->device);
    delete output;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
