// One encoder per extension, the container guessed by FFmpeg from the name; the samples go
// through the shared SoundEncoder.
#include "media/sound_file_writer.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/ffmpeg_support.h"
#include "platform/file_replace.h"

namespace {

struct EncoderChoice {
    const char* extension;
    const char* encoder;
};

// Encoders are picked by name because FFmpeg can hold several for one codec, Vorbis and Opus among
// them, and a lookup by codec could return another.
constexpr EncoderChoice kEncoders[] = {
    {"flac", "flac"},      {"ogg", "libvorbis"}, {"opus", "libopus"},
    {"mp3", "libmp3lame"}, {"wav", "pcm_s16le"},
};

// The extension comes back in lower case, so "Take.WAV" finds "wav". Null means either an
// extension outside the table or an encoder this FFmpeg build does not have.
const AVCodec* encoderFor(const std::string& path) {
    std::string extension = lowerExtension(path);
    for (const EncoderChoice& choice : kEncoders) {
        if (extension == choice.extension) return avcodec_find_encoder_by_name(choice.encoder);
    }
    return nullptr;
}

// The muxer (with rf64=auto) reserves a 28-byte "JUNK" chunk after "RIFF....WAVE" for the
// 64-bit sizes of RF64.
constexpr int64_t kWavReservedChunk = 12;

// A WAV file whose writing failed: its header still holds the muxer's provisional sizes.
// Cut it to whole sample frames and write the sizes of what is on the disk (RF64 past 4 GiB,
// in the room the muxer reserved for it). Never makes the file longer.
bool finishCutWav(const std::string& path, int64_t dataStart, int blockAlign) {
    // FFmpeg's file protocol empties a file it opens for writing unless "truncate" is 0, and the
    // samples already written must survive this opening.
    AVIOContext* io = nullptr;
    AVDictionary* keep = nullptr;
    av_dict_set(&keep, "truncate", "0", 0);
    int opened = avio_open2(&io, path.c_str(), AVIO_FLAG_READ_WRITE, nullptr, &keep);
    av_dict_free(&keep);
    if (opened < 0) return false;
    int64_t size = avio_size(io);
    bool ok = size >= dataStart;
    // Integer division drops a partial last frame. With dataStart 80, blockAlign 4 and a size of
    // 1083, 1003 bytes follow the header, data becomes 1000 and riff 80 + 1000 - 8 = 1072, since a
    // RIFF size leaves out its own first 8 bytes.
    int64_t data = ok ? (size - dataStart) / blockAlign * blockAlign : 0;
    int64_t riff = dataStart + data - 8;
    if (ok && riff > 0xFFFFFFFFLL) {
        avio_seek(io, 0, SEEK_SET);
        avio_write(io, reinterpret_cast<const unsigned char*>("RF64"), 4);
        avio_wl32(io, 0xFFFFFFFF);
        // The ds64 chunk overwrites the reserved one in place, so no sample moves. Its 28 bytes
        // are three 64-bit values (RIFF size, data size, frame count) and a 32-bit count of table
        // entries, here none. The 32-bit size fields hold all ones to send readers here.
        avio_seek(io, kWavReservedChunk, SEEK_SET);
        avio_write(io, reinterpret_cast<const unsigned char*>("ds64"), 4);
        avio_wl32(io, 28);
        avio_wl64(io, riff);
        avio_wl64(io, data);
        avio_wl64(io, data / blockAlign);
        avio_wl32(io, 0);
        avio_seek(io, dataStart - 4, SEEK_SET);
        avio_wl32(io, 0xFFFFFFFF);
    }
    if (ok && riff <= 0xFFFFFFFFLL) {
        avio_seek(io, 4, SEEK_SET);
        avio_wl32(io, static_cast<unsigned>(riff));
        // The data chunk's size is the last field before the samples, hence the 4 bytes before
        // dataStart.
        avio_seek(io, dataStart - 4, SEEK_SET);
        avio_wl32(io, static_cast<unsigned>(data));
    }
    avio_flush(io);
    ok = ok && io->error >= 0;
    avio_closep(&io);
    // The cut comes after the handle is closed, and stands first in the expression so that it is
    // tried even when patching the header failed.
    return platform::truncateFile(path, dataStart + data) && ok;
}

}  // namespace

bool canWriteSoundFile(const std::string& path) {
    return encoderFor(path) && av_guess_format(nullptr, path.c_str(), nullptr);
}

struct SoundFileWriter::State {
    std::string path, temporary;
    AVFormatContext* format = nullptr;
    SoundEncoder sound;
    bool wav = false;
    int64_t dataStart = 0;  // where a WAV file's samples begin
    // It stays 0 or negative; once set, write() refuses further samples and close() keeps it as
    // the error to report.
    int failure = 0;        // the FFmpeg error code of the first failed step

    ~State() {
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

SoundFileWriter::SoundFileWriter() = default;

// A writer dropped while open still finishes its file, but the error is lost; callers who need it
// call close() first.
SoundFileWriter::~SoundFileWriter() {
    std::string ignored;
    close(ignored);
}

bool SoundFileWriter::isOpen() const {
    return state_ != nullptr;
}

// Everything is built in a local State that moves into state_ only once the header is written, so
// a failed open leaves the writer closed. A file still open is finished first, and its error is
// dropped.
bool SoundFileWriter::open(const std::string& path, std::string& error, int outputRate,
                           int outputChannels, bool floatSamples) {
    std::string ignored;
    close(ignored);
    useFfmpegLogLevel();
    // floatSamples counts only for WAV; other extensions take their encoder from the table.
    const AVCodec* encoder = floatSamples && lowerExtension(path) == "wav"
                                 ? avcodec_find_encoder_by_name("pcm_f32le")
                                 : encoderFor(path);
    if (!encoder) {
        error = "no encoder for " + path;
        return false;
    }
    if (outputRate <= 0) {
        error = "no sample rate for " + path;
        return false;
    }
    auto state = std::make_unique<State>();
    State& s = *state;
    s.path = path;
    // Samples go to a neighbouring file that close() renames, so until then whatever stood at
    // `path` is untouched. The container is guessed from `path`, as ".part" names none.
    s.temporary = path + ".part";
    if (avformat_alloc_output_context2(&s.format, nullptr, nullptr, path.c_str()) < 0) {
        error = "no container for " + path;
        return false;
    }
    s.format->flags |= AVFMT_FLAG_BITEXACT;
    s.wav = lowerExtension(path) == "wav";
    if (!s.sound.open(s.format, encoder, outputRate, outputChannels, 96000, true, error)) {
        return false;
    }
    int result = avio_open(&s.format->pb, s.temporary.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = "cannot create " + s.temporary + ": " + ffmpegError(result);
        return false;
    }
    AVDictionary* options = nullptr;
    if (s.wav) av_dict_set(&options, "rf64", "auto", 0);
    result = avformat_write_header(s.format, &options);
    // What the muxer leaves in the dictionary is what it did not know.
    if (result >= 0 && av_dict_count(options) > 0) result = AVERROR_OPTION_NOT_FOUND;
    av_dict_free(&options);
    if (result < 0) {
        error = "cannot write the header of " + path + ": " + ffmpegError(result);
        // Closing also nulls pb, so ~State does not close it a second time.
        avio_closep(&s.format->pb);
        std::remove(s.temporary.c_str());
        return false;
    }
    s.dataStart = avio_tell(s.format->pb);
    state_ = std::move(state);
    return true;
}

bool SoundFileWriter::write(const float* stereo, int64_t frames, std::string& error) {
    if (!state_ || state_->failure < 0) {
        error = state_ ? "cannot write " + state_->path + ": " + ffmpegError(state_->failure)
                       : "the sound file is not open";
        return false;
    }
    State& s = *state_;
    int result = s.sound.write(stereo, frames);
    // Writes are buffered: a full disk shows in the buffer's error.
    if (result >= 0 && s.format->pb->error < 0) result = s.format->pb->error;
    if (result < 0) {
        s.failure = result;
        error = "cannot write " + s.path + ": " + ffmpegError(result);
        return false;
    }
    return true;
}

// Moving the state out first leaves the writer closed however this ends, and a second call returns
// true. The trailer is written even after a failure, while only the first error is kept. The WAV
// repair needs the file closed and the codec still alive, so it sits between avio_closep and the
// rename.
bool SoundFileWriter::close(std::string& error) {
    if (!state_) return true;
    std::unique_ptr<State> state = std::move(state_);
    State& s = *state;
    if (s.failure == 0) s.failure = std::min(s.sound.finish(), 0);
    int trailer = av_write_trailer(s.format);
    if (s.failure == 0 && trailer < 0) s.failure = trailer;
    avio_flush(s.format->pb);
    if (s.failure == 0 && s.format->pb->error < 0) s.failure = s.format->pb->error;
    avio_closep(&s.format->pb);
    if (s.failure < 0 && s.wav) {
        finishCutWav(s.temporary, s.dataStart, s.sound.codec()->ch_layout.nb_channels * 2);
    }
    // The rename is also done after a failure, so that the sound written so far ends up under the
    // requested name.
    bool renamed = std::rename(s.temporary.c_str(), s.path.c_str()) == 0;
    if (s.failure < 0) {
        error = "cannot write " + s.path + ": " + ffmpegError(s.failure) +
                (renamed ? " (it holds the sound written before)" : "");
        return false;
    }
    if (!renamed) {
        std::remove(s.temporary.c_str());
        error = "cannot finish " + s.path;
        return false;
    }
    return true;
}

// When write() fails, close() is skipped here and the writer's destructor finishes the file; it
// discards its own message, so `error` keeps the one from write().
bool writeSoundFile(const std::string& path, const float* stereo, int64_t frames,
                    std::string& error, int outputRate, int outputChannels) {
    SoundFileWriter writer;
    return writer.open(path, error, outputRate, outputChannels) &&
           writer.write(stereo, frames, error) && writer.close(error);
}
