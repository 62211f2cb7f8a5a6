#include "platform/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "platform/report.h"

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
// ALSA prints its own errors on stderr ("ALSA lib pcm.c: Unknown PCM default") while SDL looks
// for a device on a machine without one; a scene that finds no device plays silently, so they
// go to the --verbose log instead. SDL loads the same library, so the handler set here holds.
void quietAlsaErrors(const char* file, int line, const char* function, int, const char* format,
                     ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    verboseLog("sound", std::string("ALSA ") + file + ":" + std::to_string(line) + " " +
                            function + ": " + text);
}

void routeAlsaErrors() {
    static bool routed = false;
    if (routed) return;
    routed = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&quietAlsaErrors);
}
}  // namespace

AudioOutput* openAudioOutput(int sampleRate, AudioSource source, void* user, std::string& error) {
    routeAlsaErrors();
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
