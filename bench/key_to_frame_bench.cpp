// From a key press on a still slide to the next presented frame, beside the time of one drawn
// frame of the same slide.
//
// The engine (started once on a hidden 1200 x 800 window) skips still frames, as the program
// does, and sits in its wait for the next event when the press comes: another thread pushes a
// Page Down into the event queue 3 ms into the wait, and the clock runs from that push until
// the frame function has presented a frame. "DrawnFrame" is one call of the frame function with
// still frames not skipped: the same slide, drawn and swapped. Goal: the press answered within
// one frame at the wanted rate (16.7 ms at 60 frames a second), so KeyToPresentedFrame stays
// below that and close to DrawnFrame plus the 3 ms the wait had run. Needs a display: run under
// xvfb-run -a (or a display of one's own).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/input.h"
#include "app/main_loop.h"
#include "bench/shared_engine.h"
#include "engine/engine.h"
#include "platform/window.h"

namespace {
using Clock = std::chrono::steady_clock;

// The main loop's body until a frame is presented.
void runUntilPresented(Engine& engine) {
    platform::WindowMessage message;
    while (true) {
        if (platform::peekMessage(message)) {
            handleWindowMessage(&engine, message);
            continue;
        }
        if (renderFrame() == 1) return;
    }
}

void KeyToPresentedFrame(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    engine->skipStillFrames = true;
    engine->backgroundColor[2] = 0.4f;
    while (renderFrame() == 1) {
    }
    for (auto _ : state) {
        std::atomic<int64_t> pressedAt{0};
        std::thread presser([&pressedAt] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_PAGEDOWN;
            pressedAt = Clock::now().time_since_epoch().count();
            SDL_PushEvent(&event);
        });
        runUntilPresented(*engine);
        int64_t presented = Clock::now().time_since_epoch().count();
        presser.join();
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::duration(presented - pressedAt.load())).count());
        while (renderFrame() == 1) {  // back to still
        }
    }
}
BENCHMARK(KeyToPresentedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void DrawnFrame(benchmark::State& state) {
    Engine* engine = sharedEngine();
    if (!engine) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    engine->skipStillFrames = false;
    for (auto _ : state) renderFrame();
}
BENCHMARK(DrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
