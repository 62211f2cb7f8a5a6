// The script interpreter on a loop program (arithmetic, comparisons, compound assignments,
// array reads and writes, while and for; no engine statements), timed beside the same
// program in Lua 5.4 (bench/loop.lua) when lua5.4 is installed. Both print the same total,
// which is checked, so the two timings are for the same work. Both report the processor time
// of the loop alone (Lua measures it with os.clock), so the Time columns compare directly
// even on a busy machine; Lua's start-up is not counted. The same loop.lua also runs as a Lua
// scene of the engine (script/lua: its sandbox, its timelines, the main chunk as a timeline),
// timed by its own os.clock, which must keep lua5.4's speed. Beside them, the compile time of a
// long && condition, which must grow linearly with its length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/report.h"
#include "script/lua/lua_scene.h"
#include "script/script_program.h"

namespace {

constexpr int kRounds = 20000;

const char* const kLoopScript = R"(
array a[256];
for (i = 0; i < 256; i++) a[i] = i % 17;
total = 0;
round = 0;
while (round < 20000) {
    for (i = 0; i < 256; i++) {
        v = a[i] * 3 + round % 7;
        if (v / 4 > 6 && v != 30) total += v - 20;
        else total += 1;
        a[i] = (v + i) % 17;
    }
    total %= 65536;
    round++;
}
print total;
)";

std::string printed;
void capturePrint(const std::string&, const std::string& text) {
    printed = text;
}

int32_t refuseRequests(void*, const CommandSlot&, bool, int32_t) {
    return 0;
}

double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The total the Lua twin computes, or -1 when it could not be run.
long luaTotal = -1;

void BM_ScriptInterpreter(benchmark::State& state) {
    platform::setReportSinkForTesting(&capturePrint);
    ScriptProgram program;
    if (program.parse(kLoopScript) != 0) {
        state.SkipWithError("the loop script does not parse");
        return;
    }
    CommandSink sink(&refuseRequests, nullptr);
    for (auto _ : state) {
        double start = threadSeconds();
        program.run(sink);
        state.SetIterationTime(threadSeconds() - start);
    }
    platform::setReportSinkForTesting(nullptr);
    long total = std::strtol(printed.c_str() + printed.find(':') + 1, nullptr, 10);
    state.counters["total"] = static_cast<double>(total);
    if (luaTotal >= 0 && total != luaTotal) state.SkipWithError("the script and Lua totals differ");
}

void BM_Lua54(benchmark::State& state) {
    std::string command = std::string("lua5.4 ") + VELORIN_SOURCE_DIR + "/bench/loop.lua " +
                          std::to_string(kRounds) + " 2>/dev/null";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        long total = -1;
        double seconds = 0;
        int fields = pipe ? std::fscanf(pipe, "%ld %lf", &total, &seconds) : 0;
        if (pipe) pclose(pipe);
        if (fields != 2) {
            state.SkipWithError("lua5.4 is not installed");
            return;
        }
        luaTotal = total;
        state.SetIterationTime(seconds);
    }
    state.counters["total"] = static_cast<double>(luaTotal);
}

// bench/loop.lua as a scene: the loop's seconds as it measures them with os.clock.
void BM_LuaScene(benchmark::State& state) {
    std::string text;
    if (!readScriptFile(std::string(VELORIN_SOURCE_DIR) + "/bench/loop.lua", text)) {
        state.SkipWithError("bench/loop.lua cannot be read");
        return;
    }
    platform::setReportSinkForTesting(&capturePrint);
    CommandSink sink(&refuseRequests, nullptr);
    long total = -1;
    for (auto _ : state) {
        LuaScene scene(std::string(VELORIN_SOURCE_DIR) + "/bench/", "loop.lua");
        printed.clear();
        if (!scene.compile(text)) {
            state.SkipWithError("bench/loop.lua does not compile");
            break;
        }
        scene.run(sink);
        double seconds = 0;
        if (std::sscanf(printed.c_str(), "script print: %ld %lf", &total, &seconds) != 2) {
            state.SkipWithError(("the scene printed no total: " + printed).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    platform::setReportSinkForTesting(nullptr);
    state.counters["total"] = static_cast<double>(total);
    if (luaTotal >= 0 && total != luaTotal) state.SkipWithError("the scene and Lua totals differ");
}

// Compiling (parse and compile, as --check and start-up do) a condition of n comparisons
// joined by &&: the time must grow linearly with n.
void BM_CompileConditionChain(benchmark::State& state) {
    std::string script = "a = 1; b = 2; if (a < b";
    for (int64_t i = 1; i < state.range(0); ++i) script += " && a < b";
    script += ") n = 1;";
    for (auto _ : state) {
        ScriptProgram program;
        if (program.parse(script) != 0) {
            state.SkipWithError("the condition does not parse");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_CompileConditionChain)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Lua first, so that the interpreter's run can compare its total with Lua's.
BENCHMARK(BM_Lua54)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptInterpreter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaScene)->UseManualTime()->Unit(benchmark::kMillisecond);
