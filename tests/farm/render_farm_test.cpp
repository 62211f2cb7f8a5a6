// tools/render-farm: a recording cut into chunks, rendered side by side (--local) or as a job
// array on a private one-node Slurm cluster (--slurm), and joined, must be what one --record run
// of the same command line writes: the same PNG files and soundtrack.wav byte for byte; a video
// with every frame once at the exact rate, the same decoded sound, and pictures that differ only
// by where keyframes fall. A chunk that fails is retried; one that keeps failing is named and
// leaves nothing under the output's name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "media/sound_decoder.h"
#include "media/sound_file_writer.h"
#include "support/temp_folder.h"
#include "support/tone_scene.h"
#include "support/video_facts.h"

namespace {
namespace fs = std::filesystem;
const std::string kBinary = VELORIN_BINARY;
const std::string kFarm = std::string(VELORIN_SOURCE_DIR) + "/tools/render-farm";
const std::string kCluster = std::string(VELORIN_SOURCE_DIR) + "/tests/farm/slurm-cluster.sh";
// The scene's clock, size and seed, given alike to the farm and to the single run.
const std::string kScene = " --fps 25 --size 160x120 --seed 7";
constexpr int kFrames = 10;

// A tone at a volume that 16-bit samples do not hold exactly, and a background whose colour
// moves every frame and takes a random part, so a frame out of place, twice or from another
// run's random numbers shows.
void writeScene(const TempFolder& data) {
    writeToneFile(data);
    data.write("script.txt",
               "m = load (\"tone\");\nscene musicloop (1);\nscene music (m);\nscene volume "
               "(0.6);\nt = 0;\n"
               "while (1) {\n  scene color (t, random, 0.5);\n  t = t + 0.07;\n  sleep (40);\n}\n");
}

// The single run the farm's result is compared with.
void recordOnce(const TempFolder& data, const std::string& record) {
    std::string output;
    ASSERT_EQ(
        runCommand("timeout 300 " + kBinary + " --batch --headless --data " + data.path() + kScene +
                       " --frames " + std::to_string(kFrames) + " --record " + record,
                   output),
        0)
        << output;
}

int runFarm(const TempFolder& data, const std::string& engine, const std::string& out,
            const std::string& mode, std::string& output) {
    return runCommand("timeout 600 " + kFarm + " --engine " + engine + " --data " + data.path() +
                          kScene + " --frames " + std::to_string(kFrames) + " --out " + out + " " +
                          mode,
                      output);
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expectSameFolder(const std::string& single, const std::string& farmed) {
    ASSERT_TRUE(fs::is_directory(farmed));
    std::vector<std::string> names = namesIn(single);
    ASSERT_EQ(names.size(), std::size_t(kFrames) + 1);  // the frames and soundtrack.wav
    EXPECT_EQ(namesIn(farmed), names);
    for (const std::string& name : names) {
        EXPECT_TRUE(fileContents(single + "/" + name) == fileContents(farmed + "/" + name))
            << name << " differs";
    }
}

// Every picture of a video, as a player shows it.
std::vector<std::vector<uint8_t>> decodePictures(const std::string& path) {
    std::vector<std::vector<uint8_t>> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return pictures;
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return pictures;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0)
            pictures.push_back(pictureAsPlayed(frame));
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return pictures;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += double(a[i] - b[i]) * (a[i] - b[i]);
    if (squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

void expectSameVideo(const std::string& single, const std::string& farmed) {
    FileFacts facts;
    ASSERT_TRUE(readFacts(farmed, facts)) << farmed;
    expectRecording(facts, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, {25, 1}, 160, 120, kFrames);
    EXPECT_EQ(facts.rate.num, 25);
    EXPECT_EQ(facts.rate.den, 1);
    std::vector<std::vector<uint8_t>> want = decodePictures(single), got = decodePictures(farmed);
    ASSERT_EQ(want.size(), std::size_t(kFrames));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_GE(psnr(want[i], got[i]), 40.0) << "frame " << i + 1;
    }
    Sound wantSound, gotSound;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(single, wantSound, error)) << error;
    ASSERT_TRUE(decodeSoundFile(farmed, gotSound, error)) << error;
    EXPECT_TRUE(wantSound.samples == gotSound.samples)
        << wantSound.frames() << " samples against " << gotSound.frames();
}

// A stand-in for the engine that fails a run of the chunk starting at frame `from` (every
// time, or only the first) and otherwise runs the engine.
std::string writeFailingEngine(const TempFolder& folder, int from, bool always) {
    const std::string path = folder.file("failing-engine");
    const std::string mark = folder.file("failed-once");
    folder.write("failing-engine",
                 "#!/bin/sh\n"
                 "case \" $* \" in *\" --from " +
                     std::to_string(from) + " \"*)\n" +
                     (always ? ""
                             : "  [ -e " + mark + " ] && exec " + kBinary + " \"$@\"\n  : > " +
                                   mark + "\n") +
                     "  echo 'failing-engine: this chunk fails on purpose' >&2\n  exit 1;;\n"
                     "esac\nexec " +
                     kBinary + " \"$@\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(RenderFarm, LocalChunksGiveWhatOneRunRecords) {
    TempFolder data("farm_local_data");
    TempFolder work("farm_local");
    writeScene(data);
    fs::create_directory(work.file("single"));
    recordOnce(data, work.path() + "single/");
    recordOnce(data, work.file("single.mp4"));
    struct Case {
        const char* out;
        const char* mode;
    } cases[] = {
        {"frames", "--chunks 3 --local 2"},  // 4, 3 and 3 frames, two at a time
        {"farmed.mp4", "--chunks 4 --local 4"},
        {"one", "--chunks 1 --local 1"},  // one chunk is the plain run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + " " + c.mode);
        std::string output;
        ASSERT_EQ(runFarm(data, kBinary, work.file(c.out), c.mode, output), 0) << output;
        EXPECT_NE(output.find("chunks, "), std::string::npos) << output;  // the progress line
        if (fs::path(c.out).extension() == ".mp4") {
            expectSameVideo(work.file("single.mp4"), work.file(c.out));
        } else {
            expectSameFolder(work.file("single"), work.file(c.out));
        }
    }
    // The encoder's options reach every chunk: a coarser CRF makes a smaller video.
    std::string output;
    ASSERT_EQ(runFarm(data, kBinary, work.file("coarse.mp4"), "--chunks 2 --local 2 --crf 45",
                      output),
              0)
        << output;
    EXPECT_LT(fs::file_size(work.file("coarse.mp4")), fs::file_size(work.file("farmed.mp4")));
    // Only the results are left beside OUT: the scratch folders went with the render.
    EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"coarse.mp4", "farmed.mp4", "frames",
                                                              "one", "single", "single.mp4"}));
}

TEST(RenderFarm, AChunkThatFailsOnceIsRetriedAndOneThatAlwaysFailsIsNamedWithNoOutput) {
    TempFolder data("farm_retry_data");
    TempFolder work("farm_retry");
    TempFolder engines("farm_retry_engines");
    TempFolder failed("farm_retry_failed");
    writeScene(data);
    fs::create_directory(work.file("single"));
    recordOnce(data, work.path() + "single/");

    // Chunk 2 of 3 is frames 5 to 7.
    std::string output;
    ASSERT_EQ(runFarm(data, writeFailingEngine(engines, 5, false), work.file("retried"),
                      "--chunks 3 --local 3", output),
              0)
        << output;
    expectSameFolder(work.file("single"), work.file("retried"));

    struct Case {
        const char* out;
        const char* retries;
        int tries;
    } cases[] = {{"lost", "", 3}, {"lost.mp4", "--retries 0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ASSERT_EQ(runFarm(data, writeFailingEngine(engines, 5, true), failed.file(c.out),
                          std::string("--chunks 3 --local 2 ") + c.retries, output),
                  1)
            << output;
        EXPECT_FALSE(fs::exists(failed.file(c.out)));
        std::smatch named;
        ASSERT_TRUE(std::regex_search(output, named,
                                      std::regex("chunk 2 of 3 \\(frames 5-7\\) failed: .*"
                                                 "its log: (\\S+)")))
            << output;
        // The log holds every try, each with the engine's own words.
        const std::string log = fileContents(named[1]);
        std::size_t tries = 0;
        for (std::size_t at = log.find("fails on purpose"); at != std::string::npos;
             at = log.find("fails on purpose", at + 1)) {
            ++tries;
        }
        EXPECT_EQ(tries, std::size_t(c.tries)) << log;
        // Of the render, only its logs stay: no frame, chunk or sound anywhere beside OUT.
        for (const auto& entry : fs::recursive_directory_iterator(failed.path())) {
            EXPECT_TRUE(entry.is_directory() || entry.path().extension() == ".log") << entry.path();
        }
    }
}

TEST(RenderFarm, BadCommandLinesAreRefusedBeforeAnythingIsMade) {
    TempFolder data("farm_usage_data");
    TempFolder work("farm_usage");
    writeScene(data);
    fs::create_directory(work.file("full"));
    work.write("full/frame000001.png", "");
    const std::string out = " --out " + work.file("out.mp4");
    const std::string base = kFarm + " --data " + data.path() + " --engine " + kBinary;
    struct Case {
        std::string arguments;
        const char* said;
    } cases[] = {
        {" --frames 10 --chunks 11 --local 2" + out, "--chunks 11 is more than --frames 10"},
        {" --frames 10 --chunks 0 --local 2" + out, "--chunks wants a whole number of at least 1"},
        {" --frames ten --chunks 2 --local 2" + out, "--frames wants a whole number"},
        {" --frames 10 --chunks 2 --local 0" + out, "--local wants a whole number of at least 1"},
        {" --frames 10 --chunks 2 --retries -1 --local 2" + out, "--retries"},
        {" --frames 10 --chunks 2 --local 2 --fps 25 --fixed-step 40" + out, "not allowed with"},
        {" --frames 10 --chunks 2 --local 2 --slurm" + out, "not allowed with"},
        {" --frames 10 --chunks 2" + out, "one of the arguments --local --slurm is required"},
        {" --frames 10 --chunks 2 --local 2 --fps 25x" + out, "--fps wants N or N/D"},
        {" --frames 10 --chunks 2 --local 2 --crf 20 --out " + work.file("pictures"),
         "a PNG folder has no encoder"},
        {" --frames 10 --chunks 2 --local 2" + out + " -- --partition=big", "they need --slurm"},
        {" --frames 10 --chunks 2 --local 2 --out " + work.file("full"),
         "must not exist yet or be empty"},
        {" --frames 10 --chunks 2 --local 2 --out " + work.file("no/such/out.mp4"),
         "does not exist"},
        {" --frames 10 --chunks 2 --local 2 --engine " + data.file("script.txt") + out,
         "not an executable"},
        {" --frames 10 --chunks 2 --slurm --out out.mp4",
         "absolute path on storage every node sees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(runCommand(base + c.arguments, output), 2) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(namesIn(work.path()), std::vector<std::string>{"full"});
    }
    // With --slurm, a relative --data is refused too: every node must find it.
    std::string output;
    EXPECT_EQ(runCommand("cd " + data.path() + "/.. && " + kFarm + " --data " +
                             fs::path(data.path()).parent_path().filename().string() +
                             " --engine " + kBinary + " --frames 10 --chunks 2 --slurm" + out,
                         output),
              2)
        << output;
    EXPECT_NE(output.find("--data must be an absolute path"), std::string::npos) << output;
}

// Starts a private one-node cluster in `dir` for the test's life.
class PrivateCluster {
  public:
    explicit PrivateCluster(const std::string& dir) : dir_(dir) {
        started_ = runCommand("timeout 120 " + kCluster + " start " + dir_, output_) == 0;
    }
    ~PrivateCluster() {
        std::string output;
        runCommand(kCluster + " stop " + dir_, output);
    }
    bool started() const { return started_; }
    const std::string& output() const { return output_; }
    std::string conf() const { return dir_ + "/slurm.conf"; }
    std::string jobLog() const { return fileContents(dir_ + "/jobcomp.log"); }

  private:
    std::string dir_, output_;
    bool started_ = false;
};

TEST(RenderFarm, SlurmRendersTheChunksAsOneJobArray) {
    TempFolder data("farm_slurm_data");
    TempFolder work("farm_slurm");
    TempFolder state("farm_slurm_cluster");
    writeScene(data);
    recordOnce(data, work.file("single.mp4"));
    PrivateCluster cluster(state.path() + "cluster");
    ASSERT_TRUE(cluster.started()) << cluster.output();

    std::string output;
    ASSERT_EQ(runCommand("SLURM_CONF=" + cluster.conf() + " timeout 600 " + kFarm + " --engine " +
                             kBinary + " --data " + data.path() + kScene + " --frames " +
                             std::to_string(kFrames) + " --chunks 4 --out " +
                             work.file("farmed.mp4") + " --slurm -- --array=%2",
                         output),
              0)
        << output;
    expectSameVideo(work.file("single.mp4"), work.file("farmed.mp4"));
    EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"farmed.mp4", "single.mp4"}));

    // Each chunk ran as a task of one array, and the sound and the join as jobs of their own.
    const std::string jobs = cluster.jobLog();
    std::smatch array;
    ASSERT_TRUE(std::regex_search(jobs, array, std::regex("ArrayJobId=(\\d+) ArrayTaskId=0 ")))
        << jobs;
    for (int task = 0; task < 4; ++task) {
        EXPECT_TRUE(
            std::regex_search(jobs, std::regex("JobState=COMPLETED .*ArrayJobId=" + array[1].str() +
                                               " ArrayTaskId=" + std::to_string(task) + " ")))
            << "task " << task << "\n"
            << jobs;
    }
    EXPECT_FALSE(std::regex_search(jobs, std::regex("ArrayTaskId=4 ")));
    for (const char* job : {"render-farm-sound", "render-farm-join"}) {
        EXPECT_TRUE(
            std::regex_search(jobs, std::regex(std::string("Name=") + job + " JobState=COMPLETED")))
            << job << "\n"
            << jobs;
    }
}
}  // namespace
