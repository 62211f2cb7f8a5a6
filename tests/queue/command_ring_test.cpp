// The command ring between a real script thread and the render side, with a recording
// executor in place of the command dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "queue_test_support.h"
#include "script/command_queue.h"

namespace {

// The render side: records the a0 of every request it executes and answers with a result.
struct Recorder {
    std::vector<int> executed;
    std::vector<std::string> names;

    // Passes on what executePending returns: null when the poll ended normally, or the slot whose
    // request the executor refused.
    const RingSlot* drain(CommandQueue& queue) {
        return queue.executePending(
            [this](uint8_t, const char* name, const float* a, int32_t& result) {
                // Recorded before the verdict, so a refused request shows up in the lists too. The
                // result is ten times the number recorded so far, which tells the calls apart: the
                // 100th gives 1000.
                executed.push_back(static_cast<int>(a[0]));
                names.push_back(name);
                result = static_cast<int32_t>(executed.size()) * 10;
                return std::string(name) != "unknown";
            });
    }
};

int pendingSlots(const CommandQueue& queue) {
    int pending = 0;
    for (int i = 0; i < CommandQueue::kSlotCount; ++i) {
        if (queue.slot(i).state.load(std::memory_order_acquire) != kSlotFree) ++pending;
    }
    return pending;
}

TEST(CommandRing, BurstOf150FillsTheRingThenRunsEverythingInOrder) {
    ShortSleeps sleeps;
    CommandQueue queue;
    std::atomic<int> submitted{0};
    std::thread script([&] {
        for (int i = 0; i < 150; ++i) {
            queue.submitCommand(makeRequest(1, "position", static_cast<float>(i)), false);
            submitted.fetch_add(1);
        }
    });

    ASSERT_TRUE(waitUntil([&] { return submitted.load() == 100; }));
    // Gives a 101st submission time to slip through if the full ring did not hold it back. With
    // sleeps cut to 1 ms the script looks for room many times in this span.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(submitted.load(), 100) << "the 101st submission must wait for a free slot";
    EXPECT_EQ(pendingSlots(queue), 100);

    Recorder recorder;
    // One poll is not enough: 50 requests are still outside the ring and enter as slots come free.
    EXPECT_TRUE(
        keepUntil([&] { return recorder.executed.size() == 150; }, [&] { recorder.drain(queue); }));
    script.join();
    std::vector<int> expected;
    for (int i = 0; i < 150; ++i) expected.push_back(i);
    EXPECT_EQ(recorder.executed, expected);
    EXPECT_EQ(pendingSlots(queue), 0);
    // 150 requests on 100 slots make one full round and 50 slots more.
    EXPECT_EQ(queue.readIndex(), 50);
}

TEST(CommandRing, WaitingRequestAfter99ReturnsOnlyOnceAllOfThemRan) {
    ShortSleeps sleeps;
    CommandQueue queue;
    std::atomic<int> answer{-1};
    std::thread script([&] {
        // These 99 and the waiting request fill the 100 slots exactly, so no submission has to
        // wait for room.
        for (int i = 0; i < 99; ++i) {
            queue.submitCommand(makeRequest(1, "blend", static_cast<float>(i)), false);
        }
        answer = queue.submitCommand(makeRequest(53, "keystate", 99), true);
    });

    ASSERT_TRUE(waitUntil([&] { return pendingSlots(queue) == 100; }));
    EXPECT_EQ(answer.load(), -1) << "the waiting request cannot return before its poll";

    Recorder recorder;
    ASSERT_TRUE(keepUntil([&] { return answer.load() != -1; }, [&] { recorder.drain(queue); }));
    script.join();
    ASSERT_EQ(recorder.executed.size(), 100u);
    EXPECT_EQ(recorder.executed.back(), 99);
    EXPECT_EQ(answer.load(), 1000) << "the 100th request's own result comes back";
}

TEST(CommandRing, OnePollRunsEveryConsecutivePendingRequestAndWrapsAround) {
    CommandQueue queue;
    Recorder recorder;
    // Run the ring round once so that the next burst crosses from slot 99 to slot 0.
    for (int i = 0; i < 95; ++i) queue.submitCommand(makeRequest(0, "start", 0), false);
    // The read index is now 95. The next ten requests take slots 95 to 99 and 0 to 4, which leaves
    // it at 5. There is no second thread here, so a burst must fit the free slots, or
    // submitCommand would wait for a poll that cannot come.
    recorder.drain(queue);
    recorder.executed.clear();

    for (int i = 0; i < 10; ++i) {
        queue.submitCommand(makeRequest(0, "start", static_cast<float>(i)), false);
    }
    EXPECT_EQ(recorder.drain(queue), nullptr);
    EXPECT_EQ(recorder.executed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(queue.readIndex(), 5);
}

// A script blocked on a full ring refills each slot as soon as it is freed: those requests
// belong to the next poll, or what one poll takes would depend on the threads' timing.
TEST(CommandRing, APollLeavesWhatIsSubmittedWhileItRunsToTheNextPoll) {
    CommandQueue queue;
    for (int i = 0; i < CommandQueue::kSlotCount; ++i) {
        queue.submitCommand(makeRequest(1, "position", static_cast<float>(i)), false);
    }
    std::vector<int> executed;
    auto execute = [&](uint8_t, const char*, const float* a, int32_t&) {
        executed.push_back(static_cast<int>(a[0]));
        // Slot 0 is free again from the second request on: the script refills it at once.
        if (executed.size() == 2) queue.submitCommand(makeRequest(1, "position", 100), false);
        return true;
    };
    EXPECT_EQ(queue.executePending(execute), nullptr);
    EXPECT_EQ(executed.size(), 100u);
    EXPECT_EQ(queue.slot(0).state.load(), 1) << "the refill waits for the next poll";
    EXPECT_EQ(queue.executePending(execute), nullptr);
    EXPECT_EQ(executed.back(), 100);
}

// A busy script whose requests never let the ring run empty (each one executed is replaced at
// once) cannot hold a poll beyond its limit: with no budget a poll serves one round of what was
// pending, with a budget it ends when the budget is spent.
TEST(CommandRing, AScriptThatKeepsTheRingFullCannotHoldAPollBeyondItsLimit) {
    constexpr long kRefills = 5000000;  // far more than a millisecond can execute
    struct Case {
        const char* name;
        ServeLimit limit;
    };
    const Case cases[] = {{"no budget", ServeLimit{0, false}}, {"1 ms", ServeLimit{1, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandQueue queue;
        queue.setPace(CommandQueue::Pace::Busy);
        // One slot stays free, so that the refill made while a request runs never waits for
        // the very slot being executed.
        constexpr int kPending = CommandQueue::kSlotCount - 1;
        for (int i = 0; i < kPending; ++i) queue.submitCommand(makeRequest(1, "position"), false);
        long executed = 0;
        auto execute = [&](uint8_t, const char*, const float*, int32_t&) {
            if (++executed < kRefills) queue.submitCommand(makeRequest(1, "position"), false);
            return true;
        };
        const RingSlot* unrecognised = nullptr;
        EXPECT_EQ(queue.serve(execute, c.limit, unrecognised), ServeEnd::Limit);
        EXPECT_LT(executed, kRefills / 10);
        if (c.limit.milliseconds == 0) {
            EXPECT_EQ(executed, kPending);
        }
    }
}

// Under the fixed step a poll waits for the script's requests, however long it computes
// between them; it still ends when its waits add up to its limit (a script that computes a
// little between requests, for ever) or when it has executed its count (a script that refills
// the ring faster than it drains, which is never waited for). The script's own time is real
// time here, and the test bounds only what was served, never how long it took.
TEST(CommandRing, AFixedStepPollEndsOnItsWaitsInAllOrOnItsCount) {
    constexpr long kRequests = 2000;  // far more than either limit lets through
    {
        SCOPED_TRACE("waits in all");
        CommandQueue queue;
        queue.setPace(CommandQueue::Pace::Busy);
        std::atomic<bool> stop{false};
        std::thread script([&] {
            for (long i = 0; i < kRequests && !stop.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                queue.submitCommand(makeRequest(1, "position"), false);
            }
            queue.setPace(CommandQueue::Pace::Absent);
        });
        long executed = 0;
        auto execute = [&](uint8_t, const char*, const float*, int32_t&) {
            ++executed;
            return true;
        };
        const RingSlot* unrecognised = nullptr;
        // Each wait is far below the limit: only their sum reaches it.
        EXPECT_EQ(queue.serve(execute, ServeLimit{200, true, 0}, unrecognised), ServeEnd::Limit);
        EXPECT_LT(executed, kRequests);
        stop = true;
        script.join();
    }
    {
        SCOPED_TRACE("count");
        CommandQueue queue;
        queue.setPace(CommandQueue::Pace::Busy);
        constexpr int kPending = CommandQueue::kSlotCount - 1;
        for (int i = 0; i < kPending; ++i) queue.submitCommand(makeRequest(1, "position"), false);
        long executed = 0;
        auto execute = [&](uint8_t, const char*, const float*, int32_t&) {
            if (++executed < kRequests * 100)
                queue.submitCommand(makeRequest(1, "position"), false);
            return true;
        };
        const RingSlot* unrecognised = nullptr;
        EXPECT_EQ(queue.serve(execute, ServeLimit{60000, true, 1000}, unrecognised),
                  ServeEnd::Limit);
        EXPECT_GE(executed, 1000);
        EXPECT_LT(executed, 1000 + CommandQueue::kSlotCount);
    }
}

TEST(CommandRing, WaitingRequestGetsTheResultBackThroughA0) {
    ShortSleeps sleeps;
    CommandQueue queue;
    std::atomic<int> answer{0};
    std::thread script([&] { answer = queue.submitCommand(makeRequest(53, "q"), true); });
    ASSERT_TRUE(waitUntil([&] { return pendingSlots(queue) == 1; }));
    // The answer starts at 0, so -7 can only have come from this executor, and it shows that the
    // sign survives the way back.
    queue.executePending([](uint8_t, const char*, const float*, int32_t& result) {
        result = -7;
        return true;
    });
    script.join();
    EXPECT_EQ(answer.load(), -7);
}

// Every answer must be the one written for its own request: a render side that marked a slot
// free before writing the result would now and then hand back the request's own a0. The
// script side looks again without resting, so it reads a slot the moment it is freed. The ring
// has one writer, so each ring has one script thread; several rings run side by side (one per
// two cores, so that none of the threads waits for a core) to give the race more chances.
TEST(CommandRing, ThousandsOfWaitingRequestsEachGetTheirOwnAnswer) {
    platform::setClockForTesting(nullptr, [](uint32_t) {});
    constexpr int kRequests = 100000;
    const int rings =
        std::max(1, std::min(4, static_cast<int>(std::thread::hardware_concurrency()) / 2));
    std::vector<std::unique_ptr<CommandQueue>> queues;
    std::vector<std::vector<int>> wrong(rings);
    std::vector<std::thread> threads;
    for (int r = 0; r < rings; ++r) queues.push_back(std::make_unique<CommandQueue>());
    for (int r = 0; r < rings; ++r) {
        CommandQueue& queue = *queues[r];
        std::vector<int>& wrongHere = wrong[r];
        auto scriptDone = std::make_shared<std::atomic<bool>>(false);
        threads.emplace_back([&queue, &wrongHere, scriptDone] {
            for (int i = 0; i < kRequests; ++i) {
                // Some statements between the waits, so that answers come from all over the ring.
                if (i % 7 == 0) queue.submitCommand(makeRequest(1, "position", -1), false);
                int32_t answer = queue.submitCommand(
                    makeRequest(53, "cObjPX", static_cast<float>(i), static_cast<float>(i % 5)),
                    true);
                if (answer != i * 3 + i % 5 + 1) wrongHere.push_back(i);
            }
            *scriptDone = true;
        });
        threads.emplace_back([&queue, scriptDone] {
            auto answer = [](uint8_t, const char*, const float* a, int32_t& result) {
                result = static_cast<int32_t>(a[0]) * 3 + static_cast<int32_t>(a[1]) + 1;
                return true;
            };
            while (!scriptDone->load()) queue.executePending(answer);
        });
    }
    for (std::thread& thread : threads) thread.join();
    platform::setClockForTesting(nullptr, nullptr);
    for (int r = 0; r < rings; ++r) {
        EXPECT_TRUE(wrong[r].empty())
            << "ring " << r << ": " << wrong[r].size() << " wrong answers, the first for request "
            << wrong[r].front();
    }
}

TEST(CommandRing, EmptyNameCompletesWithZeroWithoutExecuting) {
    CommandQueue queue;
    queue.submitCommand(makeRequest(1, "", 3), false);
    queue.submitCommand(makeRequest(1, "active", 4), false);
    Recorder recorder;
    EXPECT_EQ(recorder.drain(queue), nullptr);
    EXPECT_EQ(recorder.executed, std::vector<int>{4});
    // a0 went in as 3, and 0 is the answer to an empty name. The slot is freed and the poll moves
    // on, so "active" runs in the same drain.
    EXPECT_EQ(queue.slot(0).a0, 0.0f);
    EXPECT_EQ(queue.slot(0).state.load(), kSlotFree);
}

TEST(CommandRing, UnrecognisedRequestStaysPendingAndStopsThePoll) {
    CommandQueue queue;
    queue.submitCommand(makeRequest(1, "first", 1), false);
    queue.submitCommand(makeRequest(1, "unknown", 2), false);
    queue.submitCommand(makeRequest(1, "third", 3), false);
    Recorder recorder;
    const RingSlot* stuck = recorder.drain(queue);
    ASSERT_NE(stuck, nullptr);
    EXPECT_STREQ(stuck->name, "unknown");
    EXPECT_EQ(stuck->state.load(), 1) << "the slot keeps its kind: still pending";
    // "first" has run and freed slot 0. The index rests on the refused request in slot 1, so
    // "third" behind it is not reached.
    EXPECT_EQ(queue.readIndex(), 1);
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"first", "unknown"}));
}

TEST(CommandRing, OverlongNameIsCutAtTheSlotsEnd) {
    CommandQueue queue;
    CommandSlot request = makeRequest(0, "x");
    std::memset(request.name, 'a', kCommandNameSize);  // no terminator at all
    queue.submitCommand(request, false);
    Recorder recorder;
    recorder.drain(queue);
    ASSERT_EQ(recorder.names.size(), 1u);
    // The last byte goes to the terminator, which leaves kCommandNameSize - 1 letters. Without it,
    // reading the name would run on past the field.
    EXPECT_EQ(recorder.names[0], std::string(kCommandNameSize - 1, 'a'));
}

// Text attached before a request travels with that request alone, across the ring's wrap,
// while the script thread keeps submitting; a request without text comes with none, and an
// oversized text is cut at the ring's bound.
TEST(CommandRing, TextTravelsWithItsOwnRequestOnly) {
    ShortSleeps sleeps;
    CommandQueue queue;
    constexpr int kCount = 450;
    auto textOf = [](int i) {
        return i % 3 == 2 ? std::string() : std::string(i % 50 + 1, char('a' + i % 26));
    };
    std::thread script([&] {
        CommandSink sink = queue.sink();
        ASSERT_TRUE(sink.carriesText());
        for (int i = 0; i < kCount; ++i) {
            const std::string text = textOf(i);
            if (!text.empty()) sink.attachText(text.data(), text.size());
            sink.submit(makeRequest(1, "position", static_cast<float>(i)), i % 7 == 0);
        }
        const std::string huge(CommandQueue::kSlotTextLimit + 10, 'z');
        sink.attachText(huge.data(), huge.size());
        sink.submit(makeRequest(1, "position", kCount), true);
    });
    std::vector<std::string> texts;
    EXPECT_TRUE(keepUntil([&] { return texts.size() == kCount + 1; },
                          [&] {
                              queue.executePending(
                                  [&](uint8_t, const char*, const float*, int32_t&) {
                                      texts.push_back(queue.textOf(queue.slot(queue.readIndex())));
                                      return true;
                                  });
                          }));
    script.join();
    ASSERT_EQ(texts.size(), std::size_t(kCount + 1));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(texts[i], textOf(i)) << "request " << i;
    EXPECT_EQ(texts[kCount].size(), CommandQueue::kSlotTextLimit);
}

}  // namespace
