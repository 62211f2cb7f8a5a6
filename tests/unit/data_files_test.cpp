// The data-folder lookup: exact name, then any case; names that would leave the folder refused.
#include "platform/data_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

// Builds a small folder tree for each test and asks the platform functions to resolve names inside
// its Data folder. Lookup and writing share one rule for refused names and answer them with an
// empty path. One file lies beside the Data folder, so a name that climbs out would reach
// something that exists, and the refusal cannot be mistaken for a missing file.
class DataFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("velorin_data_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown can leave a tree of the same name, and its files
        // would change the lookups.
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        // The expected paths are formed by plain joining, so the folder has to end in a slash.
        folder = (root / "Data").string() + "/";
        write(root / "outside.txt", "secret");
        write(root / "Data" / "TEST.PNG", "upper");
        write(root / "Data" / "script.txt", "scene start;");
        // Differs from script.txt only in case. The file system must tell the two apart, or this
        // write would replace the first file's contents.
        write(root / "Data" / "Script.TXT", "other");
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& path, const std::string& text) {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    fs::path root;
    std::string folder;
};

TEST_F(DataFiles, ExactNameWinsThenAnyCaseMatches) {
    EXPECT_EQ(platform::findDataFile(folder, "script.txt"), folder + "script.txt");
    EXPECT_EQ(platform::findDataFile(folder, "test.png"), folder + "TEST.PNG");
    EXPECT_EQ(platform::findDataFile(folder, "Test.Png"), folder + "TEST.PNG");
    EXPECT_EQ(platform::findDataFile(folder, "missing.png"), "");
    std::string contents;
    ASSERT_TRUE(platform::readDataFile(folder, "test.PNG", contents));
    EXPECT_EQ(contents, "upper");
}

TEST_F(DataFiles, NamesThatLeaveTheFolderAreRefused) {
    // Backslashes and a drive colon are refused on every platform, even where they are legal in a
    // file name.
    const char* unsafe[] = {"../outside.txt", "..",     "sub/file",        "/etc/passwd",
                            "a\\b",           "C:file", "..\\outside.txt", ""};
    for (const char* name : unsafe) {
        EXPECT_FALSE(platform::isSafeDataName(name)) << name;
        EXPECT_EQ(platform::findDataFile(folder, name), "") << name;
        EXPECT_EQ(platform::dataFilePathForWriting(folder, name), "") << name;
    }
    EXPECT_TRUE(platform::isSafeDataName("rock_LITE"));
    EXPECT_TRUE(platform::isSafeDataName("screen1.png"));
}

TEST_F(DataFiles, WritingReusesAnExistingFileOfAnyCase) {
    // Returning the existing spelling keeps a write from creating a second file that differs only
    // in case.
    EXPECT_EQ(platform::dataFilePathForWriting(folder, "test.png"), folder + "TEST.PNG");
    EXPECT_EQ(platform::dataFilePathForWriting(folder, "new.gfx"), folder + "new.gfx");
}

TEST(DataFolder, TrailingSlashIsNormalised) {
    EXPECT_EQ(platform::withTrailingSlash("scene"), "scene/");
    EXPECT_EQ(platform::withTrailingSlash("scene/"), "scene/");
    EXPECT_EQ(platform::withTrailingSlash("scene//"), "scene/");
    // The root must keep its slash, as stripping it would leave an empty path.
    EXPECT_EQ(platform::withTrailingSlash("/"), "/");
}

}  // namespace
