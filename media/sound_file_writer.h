// Sound files made through FFmpeg's encoders, chosen by the file's extension: .flac (FLAC),
// .ogg (Vorbis), .opus (Opus), .mp3 (MP3), .wav (16-bit PCM). The tools use it for the demo's
// music, the tests for sound files of every kind `load` reads.
#pragma once
#include <cstdint>
#include <string>

// Whether this FFmpeg has the encoder (and muxer) for the extension of `path`.
bool canWriteSoundFile(const std::string& path);

// Encodes `frames` interleaved stereo float frames at 48 kHz into `path`, at `outputRate`
// frames a second (converted on the way) and `outputChannels` channels (1 mixes down). False
// with a sentence in `error`.
bool writeSoundFile(const std::string& path, const float* stereo, int64_t frames,
                    std::string& error, int outputRate = 48000, int outputChannels = 2);
