// Sounds: files of every kind `load` reads decode to 48 kHz stereo at their length, the sound
// table and its commands, the music mixed by frames under a fixed step, and the music keywords
// placed so that no name a script wrote before them changed its command.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "engine/engine.h"
#include "media/sound_decoder.h"
#include "media/sound_file_writer.h"
#include "media/sound_table.h"
#include "platform/fixed_step.h"
#include "platform/report.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

using namespace commands;

namespace {

constexpr float kPi = 3.14159265f;

// A stereo tone at 48 kHz: 440 Hz at `left` on the left, silence on the right, so that a
// decoder that swaps or mixes the channels shows.
std::vector<float> tone(float seconds, float left = 0.5f) {
    const int frames = static_cast<int>(seconds * kSoundRate);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[i * 2] = left * std::sin(2 * kPi * 440.0f * i / kSoundRate);
        samples[i * 2 + 1] = 0.0f;
    }
    return samples;
}

float rms(const Sound& sound, int channel) {
    double sum = 0;
    for (int64_t i = 0; i < sound.frames(); ++i) {
        double v = sound.samples[i * 2 + channel];
        sum += v * v;
    }
    return static_cast<float>(std::sqrt(sum / std::max<int64_t>(sound.frames(), 1)));
}

// A WAV of `seconds` at `rate` with `channels`, written by the engine's own sound-file writer:
// 440 Hz at 0.5 on the left (on both sides for one channel), silence on the right.
void writeWav(const std::string& path, int rate, int channels, float seconds) {
    std::vector<float> samples = tone(seconds);
    if (channels == 1) {
        for (size_t i = 0; i < samples.size(); i += 2) samples[i + 1] = samples[i];
    }
    std::string error;
    ASSERT_TRUE(writeSoundFile(path, samples.data(), samples.size() / 2, error, rate, channels))
        << error;
}

TEST(SoundFiles, DecodeTo48kStereoAtTheirLength) {
    TempFolder folder("sound-decode");
    struct Case {
        const char* name;
        int rate, channels;
        int toleranceMs;  // lossy codecs pad their first and last frames
    };
    const Case cases[] = {
        {"tone.wav", 48000, 2, 1},  {"tone.flac", 44100, 2, 1}, {"mono.flac", 22050, 1, 1},
        {"tone.ogg", 48000, 2, 30}, {"tone.opus", 48000, 2, 30}, {"tone.mp3", 44100, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        if (!canWriteSoundFile(path)) {
            std::printf("no encoder here for %s; skipped\n", c.name);
            continue;
        }
        std::vector<float> samples = tone(1.5f);
        std::string error;
        ASSERT_TRUE(writeSoundFile(path, samples.data(), samples.size() / 2, error, c.rate,
                                   c.channels))
            << error;
        Sound sound;
        ASSERT_TRUE(decodeSoundFile(path, sound, error)) << error;
        EXPECT_NEAR(sound.lengthMilliseconds(), 1500, c.toleranceMs);
        // A sine of amplitude 0.5 has an RMS of 0.354. A mono file holds the mean of both
        // sides and plays at that level on both sides.
        const float left = c.channels == 1 ? 0.177f : 0.354f;
        EXPECT_NEAR(rms(sound, 0), left, 0.05f);
        EXPECT_NEAR(rms(sound, 1), c.channels == 1 ? left : 0.0f, 0.05f);
    }
}

TEST(SoundFiles, EngineWavFilesDecodeAtEveryRateAndChannelCount) {
    TempFolder folder("sound-wav");
    struct Case {
        int rate, channels;
    };
    const Case cases[] = {{48000, 2}, {22050, 1}, {8000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = folder.file("w.wav");
        writeWav(path, c.rate, c.channels, 0.75f);
        EXPECT_FALSE(std::ifstream(path + ".part").good()) << "the temporary name is gone";
        Sound sound;
        std::string error;
        ASSERT_TRUE(decodeSoundFile(path, sound, error)) << error;
        EXPECT_NEAR(sound.lengthMilliseconds(), 750, 1);
        EXPECT_NEAR(rms(sound, 0), 0.354f, 0.02f);
        EXPECT_NEAR(rms(sound, 1), c.channels == 1 ? 0.354f : 0.0f, 0.02f);
    }
}

TEST(SoundFiles, BrokenFilesAreRefusedWithAReason) {
    TempFolder folder("sound-broken");
    std::string header;
    {
        // A WAV cut in its header.
        writeWav(folder.file("whole.wav"), 48000, 2, 0.1f);
        std::ifstream in(folder.file("whole.wav"), std::ios::binary);
        header.assign(std::istreambuf_iterator<char>(in), {});
        header.resize(30);
    }
    const std::pair<const char*, std::string> cases[] = {
        {"empty.ogg", ""},
        {"text.mp3", "this is not a sound at all, only words\n"},
        {"noise.flac", std::string(4096, '\x5a')},
        {"cut.wav", header},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        folder.write(name, contents);
        Sound sound;
        std::string error;
        EXPECT_FALSE(decodeSoundFile(folder.file(name), sound, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(sound.samples.empty());
    }
    Sound sound;
    std::string error;
    EXPECT_FALSE(decodeSoundFile(folder.file("missing.wav"), sound, error));
}

namespace {

// A 10 s tone written as `name` into `folder`; false when this FFmpeg has no encoder for it.
bool writeTenSeconds(const TempFolder& folder, const char* name) {
    if (!canWriteSoundFile(folder.file(name))) {
        std::printf("no encoder here for %s; skipped\n", name);
        return false;
    }
    std::vector<float> samples = tone(10.0f);
    std::string error;
    EXPECT_TRUE(writeSoundFile(folder.file(name), samples.data(), samples.size() / 2, error))
        << error;
    return true;
}

// The level of the last `seconds` of a sound's left side.
float tailLevel(const Sound& sound, float seconds) {
    Sound tail;
    const size_t count = std::min(sound.samples.size(), size_t(seconds * kSoundRate) * 2);
    tail.samples.assign(sound.samples.end() - count, sound.samples.end());
    return rms(tail, 0);
}

}  // namespace

// 64 flipped bytes in the middle: the packet they hit is skipped and the time it held stays,
// as silence, so the tone goes on to the end at its own time.
TEST(SoundFiles, DamageInTheMiddleCostsOnlyThePacketItHits) {
    TempFolder folder("sound-damage");
    const struct {
        const char* name;
        const char* verbose;  // what --verbose says of the damage; null: nothing to say
    } cases[] = {
        {"tone.flac", "tone.flac: the packet at "},  // refused by the decoder
        {"tone.ogg", "s lost before "},              // a page the demuxer drops
        {"tone.mp3", nullptr},                       // decoded through, with a glitch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!writeTenSeconds(folder, c.name)) continue;
        std::string bytes = fileContents(folder.file(c.name));
        for (size_t i = 0; i < 64; ++i) bytes[bytes.size() / 2 + i] ^= 0xFF;
        folder.write(c.name, bytes);

        Sound sound;
        std::string error, warning;
        platform::setVerbose(true);
        testing::internal::CaptureStderr();
        const bool decoded = decodeSoundFile(folder.file(c.name), sound, error, warning);
        const std::string log = testing::internal::GetCapturedStderr();
        platform::setVerbose(false);
        ASSERT_TRUE(decoded) << error;
        EXPECT_NEAR(sound.lengthMilliseconds(), 10000, 80);
        EXPECT_EQ(warning, "");
        EXPECT_NEAR(tailLevel(sound, 2), 0.354f, 0.03f) << "the tone after the damage";
        if (c.verbose) {
            EXPECT_NE(log.find(c.verbose), std::string::npos) << log;
        }
    }
}

// Two recordings appended into one Ogg file, stereo then mono and the other way: each part
// plays at its own level, and the resampler never reads a frame as the other layout.
TEST(SoundFiles, AChainedFileThatChangesItsChannelsPlaysBothParts) {
    TempFolder folder("sound-chained");
    if (!canWriteSoundFile(folder.file("a.ogg"))) GTEST_SKIP() << "no Vorbis encoder here";
    std::string parts[2];  // stereo, mono
    for (int channels = 1; channels <= 2; ++channels) {
        std::vector<float> samples = tone(2.0f);
        std::string error;
        const std::string path = folder.file("part.ogg");
        ASSERT_TRUE(
            writeSoundFile(path, samples.data(), samples.size() / 2, error, 48000, channels))
            << error;
        parts[2 - channels] = fileContents(path);
    }
    // Each part's level as it plays alone.
    float level[2];
    for (int part = 0; part < 2; ++part) {
        folder.write("alone.ogg", parts[part]);
        Sound sound;
        std::string error;
        ASSERT_TRUE(decodeSoundFile(folder.file("alone.ogg"), sound, error)) << error;
        level[part] = rms(sound, 0);
    }
    ASSERT_GT(level[0], 0.3f);
    const struct {
        const char* what;
        std::string bytes;
        float firstLevel, lastLevel;
    } cases[] = {{"stereo, then mono", parts[0] + parts[1], level[0], level[1]},
                 {"mono, then stereo", parts[1] + parts[0], level[1], level[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("chained.ogg", c.bytes);
        Sound sound;
        std::string error, warning;
        ASSERT_TRUE(decodeSoundFile(folder.file("chained.ogg"), sound, error, warning)) << error;
        EXPECT_NEAR(sound.lengthMilliseconds(), 4000, 80);
        EXPECT_NEAR(tailLevel(sound, 1), c.lastLevel, 0.03f);
        Sound head;
        head.samples.assign(sound.samples.begin(), sound.samples.begin() + 2 * kSoundRate);
        EXPECT_NEAR(rms(head, 0), c.firstLevel, 0.03f);
    }
}

// A file cut short keeps what it holds and says so; the same file whole says nothing.
TEST(SoundFiles, AFileCutShortKeepsItsStartAndSaysSo) {
    TempFolder folder("sound-cut");
    for (const char* name : {"tone.flac", "tone.ogg", "tone.wav"}) {
        SCOPED_TRACE(name);
        if (!writeTenSeconds(folder, name)) continue;
        Sound sound;
        std::string error, warning;
        ASSERT_TRUE(decodeSoundFile(folder.file(name), sound, error, warning)) << error;
        EXPECT_EQ(warning, "") << "whole";

        std::string bytes = fileContents(folder.file(name));
        folder.write(name, bytes.substr(0, bytes.size() * 6 / 10));
        ASSERT_TRUE(decodeSoundFile(folder.file(name), sound, error, warning)) << error;
        EXPECT_NEAR(sound.lengthMilliseconds(), 6000, 700);
        EXPECT_NE(warning.find("cut short"), std::string::npos) << warning;
    }
}

// Ten minutes of sound are 230 MB of samples. The buffer is made once, at the length the file
// states, so the sound loads with 300 MB to spare; with 100 MB it cannot, and `load` answers
// -1 instead of ending the run. (A buffer grown step by step and copied to fit needs twice
// the sound.) The limit is set in a child process, which the address sanitizer's own
// reservations rule out.
#if defined(__SANITIZE_ADDRESS__)
#define VELORIN_ADDRESS_LIMITS_WORK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELORIN_ADDRESS_LIMITS_WORK 0
#endif
#endif
#ifndef VELORIN_ADDRESS_LIMITS_WORK
#define VELORIN_ADDRESS_LIMITS_WORK 1
#endif

namespace {

// Loads `path` with `headroom` bytes of address space beyond what the process uses now, and
// ends the process with status 1 when the sound loaded, 2 when `load` answered -1.
[[noreturn]] void loadWithHeadroom(const std::string& path, size_t headroom) {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0) _exit(3);
    platform::setReportSinkForTesting([](const std::string&, const std::string&) {});
    SoundTable table;
    const int index = table.load(path);
    _exit(index == 1 ? 1 : index == -1 ? 2 : 4);
}

}  // namespace

TEST(SoundMemory, TenMinutesLoadInTheirOwnSizeAndNoMemoryAnswersMinusOne) {
    if (!VELORIN_ADDRESS_LIMITS_WORK) GTEST_SKIP() << "address space limits under a sanitizer";
    TempFolder folder("sound-memory");
    const std::string path = folder.file("long.wav");
    {
        // 8 kHz mono: 9.6 MB on disk for 230 MB decoded.
        SoundFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, error, 8000, 1)) << error;
        // The writer takes the engine's 48 kHz stereo and writes it at 8 kHz mono.
        std::vector<float> second(2 * kSoundRate);
        for (int i = 0; i < kSoundRate; ++i) {
            second[2 * i] = second[2 * i + 1] =
                0.5f * std::sin(2 * kPi * 440.0f * i / kSoundRate);
        }
        for (int s = 0; s < kLongestSoundSeconds; ++s) {
            ASSERT_TRUE(writer.write(second.data(), kSoundRate, error)) << error;
        }
        ASSERT_TRUE(writer.close(error)) << error;
    }
    constexpr size_t kMegabyte = 1024 * 1024;
    EXPECT_EXIT(loadWithHeadroom(path, 300 * kMegabyte), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(loadWithHeadroom(path, 100 * kMegabyte), ::testing::ExitedWithCode(2), "");

    // A one-second FLAC whose header states ten minutes still loads with 100 MB to spare: the
    // stated length is only a hint for the buffer.
    const std::string claims = folder.file("claims.flac");
    std::vector<float> samples = tone(1.0f);
    std::string error;
    ASSERT_TRUE(writeSoundFile(claims, samples.data(), samples.size() / 2, error)) << error;
    std::string bytes = fileContents(claims);
    ASSERT_EQ(bytes.compare(0, 4, "fLaC"), 0);
    // STREAMINFO's 36-bit sample count: the low four bits of byte 21, then bytes 22..25.
    const uint64_t stated = uint64_t(kLongestSoundSeconds) * kSoundRate;
    bytes[21] = char((uint8_t(bytes[21]) & 0xF0) | ((stated >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) bytes[22 + i] = char((stated >> (24 - 8 * i)) & 0xFF);
    folder.write("claims.flac", bytes);
    EXPECT_EXIT(loadWithHeadroom(claims, 100 * kMegabyte), ::testing::ExitedWithCode(1), "");
}

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
}

uint32_t little32(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// The layout FFmpeg's WAV muxer writes with room for RF64: RIFF, a 28-byte JUNK chunk that
// becomes ds64 past 4 GiB, the 16-byte "fmt " chunk, then "data".
constexpr size_t kWavDataStart = 80;

TEST(SoundFileWriterWav, HeaderCarriesTheSizesAfterCloseAndRoomForRf64) {
    TempFolder folder("sound-wav-header");
    const std::string path = folder.file("h.wav");
    SoundFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, error)) << error;
    const float samples[] = {1.5f, -1.5f, 0.5f, NAN};  // clipped, clipped, half, silence
    ASSERT_TRUE(writer.write(samples, 2, error)) << error;
    EXPECT_FALSE(std::ifstream(path).good()) << "no file under its name before close";
    ASSERT_TRUE(writer.close(error)) << error;
    EXPECT_FALSE(std::ifstream(path + ".part").good());
    std::vector<unsigned char> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), kWavDataStart + 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(little32(bytes, 4), kWavDataStart - 8 + 8);
    EXPECT_EQ(std::memcmp(&bytes[12], "JUNK", 4), 0);
    EXPECT_EQ(little32(bytes, 16), 28u);
    EXPECT_EQ(std::memcmp(&bytes[48], "fmt ", 4), 0);
    EXPECT_EQ(little32(bytes, 60), 48000u);
    EXPECT_EQ(std::memcmp(&bytes[72], "data", 4), 0);
    EXPECT_EQ(little32(bytes, 76), 8u);
    auto pcm = [&](size_t i) { return int16_t(bytes[80 + 2 * i] | bytes[81 + 2 * i] << 8); };
    EXPECT_EQ(pcm(0), 32767);
    EXPECT_LE(pcm(1), -32767);
    EXPECT_EQ(pcm(2), 16384);
    EXPECT_EQ(pcm(3), 0);

    EXPECT_FALSE(writer.open(folder.file("no/such/folder.wav"), error));
    EXPECT_FALSE(error.empty());
}

// A full disk part way: the writer says so (writes are buffered, so at the latest when it is
// closed), and the file keeps every whole sample frame that reached the disk, with a header
// that says how many.
TEST(SoundFileWriterWav, AFullDiskKeepsTheSoundWrittenWithItsSizes) {
    TempFolder folder("sound-wav-full");
    const std::string path = folder.file("cut.wav");
    const std::vector<float> second = tone(1.0f);
    constexpr int kPiece = 1920;  // 40 ms
    std::string error;
    bool failed = false;
    {
        FileSizeLimit limit(65536 + 2);  // not a whole frame
        ASSERT_TRUE(limit.active());
        SoundFileWriter writer;
        ASSERT_TRUE(writer.open(path, error)) << error;
        for (int at = 0; at + kPiece <= kSoundRate && !failed; at += kPiece) {
            failed = !writer.write(second.data() + at * 2, kPiece, error);
        }
        failed = !writer.close(error) || failed;
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find("cut.wav"), std::string::npos) << error;
    std::vector<unsigned char> bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(little32(bytes, 4), 65536u - 8);
    EXPECT_EQ(little32(bytes, 76), 65536u - kWavDataStart);
    Sound sound;
    ASSERT_TRUE(decodeSoundFile(path, sound, error)) << error;
    EXPECT_EQ(sound.frames(), int64_t(65536 - kWavDataStart) / 4);
    EXPECT_NEAR(rms(sound, 0), 0.354f, 0.02f);
}

// The engine as the commands see it, with a data folder of sound files and a fixed step of
// 10 ms: one frame of music is 480 stereo frames.
class SceneSoundTest : public ::testing::Test {
  protected:
    static constexpr int kStepFrames = 480;

    void SetUp() override {
        platform::startFixedStep(10);
        engine.dataFolder = data.path();
    }
    void TearDown() override { platform::stopFixedStep(); }

    int execute(uint8_t kind, const char* name, float a0 = 0) {
        const float arguments[5] = {a0, 0, 0, 0, 0};
        result = 12345;
        return executeCommand(engine, kind, name, arguments, result);
    }
    int32_t load(const char* name) {
        EXPECT_EQ(execute(50, name, -1), 0) << name;
        return result;
    }
    void writeTone(const char* name, float seconds) {
        std::vector<float> samples = tone(seconds);
        std::string error;
        ASSERT_TRUE(writeSoundFile(data.file(name), samples.data(), samples.size() / 2, error))
            << error;
    }
    // A sound whose left samples count up, so that every position shows.
    int addRamp(int frames, float start) {
        auto sound = std::make_shared<Sound>();
        for (int i = 0; i < frames; ++i) {
            sound->samples.push_back(start + i);
            sound->samples.push_back(-(start + i));
        }
        return engine.sounds.add(sound);
    }
    std::vector<float> frame() {
        std::vector<float> out(kStepFrames * 2, 99.0f);
        engine.music.mix(out.data(), kStepFrames);
        return out;
    }

    TempFolder data{"sound-scene"};
    Engine engine;
    int32_t result = 0;
};

TEST_F(SceneSoundTest, LoadKeepsSoundsFromIndexOneAndStatusGivesTheirLength) {
    writeTone("theme.wav", 1.25f);
    writeTone("short.flac", 0.5f);
    data.write("broken.ogg", "not a sound");
    EXPECT_EQ(load("theme"), 1);
    EXPECT_EQ(load("short"), 2);
    EXPECT_EQ(load("broken"), -1) << "a corrupt sound answers -1";
    EXPECT_EQ(execute(50, "nothing", -1), 1) << "no file at all stays unrecognised";

    const std::pair<float, int32_t> lengths[] = {{1, 1250}, {2, 500}, {3, 0}, {0, 0}, {-1, 0},
                                                 {NAN, 0},  {1e9f, 0}};
    for (auto [index, milliseconds] : lengths) {
        EXPECT_EQ(execute(53, "cSound", index), 0);
        EXPECT_EQ(result, milliseconds) << "status cSound (" << index << ")";
    }
    EXPECT_EQ(execute(51, "cSound", 1), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(execute(53, "cSound", 1), 0);
    EXPECT_EQ(result, 0) << "deleted";
    EXPECT_EQ(load("short"), 1) << "the lowest free index is taken again";
    EXPECT_EQ(execute(51, "cSound", 500), 0) << "an index naming no sound is left alone";
}

namespace {
std::vector<std::string> reported;
void collectReport(const std::string& tag, const std::string& text) {
    reported.push_back(tag + ": " + text);
}
}  // namespace

// Without --verbose: a file that is no sound (a text named song.ogg) is named with its reason
// and fails the run; a sound cut short is named and still plays.
TEST_F(SceneSoundTest, ASoundThatCannotBeUsedIsNamedWithoutVerbose) {
    ASSERT_FALSE(platform::isVerbose());
    data.write("song.ogg", "la la la, this is the song's text\n");
    writeTone("cut.flac", 4.0f);
    const std::string whole = fileContents(data.file("cut.flac"));
    data.write("cut.flac", whole.substr(0, whole.size() / 2));
    reported.clear();
    platform::setReportSinkForTesting(&collectReport);
    EXPECT_EQ(load("song"), -1);
    EXPECT_GE(load("cut"), 1);
    platform::setReportSinkForTesting(nullptr);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].rfind("sound: song.ogg: cannot be opened as a sound file", 0), 0u)
        << reported[0];
    EXPECT_NE(reported[1].find("cut.flac: ends at"), std::string::npos) << reported[1];
    EXPECT_TRUE(platform::errorReported()) << "a batch run ends with status 1";
}

TEST_F(SceneSoundTest, LoadTriesTheSoundExtensionsInOrder) {
    writeTone("both.wav", 0.25f);
    writeTone("both.flac", 0.5f);
    writeTone("both.ogg", 0.75f);
    ASSERT_EQ(load("both"), 1);
    EXPECT_EQ(execute(53, "cSound", 1), 0);
    EXPECT_NEAR(result, 750, 30) << "ogg before flac before wav";
    writeTone("Upper.WAV", 0.25f);
    EXPECT_EQ(load("upper"), 2) << "the data folder's names match in any case";
}

TEST_F(SceneSoundTest, MusicIsMixedOneStepPerFrameAtTheVolume) {
    const int ramp = addRamp(kStepFrames * 2 + 100, 1.0f);
    ASSERT_EQ(ramp, 1);
    EXPECT_EQ(frame(), std::vector<float>(kStepFrames * 2, 0.0f)) << "silence before music";

    execute(0, "music", ramp);
    execute(0, "volume", 0.5f);
    std::vector<float> first = frame();
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    EXPECT_FLOAT_EQ(first[1], -0.5f);
    EXPECT_FLOAT_EQ(first[(kStepFrames - 1) * 2], 0.5f * kStepFrames);
    EXPECT_FLOAT_EQ(frame()[0], 0.5f * (kStepFrames + 1)) << "the next frame goes on";

    // 100 frames are left: then silence, and the music is over.
    std::vector<float> last = frame();
    EXPECT_FLOAT_EQ(last[99 * 2], 0.5f * (kStepFrames * 2 + 100));
    EXPECT_EQ(last[100 * 2], 0.0f);
    EXPECT_EQ(last.back(), 0.0f);
    EXPECT_FALSE(engine.music.isPlaying());
    EXPECT_FALSE(engine.music.liveOutputOpen()) << "no device under a fixed step";
}

TEST_F(SceneSoundTest, VolumeIsClampedAndNaNIgnored) {
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {NAN, 1.0f},
                                             {-3.0f, 0.0f},  {NAN, 0.0f},  {1.0f, 1.0f}};
    for (auto [given, kept] : cases) {
        execute(0, "volume", given);
        EXPECT_EQ(engine.music.volume(), kept) << "volume (" << given << ")";
    }
}

TEST_F(SceneSoundTest, MusicReplacesRestartsStopsAndLoops) {
    const int first = addRamp(kStepFrames * 4, 1.0f);
    const int second = addRamp(kStepFrames * 4, 10000.0f);
    execute(0, "music", first);
    frame();
    execute(0, "music", second);
    EXPECT_EQ(frame()[0], 10000.0f) << "replaced, from its start";
    execute(0, "music", second);
    EXPECT_EQ(frame()[0], 10000.0f) << "the same sound starts again";
    execute(0, "music", 0);
    EXPECT_EQ(frame()[0], 0.0f) << "music (0) stops";
    execute(0, "music", 77);
    EXPECT_FALSE(engine.music.isPlaying()) << "a number naming no sound stops too";

    const int shortRamp = addRamp(300, 1.0f);
    execute(0, "musicloop", 1);
    execute(0, "music", shortRamp);
    std::vector<float> looped = frame();
    EXPECT_EQ(looped[299 * 2], 300.0f);
    EXPECT_EQ(looped[300 * 2], 1.0f) << "round again";
    EXPECT_EQ(frame()[0], 181.0f) << "480 - 300 = 180 frames into the second round";
    execute(0, "musicloop", 0);
    frame();
    EXPECT_FALSE(engine.music.isPlaying()) << "the last round ends in silence";
}

TEST_F(SceneSoundTest, CleanupDeleteAllAndDeletingTheSoundStopTheMusic) {
    const char* stops[][2] = {{"0", "cleanup"}, {"51", "all"}, {"51", "cSound"}};
    for (auto& stop : stops) {
        SCOPED_TRACE(stop[1]);
        const int sound = addRamp(kStepFrames * 4, 1.0f);
        execute(0, "music", sound);
        ASSERT_TRUE(engine.music.isPlaying());
        execute(static_cast<uint8_t>(std::atoi(stop[0])), stop[1], sound);
        EXPECT_FALSE(engine.music.isPlaying());
        EXPECT_EQ(frame()[0], 0.0f);
        engine.sounds.releaseAll();
    }
    // Deleting another sound leaves the music alone.
    const int playing = addRamp(kStepFrames * 4, 1.0f);
    const int other = addRamp(10, 1.0f);
    execute(0, "music", playing);
    execute(51, "cSound", other);
    EXPECT_TRUE(engine.music.isPlaying());
}

// At real time the device opens at the first music that plays, and only then. SDL's dummy
// driver stands in for a sound card.
TEST(LiveMusic, OpensTheDeviceOnlyWhenMusicPlays) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(platform::fixedStepActive());
    Engine engine;
    auto run = [&](const char* name, float a0) {
        const float arguments[5] = {a0, 0, 0, 0, 0};
        int32_t result = 0;
        EXPECT_EQ(executeCommand(engine, 0, name, arguments, result), 0) << name;
    };
    run("volume", 0.5f);
    run("musicloop", 1);
    run("music", 0);
    run("music", 3);
    EXPECT_FALSE(engine.music.liveOutputOpen()) << "no sound to play, no device";
    auto sound = std::make_shared<Sound>();
    sound->samples.assign(9600, 0.25f);
    const int index = engine.sounds.add(sound);
    run("music", index);
    EXPECT_TRUE(engine.music.liveOutputOpen());
    EXPECT_TRUE(engine.music.isPlaying(sound.get()));
    engine.music.closeLiveOutput();
    EXPECT_FALSE(engine.music.liveOutputOpen());
    unsetenv("SDL_AUDIODRIVER");
}

// The --check --verbose warning for a name, whatever it says of stopping the script.
std::string warningFor(uint8_t kind, const char* name) {
    bool stopsScript = false;
    return commandNameWarning(kind, name, stopsScript);
}

TEST(SoundKeywords, AKeywordContainingALaterOneIsNoShadowingWarning) {
    EXPECT_EQ(warningFor(0, "fogcolor"), "");
    EXPECT_EQ(warningFor(0, "musicloop"), "");
    EXPECT_NE(warningFor(1, "alphablend"), "") << "blend catches what meant alpha";
    EXPECT_NE(warningFor(0, "fovolume"), "") << "fov catches what meant volume";
}

TEST(SoundKeywords, NoNameWrittenBeforeThemChangesItsCommand) {
    struct Added {
        uint8_t kind;
        int firstNew;  // the first command the sound keywords added
    };
    const Added lists[] = {
        {0, static_cast<int>(SceneCommand::MusicLoop)},
        {51, static_cast<int>(DeleteCommand::Sound)},
        {53, static_cast<int>(StatusQuery::Sound)},
    };
    for (const Added& list : lists) {
        const KeywordList& keywords = vocabularyOf(list.kind)->keywords;
        for (int n = 0; n < keywords.size; ++n) {
            const Keyword& added = keywords.entries[n];
            if (added.command < list.firstNew) continue;
            SCOPED_TRACE(added.text);
            EXPECT_EQ(matchKeyword(list.kind, added.text), added.command);
            EXPECT_EQ(warningFor(list.kind, added.text), "");
            for (int o = 0; o < keywords.size; ++o) {
                const Keyword& old = keywords.entries[o];
                if (old.command >= list.firstNew) continue;
                EXPECT_EQ(std::strstr(added.text, old.text), nullptr) << old.text << " catches it";
                EXPECT_EQ(std::strstr(old.text, added.text), nullptr) << "it catches " << old.text;
            }
        }
    }
}

}  // namespace
