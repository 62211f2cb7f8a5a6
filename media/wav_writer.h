// A WAV file written as it grows: RIFF with a "fmt " and a "data" chunk, 16-bit integer or
// 32-bit float PCM, interleaved. The sizes in the header are known only at the end, so close()
// goes back and writes them. The file is written under "<path>.part" and renamed to its name
// only once it is complete, so a run that dies half way leaves no file that looks whole.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
  public:
    enum class Format { Pcm16, Float32 };

    WavWriter() = default;
    ~WavWriter();  // an open file is abandoned: its .part is removed
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates "<path>.part" with a provisional header; false with a sentence in `error`.
    bool open(const std::string& path, int sampleRate, int channels, Format format,
              std::string& error);
    // Appends `frames` interleaved frames; samples beyond -1..1 are clipped in 16-bit files.
    // False with a sentence in `error`; the file then takes no more samples.
    bool write(const float* samples, int frames, std::string& error);
    // Writes the final sizes and renames the file to its name; false when that fails (the
    // .part is then removed). Nothing happens for a writer that is not open.
    bool close(std::string& error);

    bool isOpen() const { return file_ != nullptr; }
    int64_t framesWritten() const { return frames_; }

  private:
    void abandon();

    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    Format format_ = Format::Pcm16;
    int64_t frames_ = 0;
    bool failed_ = false;
};
