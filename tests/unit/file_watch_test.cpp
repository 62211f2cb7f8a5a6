// Watching the files of a folder, by inotify and by polling: a watched file written in place
// or replaced by a rename is reported once; files not watched, and a poll before its second
// is up, report nothing.
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/temp_folder.h"

namespace {

using Method = platform::FileWatch::Method;

uint32_t fakeNow = 0;
uint32_t fakeTick() {
    return fakeNow;
}

// The changes reported within five seconds (inotify delivers at once; a poll needs its second,
// which the fake clock gives).
std::vector<std::string> changesWithin(platform::FileWatch& watch) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        fakeNow += platform::FileWatch::kPollMilliseconds;
        std::vector<std::string> changed = watch.takeChanges();
        if (!changed.empty() || std::chrono::steady_clock::now() > deadline) return changed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class FileWatchTest : public ::testing::TestWithParam<Method> {
  protected:
    void SetUp() override { platform::setClockForTesting(&fakeTick, nullptr); }
    void TearDown() override { platform::setClockForTesting(nullptr, nullptr); }
    TempFolder folder{"file_watch"};
};

TEST_P(FileWatchTest, ReportsAWatchedFileWrittenOrReplacedAndNothingElse) {
    folder.write("script.txt", "print 1;");
    folder.write("crate.png", "png");
    platform::FileWatch watch(folder.path(), GetParam());
    ASSERT_EQ(watch.method(), GetParam());
    watch.watch(folder.file("script.txt"));
    EXPECT_TRUE(watch.takeChanges().empty());

    folder.write("crate.png", "not watched");
    folder.write("script.txt", "print 22;");
    EXPECT_EQ(changesWithin(watch), std::vector<std::string>{folder.file("script.txt")});

    // An editor's save: a new file renamed over the old one.
    folder.write("script.new", "print 333;");
    ASSERT_EQ(std::rename(folder.file("script.new").c_str(), folder.file("script.txt").c_str()), 0);
    EXPECT_EQ(changesWithin(watch), std::vector<std::string>{folder.file("script.txt")});
    EXPECT_TRUE(watch.takeChanges().empty()) << "each change is reported once";

    watch.forgetAll();
    folder.write("script.txt", "print 4444;");
    fakeNow += platform::FileWatch::kPollMilliseconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(watch.takeChanges().empty()) << "no longer watched";
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FileWatchTest,
                         ::testing::Values(Method::Notify, Method::Poll),
                         [](const ::testing::TestParamInfo<Method>& info) {
                             return info.param == Method::Notify ? "Notify" : "Poll";
                         });

TEST(FileWatchPoll, LooksOnlyOncePerSecondOfTheTick) {
    platform::setClockForTesting(&fakeTick, nullptr);
    TempFolder folder("file_watch_poll");
    folder.write("script.txt", "a");
    platform::FileWatch watch(folder.path(), Method::Poll);
    watch.watch(folder.file("script.txt"));
    folder.write("script.txt", "bb");
    fakeNow += platform::FileWatch::kPollMilliseconds - 1;
    EXPECT_TRUE(watch.takeChanges().empty()) << "the second is not up";
    fakeNow += 1;
    EXPECT_EQ(watch.takeChanges().size(), 1u);
    platform::setClockForTesting(nullptr, nullptr);
}

TEST(FileWatchNotify, FallsBackToPollingWhenTheFolderCannotBeWatched) {
    platform::FileWatch watch("/nonexistent-velorin-folder/", Method::Notify);
    EXPECT_EQ(watch.method(), Method::Poll);
    EXPECT_TRUE(watch.takeChanges().empty());
}

}  // namespace
