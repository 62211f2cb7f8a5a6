// Sound files read through FFmpeg's libraries: any container and codec they know (the engine
// looks for .ogg, .opus, .flac, .wav and .mp3), the first audio stream, converted by
// libswresample to 48 kHz stereo float.
#pragma once
#include <string>

#include "media/sound.h"

// The longest sound kept; a longer file keeps its first ten minutes (230 MB of samples).
constexpr int kLongestSoundSeconds = 600;

// Decodes the whole file into `sound`. False with a sentence in `error` when the file cannot be
// opened, holds no audio stream, yields no sample or needs more memory than there is; `sound`
// is then empty. A sound kept although damaged (it ends before the length its file states, or
// the file is cut short) comes back with a sentence in `warning`, which is empty otherwise.
bool decodeSoundFile(const std::string& path, Sound& sound, std::string& error,
                     std::string& warning);
bool decodeSoundFile(const std::string& path, Sound& sound, std::string& error);
