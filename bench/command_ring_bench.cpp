// The command ring's own cost and what it means for a scene set up with waiting expressions.
//   WaitingRequestRoundTrip: one waiting request from a script thread, answered by a render
//     thread that serves the ring; the ring alone, no command behind it.
//   PlainRoundTrip: the yardstick, the same hand-over through a plain mutex and condition
//     variable.
//   TwoHundredLoadsThroughFrames: the engine's own frames (hidden window, real clock) until a
//     script of 200 `load ("crate")` has been answered; the wall time one such set-up takes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/main_loop.h"
#include "commands/command_dispatch.h"
#include "engine/collections.h"
#include "engine/engine.h"
#include "script/command_queue.h"
#include "script/script_host.h"
#include "shared_engine.h"

namespace {

CommandSlot statusRequest(float value) {
    CommandSlot request;
    request.state = 53;
    request.name[0] = 'q';
    request.a0 = value;
    return request;
}

void WaitingRequestRoundTrip(benchmark::State& state) {
    auto queue = std::make_unique<CommandQueue>();
    queue->setPace(CommandQueue::Pace::Busy);
    std::atomic<bool> done{false};
    std::thread render([&] {
        const RingSlot* stuck = nullptr;
        while (!done.load()) {
            queue->serve(
                [](uint8_t, const char*, const float* a, int32_t& result) {
                    result = static_cast<int32_t>(a[0]) + 1;
                    return true;
                },
                ServeLimit{4, false}, stuck);
        }
    });
    float value = 0;
    for (auto _ : state) {
        value = static_cast<float>(queue->submitCommand(statusRequest(value), true) % 1000);
        benchmark::DoNotOptimize(value);
    }
    done = true;
    queue->setPace(CommandQueue::Pace::Absent);
    render.join();
}
BENCHMARK(WaitingRequestRoundTrip)->UseRealTime();

void PlainRoundTrip(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable changed;
    int request = 0, answer = 0;
    bool asked = false, done = false;
    std::thread render([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return asked || done; });
            if (done) return;
            answer = request + 1;
            asked = false;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        request = answer % 1000;
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !asked; });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    render.join();
}
BENCHMARK(PlainRoundTrip)->UseRealTime();

std::string fileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void TwoHundredLoadsThroughFrames(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display");
        return;
    }
    const std::string demo = std::string(VELORIN_SOURCE_DIR) + "/demo/Data/";
    for (const char* file : {"crate.gfx", "crate.png", "crate_LITE.png"}) {
        std::ofstream(engine->dataFolder + file, std::ios::binary) << fileContents(demo + file);
    }
    std::ofstream(engine->dataFolder + "script.txt")
        << "n = delete all;\nfor (i = 0; i < 200; i++) x = load (\"crate\");\nscene key_rt (7);\n";
    int frames = 0;
    for (auto _ : state) {
        engine->keyRight = 0;
        startScript(*engine, &commands::executeCommand);
        while (engine->keyRight != 7) frames += renderFrame();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(TwoHundredLoadsThroughFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
