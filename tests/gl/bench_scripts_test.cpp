// The scripts that time whole runs of the engine (bench/*.sh): a figure only for runs that
// played the scene, a clear stop for any other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_folder.h"

namespace {
const std::string kSource = VELORIN_SOURCE_DIR;
const std::string kBinary = VELORIN_BINARY;

std::string script(const std::string& name) {
    return kSource + "/bench/" + name + " --binary " + kBinary;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(BenchScripts, StopWithoutAFigureWhenTheEngineRunFailed) {
    TempFolder broken("bench_broken");
    broken.write("script.txt", "x = ;\n");
    TempFolder empty("bench_empty");
    struct Case {
        std::string command, figure;
    };
    const Case cases[] = {
        {script("demo_fps.sh") + " --data /nonexistent/velorin --frames 5", "frames per second"},
        {script("demo_fps.sh") + " --data " + empty.path() + " --frames 5", "frames per second"},
        {script("demo_fps.sh") + " --data " + broken.path() + " --frames 5", "frames per second"},
        {script("demo_fps.sh") + " --frames 5 -- --frobnicate", "frames per second"},
        {script("record_cost.sh") + " --data /nonexistent/velorin --frames 5 --runs 1", "ratio"},
        {script("record_cost.sh") + " --data " + broken.path() + " --frames 5 --runs 1", "ratio"},
        {script("join_cost.sh") + " --data /nonexistent/velorin --frames 4 --chunks 2", "render:"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(runCommand(c.command, output), 1) << c.command << "\n" << output;
        EXPECT_NE(output.find("no figure"), std::string::npos) << c.command << "\n" << output;
        EXPECT_EQ(output.find(c.figure), std::string::npos) << c.command << "\n" << output;
    }
}

TEST(BenchScripts, GiveTheFigureOfARunThatPlayedTheScene) {
    // Enough frames that their time stands clear of the start-up's on a loaded machine.
    std::string output;
    EXPECT_EQ(runCommand(script("demo_fps.sh") + " --frames 120", output), 0) << output;
    EXPECT_NE(output.find("frames per second"), std::string::npos) << output;
    EXPECT_EQ(runCommand(script("record_cost.sh") + " --frames 5 --runs 1", output), 0) << output;
    EXPECT_NE(output.find("median ratio"), std::string::npos) << output;
    EXPECT_EQ(runCommand(script("join_cost.sh") + " --frames 6 --chunks 2 --size 64x48", output), 0)
        << output;
    EXPECT_NE(output.find("join / render"), std::string::npos) << output;
    // The encoder's options reach the recorded run (a bad one would fail it), and the figure
    // on two processors follows that on all of them, or a note says why it is left out.
    EXPECT_EQ(runCommand(script("record_cost.sh") +
                             " --frames 5 --runs 1 --to mkv --crf 30 --preset ultrafast",
                         output),
              0)
        << output;
    EXPECT_NE(output.find("all processors"), std::string::npos) << output;
    EXPECT_NE(output.find("KiB of mkv"), std::string::npos) << output;
    EXPECT_NE(output.find("two processors:"), std::string::npos) << output;
    EXPECT_EQ(
        runCommand(script("record_cost.sh") + " --frames 5 --runs 1 --to mkv --crf 99", output), 1)
        << output;
}

// The model readers' comparison with a velorin that cannot read the large model.
TEST(BenchScripts, ModelReadingStopsWhenTheEngineCannotReadTheModel) {
    const std::string build = kBinary.substr(0, kBinary.rfind('/'));
    const std::string writer = build + "/bench/model_loading_bench";
    if (!exists(writer) || !exists("/usr/include/tiny_obj_loader.h") ||
        !exists("/usr/include/lib3ds/file.h"))
        GTEST_SKIP() << "needs the benchmarks built and libtinyobjloader-dev and lib3ds-dev";
    TempFolder fake("bench_fake_build");
    fake.write("velorin", "#!/bin/sh\necho \"velorin: $2: cannot read\" >&2\nexit 1\n");
    ASSERT_EQ(chmod(fake.file("velorin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(fake.file("bench").c_str(), 0755), 0);
    ASSERT_EQ(symlink(writer.c_str(), fake.file("bench/model_loading_bench").c_str()), 0);
    std::string output;
    EXPECT_EQ(runCommand(kSource + "/bench/model_info_vs_peers.sh " + fake.path() + " 3", output),
              1)
        << output;
    EXPECT_NE(output.find("no figure"), std::string::npos) << output;
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
    EXPECT_EQ(output.find("ratio"), std::string::npos) << output;
}

}  // namespace
