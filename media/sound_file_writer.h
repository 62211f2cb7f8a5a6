// Sound files made through FFmpeg's encoders and muxers, chosen by the file's extension: .flac
// (FLAC), .ogg (Vorbis), .opus (Opus), .mp3 (MP3), .wav (16-bit PCM). The tools use it for the
// demo's music, the tests for sound files of every kind `load` reads, and a PNG recording for
// its soundtrack.wav, written as the frames come.
//
// A file is written under "<path>.part" and renamed to its name when it is closed, so a run
// that dies half way leaves no file that looks whole. A file whose writing fails (a full disk)
// is closed with what was written and still renamed, so the sound up to the failure is kept;
// a WAV file then gets the sizes of the samples that reached the disk. A WAV file past 4 GiB
// becomes RF64, which has 64-bit sizes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Whether this FFmpeg has the encoder (and muxer) for the extension of `path`.
bool canWriteSoundFile(const std::string& path);

class SoundFileWriter {
  public:
    SoundFileWriter();
    ~SoundFileWriter();  // an open file is closed as close() does
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Creates "<path>.part" for sound at `outputRate` frames a second and `outputChannels`
    // channels (1 mixes down); a .wav with `floatSamples` keeps 32-bit float samples, as mixed.
    // False with a sentence in `error`.
    bool open(const std::string& path, std::string& error, int outputRate = 48000,
              int outputChannels = 2, bool floatSamples = false);
    // Encodes `frames` interleaved stereo float frames at 48 kHz (beyond -1..1 clipped in
    // integer formats). False with a sentence in `error`; the file then takes no more.
    bool write(const float* stereo, int64_t frames, std::string& error);
    // Finishes the file and gives it its name; false with a sentence in `error` when any write
    // failed (the file then holds what was written). Nothing happens when it is not open.
    bool close(std::string& error);

    bool isOpen() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole of `frames` interleaved stereo float frames at 48 kHz as the file `path`, at
// `outputRate` and `outputChannels`. False with a sentence in `error`.
bool writeSoundFile(const std::string& path, const float* stereo, int64_t frames,
                    std::string& error, int outputRate = 48000, int outputChannels = 2);
