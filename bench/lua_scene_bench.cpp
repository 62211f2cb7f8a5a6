// A waiting request from a Lua scene beside the same request from script.txt: a scene asking
// 5000 `status` answers in a loop, played through the script host, its ring and the real
// command dispatch, with this thread serving the ring as the render thread's frames do. Each
// iteration is one whole run of the scene, from its thread's start to its end; a scene with
// an empty loop is timed the same way, so its start-up can be taken off. Lua's cost per
// answer must stay within 1.5 times the home language's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "commands/command_dispatch.h"
#include "engine/engine.h"
#include "platform/report.h"
#include "script/lua/lua_scene.h"
#include "script/script_host.h"
#include "script/script_program.h"

namespace {

constexpr int kAnswers = 5000;

const std::string kHomeLoop =
    "for (i = 0; i < " + std::to_string(kAnswers) + "; i++) x = x + status cObjPX (0);\nprint x;\n";
const std::string kLuaLoop = "local x = 0\nfor i = 1, " + std::to_string(kAnswers) +
                             " do x = x + status('cObjPX', 0) end\nprint(x)\n";
const std::string kHomeEmpty = "for (i = 0; i < 1; i++) x = x + 1;\nprint x;\n";
const std::string kLuaEmpty = "local x = 0\nfor i = 1, 1 do x = x + 1 end\nprint(x)\n";

void dropReport(const std::string&, const std::string&) {}

std::shared_ptr<ScriptFrontEnd> frontEndOf(bool lua, const std::string& text) {
    if (lua) {
        auto scene = std::make_shared<LuaScene>("/nonexistent-velorin-bench/", "script.lua");
        if (!scene->compile(text)) return nullptr;
        return scene;
    }
    auto program = std::make_shared<ScriptProgram>();
    if (program->parse(text) != 0) return nullptr;
    return homeLanguageFrontEnd(std::move(program));
}

void playWholeRuns(benchmark::State& state, bool lua, const std::string& text) {
    platform::setReportSinkForTesting(&dropReport);
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<ScriptFrontEnd> frontEnd = frontEndOf(lua, text);
        if (!frontEnd) {
            state.SkipWithError("the scene does not compile");
            break;
        }
        int before = runningScriptThreads();
        state.ResumeTiming();
        startScriptFrontEnd(engine, &commands::executeCommand, std::move(frontEnd));
        while (runningScriptThreads() > before) {
            engine.frameTime += 10;
            pollScriptHost(engine, ServeLimit{4, false});
        }
    }
    engine.collections.remove(CollectionKind::ScriptHost, 0);
    platform::setReportSinkForTesting(nullptr);
}

void BM_StatusAnswers_Home(benchmark::State& state) {
    playWholeRuns(state, false, kHomeLoop);
}
void BM_StatusAnswers_Lua(benchmark::State& state) {
    playWholeRuns(state, true, kLuaLoop);
}
void BM_EmptyRun_Home(benchmark::State& state) {
    playWholeRuns(state, false, kHomeEmpty);
}
void BM_EmptyRun_Lua(benchmark::State& state) {
    playWholeRuns(state, true, kLuaEmpty);
}

}  // namespace

BENCHMARK(BM_EmptyRun_Home)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRun_Lua)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusAnswers_Home)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusAnswers_Lua)->UseRealTime()->Unit(benchmark::kMillisecond);
