/*
 * Joins recorded video chunks into one file by copying their encoded packets, and gives each
 * picture its span of an optional WAV soundtrack. joinVideo() first opens all chunks and compares
 * them with the first, then writes a temporary file and renames it at the end. The Join object
 * carries the state across chunks: its frame count decides which samples belong to the next
 * packet, so the chunks must be copied in order and the length of the sound checked after the last
 * one. Failures travel up as false with a sentence in `error`, and once the temporary file exists
 * they end in its removal.
 */
#include "media/video_join.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "media/ffmpeg_support.h"
#include "media/sound.h"
#include "media/video_writer.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/report.h"

namespace {

// 30/1 reads "30", and 30000/1001 stays a fraction.
std::string rateText(AVRational rate) {
    return rate.den == 1 ? std::to_string(rate.num)
                         : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// The sample where frame `frame` starts, as the recording clock counts it:
// round(frame * rate * D / N), halves up.
int64_t soundFrameAt(int64_t frame, AVRational rate) {
    // Whole numbers throughout, so no floating-point error builds up over a long video. At
    // 30000/1001, frame 1 starts at 1601.6, rounded to 1602, and frame 2 at 3203.2, rounded to
    // 3203.
    const uint64_t scaled = uint64_t(frame) * kSoundRate * uint64_t(rate.den);
    return static_cast<int64_t>((2 * scaled + uint64_t(rate.num)) / (2 * uint64_t(rate.num)));
}

// An EBML variable-length number (1 to 8 bytes); false at the end of the file. `unknown`: all
// its value bits are set, Matroska's "size not known".
bool readEbmlNumber(AVIOContext* io, uint64_t& value, bool& unknown) {
    // The position of the first set bit gives the length. 0x40 has it in the second place, so the
    // number takes 2 bytes, and the bytes 0x40 0x20 read as 32 once the marker bit is masked off.
    const int first = avio_r8(io);
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) ++length;
    // A zero byte has no marker at all and ends the search at length 9. avio_r8 also returns 0 at
    // the end of the file, so the bytes alone could not tell the two apart from data.
    if (length > 8 || avio_feof(io)) return false;
    const uint64_t mask = (0x80u >> (length - 1)) - 1;
    value = uint64_t(first) & mask;
    // A single byte 0xFF has the value 0x7F, equal to its mask, and so counts as unknown; a longer
    // number also needs 0xFF in each byte that follows.
    bool allSet = value == mask;
    for (int i = 1; i < length; ++i) {
        const int next = avio_r8(io);
        allSet = allSet && next == 0xFF;
        value = (value << 8) | uint64_t(next);
    }
    unknown = allSet;
    return !avio_feof(io);
}

// Why the recorded file `path` is not whole, or empty when it is. A cut file can still be read
// to its cut, so only the container's own end says it: Matroska's segment, whose size the
// muxer writes when it finishes the file, and the random-access index (mfra) that ends MP4
// and MOV fragments, found from the box (mfro) in the file's last 16 bytes.
std::string whyNotWhole(const std::string& path, bool matroska) {
    // A handle of its own, so the seeks below leave the position of the chunk's demuxer alone.
    AVIOContext* io = nullptr;
    int result = avio_open(&io, path.c_str(), AVIO_FLAG_READ);
    if (result < 0) return "it cannot be read: " + ffmpegError(result);
    const int64_t size = avio_size(io);
    std::string why;
    if (matroska) {
        uint64_t headerSize = 0, segmentSize = 0;
        bool unknown = false;
        // The tests run in the order of the bytes: header id, header size, the header skipped,
        // segment id, segment size. When they pass, the read position stands at the first byte of
        // the segment's content, and the size test below counts from there.
        if (avio_rb32(io) != 0x1A45DFA3 || !readEbmlNumber(io, headerSize, unknown) ||
            avio_skip(io, int64_t(headerSize)) < 0 || avio_rb32(io) != 0x18538067 ||
            !readEbmlNumber(io, segmentSize, unknown)) {
            why = "it does not begin as a Matroska file";
        } else if (unknown) {
            why = "its recording was never finished";
        } else if (avio_tell(io) + int64_t(segmentSize) > size) {
            // With content that starts at byte 52 and a stated size of 1000, the file needs 1052
            // bytes. A longer file passes.
            why = "it is cut short: it holds " + std::to_string(size) + " of its " +
                  std::to_string(avio_tell(io) + int64_t(segmentSize)) + " bytes";
        }
    } else {
        // The closing box states its own size, 16, then its type. Sizes are big-endian, but MKTAG
        // puts the first letter in the lowest byte, so the types are read little-endian.
        bool found = size >= 16 && avio_seek(io, size - 16, SEEK_SET) >= 0 && avio_rb32(io) == 16 &&
                     avio_rl32(io) == MKTAG('m', 'f', 'r', 'o');
        // Passes the box's version and flags; the size of the whole index follows.
        avio_skip(io, 4);
        const int64_t indexSize = found ? avio_rb32(io) : 0;
        // In a file of 10000 bytes whose last box says 300, the index must begin at byte 9700 and
        // state 300 as its own size. The range test comes before the seek, so a nonsense size
        // never leads outside the file.
        found = found && indexSize >= 16 && indexSize <= size &&
                avio_seek(io, size - indexSize, SEEK_SET) >= 0 && avio_rb32(io) == indexSize &&
                avio_rl32(io) == MKTAG('m', 'f', 'r', 'a');
        if (!found) why = "it is cut short: it does not end with the index of its fragments";
    }
    avio_closep(&io);
    return why;
}

// One chunk: its file and its picture stream.
struct Chunk {
    std::string path;
    AVFormatContext* format = nullptr;
    // Belongs to `format` and is valid only while that is open.
    AVStream* stream = nullptr;
    AVRational rate{0, 1};

    // Also runs after a failed open(): avformat_open_input leaves the pointer null then, and
    // closing null does nothing.
    ~Chunk() { avformat_close_input(&format); }

    // Opens the file and finds the one picture stream and its rate. False with a sentence.
    bool open(std::string& error) {
        int result = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (result < 0) {
            error = "cannot open the chunk " + path + ": " +
                    (result == AVERROR_INVALIDDATA ? "it is not a video file, or it is damaged"
                                                   : ffmpegError(result));
            return false;
        }
        // FFmpeg names these demuxers by a list, such as "mov,mp4,m4a,3gp,3g2,mj2", so the name is
        // searched, not compared.
        const std::string kind = format->iformat->name;
        const bool matroska = kind.find("matroska") != std::string::npos;
        if (!matroska && kind.find("mp4") == std::string::npos) {
            error = "the chunk " + path + " is not a video the engine records (it is " +
                    format->iformat->long_name + ")";
            return false;
        }
        // Comes before the streams are probed, so a cut file is reported as cut even where probing
        // would fail as well.
        const std::string why = whyNotWhole(path, matroska);
        if (!why.empty()) {
            error = "the chunk " + path + " cannot be joined: " + why;
            return false;
        }
        result = avformat_find_stream_info(format, nullptr);
        if (result < 0) {
            error = "cannot read the chunk " + path + ": " + ffmpegError(result);
            return false;
        }
        int found = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (found < 0) {
            error = "the chunk " + path + " holds no video";
            return false;
        }
        stream = format->streams[found];
        // A zero average rate means that the demuxer does not know it; the stream's base rate then
        // stands in.
        rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) {
            error = "the chunk " + path + " does not say its frame rate";
            return false;
        }
        // In lowest terms 60000/2000 becomes 30/1, which rateText() prints as a plain 30.
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT32_MAX);
        return true;
    }

    // How this chunk differs from `first` in what a stream copy must keep; empty when it
    // does not.
    std::string differenceFrom(const Chunk& first) const {
        // `a` is the first chunk and `b` this one, so each sentence gives this chunk's value and
        // then the one it should have had.
        const AVCodecParameters* a = first.stream->codecpar;
        const AVCodecParameters* b = stream->codecpar;
        auto size = [](const AVCodecParameters* p) {
            return std::to_string(p->width) + "x" + std::to_string(p->height);
        };
        auto pixels = [](const AVCodecParameters* p) {
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
            // The name is null for a format FFmpeg does not know, and a std::string must not be
            // made from null.
            return std::string(name ? name : "unknown");
        };
        if (a->codec_id != b->codec_id) {
            return std::string("its codec is ") + avcodec_get_name(b->codec_id) + ", not " +
                   avcodec_get_name(a->codec_id);
        }
        if (a->width != b->width || a->height != b->height)
            return "its size is " + size(b) + ", not " + size(a);
        if (av_cmp_q(first.rate, rate) != 0)
            return "its rate is " + rateText(rate) + ", not " + rateText(first.rate);
        if (a->format != b->format)
            return "its pixel format is " + pixels(b) + ", not " + pixels(a);
        if (a->profile != b->profile) return "its codec profile differs";
        if (a->color_range != b->color_range || a->color_space != b->color_space ||
            a->color_primaries != b->color_primaries || a->color_trc != b->color_trc)
            return "its colour tags differ";
        // The output gets the stream parameters of the first chunk, so packets that rely on other
        // codec headers would not decode there. The sizes are compared first, so memcmp sees equal
        // lengths, and it is skipped at size 0, where the pointers may be null.
        if (a->extradata_size != b->extradata_size ||
            (a->extradata_size > 0 && std::memcmp(a->extradata, b->extradata, a->extradata_size)))
            return "its codec parameters (extradata) differ: it was encoded with other settings";
        return "";
    }
};

// The soundtrack, read as it goes: stereo 48 kHz, 16-bit or float, as interleaved floats.
class Soundtrack {
  public:
    // These calls all accept null, so a soundtrack that was never opened, as in a join without
    // sound, passes through here too.
    ~Soundtrack() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }

    bool open(const std::string& path, std::string& error) {
        path_ = path;
        int result = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (result < 0) {
            error = "cannot open the soundtrack " + path + ": " + ffmpegError(result);
            return false;
        }
        // A file with more or fewer streams than one leaves `p` null, and the test below refuses
        // it before reading any field.
        const AVCodecParameters* p =
            format_->nb_streams == 1 ? format_->streams[0]->codecpar : nullptr;
        const bool wav = std::strcmp(format_->iformat->name, "wav") == 0;
        if (!wav || !p || p->codec_type != AVMEDIA_TYPE_AUDIO ||
            (p->codec_id != AV_CODEC_ID_PCM_S16LE && p->codec_id != AV_CODEC_ID_PCM_F32LE) ||
            p->ch_layout.nb_channels != kSoundChannels || p->sample_rate != kSoundRate) {
            error = "the soundtrack " + path +
                    " must be a WAV file of stereo 48 kHz 16-bit or float samples";
            if (wav && p && p->codec_type == AVMEDIA_TYPE_AUDIO) {
                error += ", not " + std::string(avcodec_get_name(p->codec_id)) + " with " +
                         std::to_string(p->ch_layout.nb_channels) + " channels at " +
                         std::to_string(p->sample_rate) + " Hz";
            }
            return false;
        }
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        // The order matters: without a decoder for the codec `decoder_` is null, and the chain
        // stops before anything uses it.
        if (!decoder_ || !frame_ || !packet_ || avcodec_parameters_to_context(decoder_, p) < 0 ||
            avcodec_open2(decoder_, codec, nullptr) < 0) {
            error = "cannot decode the soundtrack " + path;
            return false;
        }
        return true;
    }

    // Up to `frames` stereo frames into `out`; fewer only where the file ends. -1 with a
    // sentence in `error` when it cannot be read.
    int64_t read(float* out, int64_t frames, std::string& error) {
        // The decoded frame and `used_` outlive the call, so requests need not match the decoder's
        // frames. With 4096 decoded and 1600 wanted each time, two calls take 1600, and the third
        // takes the last 896 and 704 of the next frame. A newly allocated frame has no samples, so
        // the first call goes straight to the decoder.
        int64_t made = 0;
        while (made < frames) {
            if (used_ < frame_->nb_samples) {
                const int64_t take = std::min<int64_t>(frames - made, frame_->nb_samples - used_);
                const std::size_t values = std::size_t(take) * kSoundChannels;
                const std::size_t from = std::size_t(used_) * kSoundChannels;
                // open() lets only 16-bit and float PCM through, so the other branch is 16-bit.
                // Both decode to packed samples, with the two channels interleaved in data[0].
                if (frame_->format == AV_SAMPLE_FMT_FLT) {
                    const float* in = reinterpret_cast<const float*>(frame_->data[0]) + from;
                    std::copy(in, in + values, out + made * kSoundChannels);
                } else {
                    // As 16-bit samples are read everywhere: a power of two, so exact.
                    const int16_t* in = reinterpret_cast<const int16_t*>(frame_->data[0]) + from;
                    for (std::size_t i = 0; i < values; ++i)
                        out[made * kSoundChannels + i] = in[i] / 32768.0f;
                }
                made += take;
                used_ += take;
                continue;
            }
            if (ended_) break;
            int result = avcodec_receive_frame(decoder_, frame_);
            used_ = 0;
            if (result == 0) continue;
            // Nothing was decoded, so the frame must count as empty; otherwise the top of the loop
            // could hand out samples that are not there.
            frame_->nb_samples = 0;
            if (result == AVERROR_EOF) {
                // Stays set, so later calls return 0 frames without asking the decoder again.
                // checkSoundLength() relies on that to stop.
                ended_ = true;
                continue;
            }
            // EAGAIN means only that the decoder wants another packet, which the lines below
            // supply.
            if (result != AVERROR(EAGAIN)) return failure(result, error);
            result = av_read_frame(format_, packet_);
            if (result == AVERROR_EOF) {
                // The null packet tells the decoder that no more input comes. It then gives out
                // what it still holds and answers AVERROR_EOF, which sets `ended_`.
                result = avcodec_send_packet(decoder_, nullptr);
            } else if (result >= 0) {
                result = avcodec_send_packet(decoder_, packet_);
                // Released before the result is tested, so a refused packet does not keep its
                // data.
                av_packet_unref(packet_);
            }
            if (result < 0) return failure(result, error);
        }
        return made;
    }

  private:
    int64_t failure(int code, std::string& error) {
        error = "cannot read the soundtrack " + path_ + ": " + ffmpegError(code);
        return -1;
    }

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int used_ = 0;  // frames of `frame_` handed out
    bool ended_ = false;
};

// The join in progress: the chunks (opened and checked before anything is written), the
// soundtrack and the writer of the temporary file.
struct Join {
    // A reference, so the caller's request must outlive the join.
    const VideoJoin& request;
    // Held by pointer because a Chunk closes its input when it is destroyed: a copy made as the
    // vector grows would close the same input twice.
    std::vector<std::unique_ptr<Chunk>> chunks;
    Soundtrack soundtrack;
    bool withSound = false;
    VideoWriter writer;
    AVRational rate{0, 1};
    std::vector<float> share;  // the sound of one frame
    int64_t frames = 0;        // frames written
    int64_t missingSound = 0;  // frames of silence put where the soundtrack had ended

    explicit Join(const VideoJoin& join) : request(join) {}

    bool openChunks(std::string& error) {
        for (const std::string& path : request.chunks) {
            auto chunk = std::make_unique<Chunk>();
            chunk->path = path;
            if (!chunk->open(error)) return false;
            if (!chunks.empty()) {
                std::string difference = chunk->differenceFrom(*chunks.front());
                if (!difference.empty()) {
                    error = "the chunk " + path + " does not match the first chunk (" +
                            chunks.front()->path + "): " + difference;
                    return false;
                }
            }
            chunks.push_back(std::move(chunk));
        }
        // Needs at least one chunk; joinVideo() refuses an empty list before it calls this.
        rate = chunks.front()->rate;
        return true;
    }

    // The sound of frame `frames` into `share`: its span of the soundtrack, made up with
    // silence past its end.
    int64_t readShare(std::string& error) {
        // The difference of two rounded starts, not a rounded length, so the shares add up without
        // drift. At 30000/1001 the first five frames take 1602, 1601, 1602, 1601 and 1602 samples,
        // 8008 in all, which is exactly five frames.
        const int64_t wanted = soundFrameAt(frames + 1, rate) - soundFrameAt(frames, rate);
        share.resize(std::size_t(wanted) * kSoundChannels);
        int64_t got = soundtrack.read(share.data(), wanted, error);
        if (got < 0) return -1;
        // `share` is reused from frame to frame, so without this the tail would repeat samples of
        // the frame before.
        std::fill(share.begin() + got * kSoundChannels, share.end(), 0.0f);
        missingSound += wanted - got;
        return wanted;
    }

    // Every packet of `chunk`'s picture stream, each one frame, in order.
    bool copyChunk(Chunk& chunk, std::string& error) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            error = "out of memory";
            return false;
        }
        const AVRational base = chunk.stream->time_base;
        const double frameSeconds = av_q2d(av_inv_q(rate));
        // Becomes the time of the chunk's first picture; later times are measured from it, so a
        // chunk whose clock does not begin at 0 passes too.
        int64_t first = AV_NOPTS_VALUE;
        long index = 0;
        bool ok = true;
        int result = 0;
        while (ok && (result = av_read_frame(chunk.format, packet)) >= 0) {
            // Asked at each packet, so an interrupted join leaves by the ordinary error path and
            // joinVideo() removes the temporary file.
            if (int signal = platform::stopSignalReceived(); signal != 0) {
                error = std::string("interrupted by ") + platform::stopSignalName(signal);
                ok = false;
                av_packet_unref(packet);
                break;
            }
            if (packet->stream_index != chunk.stream->index) {
                // The chunk's own sound is left out, but a damaged part of it is a damaged file.
                if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                    error = "the chunk " + chunk.path +
                            " is damaged: a packet of its sound is cut short";
                    ok = false;
                }
                av_packet_unref(packet);
                continue;
            }
            const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // At the seam a decoder still holds pictures of the chunk before. A first picture that
            // builds on others would be decoded from those.
            if (index == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) {
                error = "the chunk " + chunk.path +
                        " does not start with a keyframe, so it cannot be joined as it is";
                ok = false;
            } else if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                error = "the chunk " + chunk.path + " is damaged: its frame " +
                        std::to_string(index + 1) + " is cut short";
                ok = false;
            } else if (time == AV_NOPTS_VALUE ||
                       (packet->dts != AV_NOPTS_VALUE && packet->dts != packet->pts)) {
                // Equal decoding and showing times mean that each picture is shown as soon as it
                // is decoded. The sound is handed out in packet order, so a reordered picture
                // would get the sound of another.
                error = "the chunk " + chunk.path +
                        " stores its pictures out of showing order, as no recording does";
                ok = false;
            } else {
                if (first == AV_NOPTS_VALUE) first = time;
                const double at = (time - first) * av_q2d(base);
                // The expected time comes from the index, not from the frame before, so rounding
                // does not add up. At 30 frames a second in a millisecond time base, frame 1 lies
                // at 0.033 s, not 0.0333 s, far inside the half frame of 0.0167 s; a lost frame
                // shifts the next by a full 0.0333 s and is caught.
                if (std::fabs(at - index * frameSeconds) > frameSeconds / 2) {
                    error = "the chunk " + chunk.path +
                            " has a frame missing or doubled: its frame " +
                            std::to_string(index + 1) + " is at " + secondsText(at) + ", not at " +
                            secondsText(index * frameSeconds);
                    ok = false;
                }
            }
            int64_t samples = 0;
            if (ok && withSound) {
                // Moves the soundtrack on by the span of frame `frames`, which is raised only
                // after the packet is written. It must therefore run once for each picture
                // written, and not for one that failed a check.
                samples = readShare(error);
                ok = samples >= 0;
            }
            // `ok` comes first, so a packet that failed a check above is not written.
            ok = ok && writer.writePacket(packet, withSound ? share.data() : nullptr,
                                          static_cast<int>(samples), error);
            av_packet_unref(packet);
            if (ok) {
                // `index` starts anew in each chunk and serves its timing check; `frames` runs on
                // through the whole join and places the sound.
                ++index;
                ++frames;
            }
        }
        av_packet_free(&packet);
        if (!ok) return false;
        // av_read_frame ends the loop with any negative code, and only this one is the true end of
        // the file.
        if (result != AVERROR_EOF) {
            error = "cannot read the chunk " + chunk.path + " to its end: " + ffmpegError(result);
            return false;
        }
        if (index == 0) {
            error = "the chunk " + chunk.path + " holds no picture";
            return false;
        }
        // Frames are told from 1: after 100 earlier frames, a chunk of 50 brings `frames` to 150,
        // and 150 - 50 + 1 names frame 101.
        platform::verboseLog("join", chunk.path + ": " + std::to_string(index) +
                                         " frames, from frame " +
                                         std::to_string(frames - index + 1));
        return true;
    }

    // The soundtrack ends where the pictures end, to within one frame's share; a note says
    // how a small difference was fitted.
    bool checkSoundLength(std::string& note, std::string& error) {
        int64_t extra = 0;
        // No picture follows any more, so the buffer is free to take the leftover samples, which
        // are only counted.
        share.resize(std::size_t(8192) * kSoundChannels);
        // `got` starts at 1 just to enter the loop; the last round reads 0 and adds nothing.
        for (int64_t got = 1; got > 0; extra += got) {
            got = soundtrack.read(share.data(), 8192, error);
            if (got < 0) return false;
        }
        const int64_t span = soundFrameAt(frames, rate);
        // One frame's samples, rounded up: 1600 at 30 frames a second, 1602 at 30000/1001.
        const int64_t tolerance = (int64_t(kSoundRate) * rate.den + rate.num - 1) / rate.num;
        // Works out the soundtrack's real length from what was missing or left over. 100 frames at
        // 30 a second span 160000 samples; 500 missing make it 159500, and 500 left over make it
        // 160500. Only one of the two can be above 0, since samples go missing only once the track
        // has ended, so at most one note is set below.
        const int64_t length = span - missingSound + extra;
        if (std::abs(length - span) > tolerance) {
            error = "the soundtrack " + request.sound + " lasts " +
                    secondsText(double(length) / kSoundRate) + ", and the " +
                    std::to_string(frames) + " frames of the video " +
                    secondsText(double(span) / kSoundRate) +
                    ": more than a frame apart, so it is not their sound";
            return false;
        }
        if (extra > 0) {
            note = "the soundtrack was " + std::to_string(extra) +
                   " samples longer than the video: its end was cut off";
        }
        if (missingSound > 0) {
            note = "the soundtrack was " + std::to_string(missingSound) +
                   " samples shorter than the video: silence makes up its end";
        }
        return true;
    }
};

}  // namespace

bool joinVideo(const VideoJoin& request, JoinedVideo& joined, std::string& error) {
    useFfmpegLogLevel();
    if (!VideoWriter::isVideoFile(request.output)) {
        error = request.output + " is not a video file: its name must end in " +
                VideoWriter::videoExtensions();
        return false;
    }
    if (request.chunks.empty()) {
        error = "no chunk to join";
        return false;
    }
    // The output replaces its file only at the end; it must not be one of its own sources.
    for (const std::string& source : request.chunks) {
        if (platform::isSameFile(source, request.output)) {
            error = "the output " + request.output + " is the chunk " + source;
            return false;
        }
    }
    if (!request.sound.empty() && platform::isSameFile(request.sound, request.output)) {
        error = "the output " + request.output + " is the soundtrack";
        return false;
    }
    // The chunks and the soundtrack are opened and checked before the temporary file is created,
    // so a refusal here has nothing to clean up.
    Join join(request);
    if (!join.openChunks(error)) return false;
    join.withSound = !request.sound.empty();
    if (join.withSound && !join.soundtrack.open(request.sound, error)) return false;

    std::string reason;
    // In the same directory as the output, because a rename works only within one file system.
    const std::string temporary = platform::createFileBeside(request.output, reason);
    if (temporary.empty()) {
        error = "cannot create a file beside " + request.output + ": " + reason;
        return false;
    }
    VideoSettings settings;
    settings.path = temporary;
    settings.rateNumerator = join.rate.num;
    settings.rateDenominator = join.rate.den;
    settings.audio = join.withSound;
    // The stream takes the first chunk's parameters, which is why each other chunk was compared
    // with that one.
    bool ok = join.writer.openForPackets(settings, join.chunks.front()->stream->codecpar, error);
    if (!ok) error = "the chunk " + request.chunks.front() + ": " + error;
    for (std::size_t i = 0; ok && i < join.chunks.size(); ++i)
        ok = join.copyChunk(*join.chunks[i], error);
    std::string note;
    ok = ok && (!join.withSound || join.checkSoundLength(note, error));
    std::string closing;
    // Closes after a failure too, so the file is no longer open when it is removed. The closing
    // message is used only when nothing failed earlier, so `error` keeps the first cause.
    if (!join.writer.close(closing) && ok) {
        error = "cannot finish " + request.output + ": " + closing;
        ok = false;
    }
    // Must follow the close, since the file is complete only then. Until this succeeds, an earlier
    // file of the output's name is untouched.
    if (ok && std::rename(temporary.c_str(), request.output.c_str()) != 0) {
        error = "cannot give the video the name " + request.output + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    // Filled in only on success; after a failure `joined` is as the caller left it.
    joined.frames = static_cast<long>(join.frames);
    joined.rateNumerator = join.rate.num;
    joined.rateDenominator = join.rate.den;
    joined.note = note;
    return true;
}
