/*
 * Streams float samples to disk as a WAV file. open() writes a header with a data size of zero,
 * write() converts and appends blocks and counts their frames, and close() computes both sizes
 * from that count, patches them in and renames the file. A failed write sets failed_, after which
 * close() can only discard the file.
 */
#include "media/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
// 12 bytes of RIFF and WAVE, 24 of the format chunk and 8 heading the data. close() patches fixed
// offsets, so header() must keep this layout.
constexpr int kHeaderBytes = 44;
// RIFF sizes are 32-bit: a data chunk stops growing below 4 GiB.
constexpr int64_t kLongestData = 0xFFFFFFFFLL - kHeaderBytes;

// Least significant byte first on any host: 44100 (0xAC44) in 2 bytes gives 44 AC.
void putLittle(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putTag(std::vector<uint8_t>& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}

std::vector<uint8_t> header(int sampleRate, int channels, WavWriter::Format format,
                            uint32_t dataBytes) {
    const bool isFloat = format == WavWriter::Format::Float32;
    const uint32_t sampleBytes = isFloat ? 4 : 2;
    std::vector<uint8_t> bytes;
    putTag(bytes, "RIFF");
    // The RIFF size leaves out its own tag and size field, so an empty file has 36 here.
    putLittle(bytes, dataBytes + kHeaderBytes - 8, 4);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    putLittle(bytes, 16, 4);
    putLittle(bytes, isFloat ? kWaveFormatFloat : kWaveFormatPcm, 2);
    putLittle(bytes, static_cast<uint32_t>(channels), 2);
    putLittle(bytes, static_cast<uint32_t>(sampleRate), 4);
    putLittle(bytes, static_cast<uint32_t>(sampleRate) * channels * sampleBytes, 4);
    putLittle(bytes, channels * sampleBytes, 2);
    putLittle(bytes, sampleBytes * 8, 2);
    putTag(bytes, "data");
    putLittle(bytes, dataBytes, 4);
    return bytes;
}

}  // namespace

WavWriter::~WavWriter() {
    abandon();
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, Format format,
                     std::string& error) {
    // Must run before path_ changes, because abandon() builds the name of the file to remove from
    // it.
    abandon();
    if (sampleRate <= 0 || channels <= 0 || channels > 8) {
        error = "a WAV file needs a rate and one to eight channels";
        return false;
    }
    file_ = std::fopen((path + ".part").c_str(), "wb");
    if (!file_) {
        error = "cannot create " + path + ".part";
        return false;
    }
    path_ = path;
    channels_ = channels;
    format_ = format;
    frames_ = 0;
    failed_ = false;
    std::vector<uint8_t> bytes = header(sampleRate, channels, format, 0);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        error = "cannot write " + path + ".part";
        abandon();
        return false;
    }
    return true;
}

bool WavWriter::write(const float* samples, int frames, std::string& error) {
    if (!file_ || failed_) {
        error = "the WAV file is not open";
        return false;
    }
    if (frames <= 0) return true;
    const size_t count = static_cast<size_t>(frames) * channels_;
    const int64_t sampleBytes = format_ == Format::Float32 ? 4 : 2;
    // Tested before anything is written, in 64 bits because frames_ is 64-bit. 16-bit stereo takes
    // 4 bytes a frame, so 1073741812 frames fit.
    if ((frames_ + frames) * channels_ * sampleBytes > kLongestData) {
        error = "the WAV file has reached its 4 GiB limit";
        failed_ = true;
        return false;
    }
    size_t written = 0;
    if (format_ == Format::Float32) {
        // The file is little-endian, as is every machine the engine runs on.
        written = std::fwrite(samples, sizeof(float), count, file_);
    } else {
        std::vector<int16_t> pcm(count);
        for (size_t i = 0; i < count; ++i) {
            // NaN is caught first, as clamp would let it through to lround. Scaling by 32767 keeps
            // both ends symmetric: -1 gives -32767, and 0.5 gives 16384.
            float value = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
            pcm[i] = static_cast<int16_t>(std::lround(value * 32767.0f));
        }
        written = std::fwrite(pcm.data(), sizeof(int16_t), count, file_);
    }
    if (written != count) {
        error = "cannot write " + path_ + ".part";
        failed_ = true;
        return false;
    }
    frames_ += frames;
    return true;
}

bool WavWriter::close(std::string& error) {
    if (!file_) return true;
    const int64_t sampleBytes = format_ == Format::Float32 ? 4 : 2;
    // The cast loses nothing, since write() refuses blocks that would pass kLongestData.
    const uint32_t dataBytes = static_cast<uint32_t>(frames_ * channels_ * sampleBytes);
    bool ok = !failed_;
    if (ok) {
        std::vector<uint8_t> riff, data;
        putLittle(riff, dataBytes + kHeaderBytes - 8, 4);
        putLittle(data, dataBytes, 4);
        // Offset 4 holds the RIFF size and offset 40 the data size.
        ok = std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(riff.data(), 1, 4, file_) == 4 &&
             std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(data.data(), 1, 4, file_) == 4;
    }
    // fclose stands first so that it runs even after a failure. It also flushes buffered samples,
    // so a full disk may show only here.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    const std::string temporary = path_ + ".part";
    if (ok) ok = std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        error = "cannot finish " + path_;
    }
    return ok;
}

// Clearing file_ makes repeated calls harmless, so the destructor does nothing after close().
void WavWriter::abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove((path_ + ".part").c_str());
}
