#include "script/script_host.h"

#include <atomic>
#include <string>

#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/fixed_step.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/script_program.h"

namespace {

constexpr std::size_t kScriptStackBytes = 64000;

std::atomic<int> scriptThreads{0};

}  // namespace

// The state the script thread uses, shared between the host and the thread.
struct ScriptHost::Run {
    CommandQueue queue;
    ScriptBody body;
    std::shared_ptr<ScriptFrontEnd> frontEnd;  // null for a bare body
};

// Thread entry; the argument is the thread's own share of the run. The ring was set up free
// and at index 0 when the run was made and nothing else writes to it before this thread
// submits, so it is not reset again here (the read index belongs to the render thread, which
// may already be polling).
void ScriptHost::runScript(void* argument) {
    std::unique_ptr<std::shared_ptr<Run>> run(static_cast<std::shared_ptr<Run>*>(argument));
    platform::seedRandom(platform::startingSeed());
    (*run)->body((*run)->queue.sink());
    (*run)->queue.setPace(CommandQueue::Pace::Absent);
    platform::noteScriptFinished();
    scriptThreads.fetch_sub(1);
}

ScriptHost::ScriptHost(Engine& engine, CommandExecutor execute)
    : engine(&engine),
      // The first frame polls, so that a scene set up without sleeping is there in frame one.
      nextPoll(engine.frameTime),
      execute_(execute),
      run_(std::make_shared<Run>()) {}

ScriptHost::~ScriptHost() {
    run_->queue.requestStop();
    if (run_->frontEnd) run_->frontEnd->requestStop();
}

bool ScriptHost::startThread(ScriptBody body) {
    return startThread(std::move(body), kScriptStackBytes);
}

bool ScriptHost::startFrontEnd(std::shared_ptr<ScriptFrontEnd> frontEnd) {
    run_->frontEnd = frontEnd;
    std::size_t stack = frontEnd->stackBytes();
    return startThread([frontEnd](const CommandSink& sink) { frontEnd->run(sink); }, stack);
}

bool ScriptHost::startThread(ScriptBody body, std::size_t stackBytes) {
    run_->body = std::move(body);
    auto* shared = new std::shared_ptr<Run>(run_);
    // Running from before its first instruction, so that lockstep waits for its first rest.
    platform::noteScriptStarted();
    run_->queue.setPace(CommandQueue::Pace::Busy);
    scriptThreads.fetch_add(1);
    if (!platform::startThread(&runScript, shared, stackBytes)) {
        run_->queue.setPace(CommandQueue::Pace::Absent);
        scriptThreads.fetch_sub(1);
        platform::noteScriptFinished();
        delete shared;
        return false;
    }
    running = 1;
    return true;
}

CommandQueue& ScriptHost::queue() {
    return run_->queue;
}

ServeEnd ScriptHost::poll(ServeLimit limit) {
    Engine& engine = *this->engine;
    // Compared as a signed difference so that the wrap of the 32-bit tick never stalls polling.
    if (static_cast<int32_t>(engine.frameTime - nextPoll) < 0) return ServeEnd::Rested;
    nextPoll = engine.frameTime + pollPeriod;

    const RingSlot* unrecognised = nullptr;
    ServeEnd end = run_->queue.serve(
        [&engine, this](uint8_t kind, const char* name, const float* arguments, int32_t& result) {
            // The slot being executed is the one at the read index.
            CommandQueue& queue = run_->queue;
            const std::string& text = queue.textOf(queue.slot(queue.readIndex()));
            engine.requestText = text.empty() ? nullptr : &text;
            const int status = execute_(engine, kind, name, arguments, result);
            engine.requestText = nullptr;
            return status == 0;
        },
        limit, unrecognised);
    if (unrecognised) {
        running = 0;
        // Named with its place, as the parser names a syntax error's line.
        int32_t line = run_->queue.lineOf(*unrecognised);
        std::string place =
            run_->frontEnd ? run_->frontEnd->placeOf(line) : ScriptFrontEnd::placeOfLine(line);
        // What the command's handler found out comes too (a `load` without its file says which
        // files it looked for), so the real reason shows without --verbose.
        std::string because =
            engine.unrecognisedBecause.empty() ? std::string() : "\n" + engine.unrecognisedBecause;
        reportScriptError(place, std::string("unrecognized command: <") + unrecognised->name + ">" +
                                     because);
        if (quitOnUnrecognised) platform::postQuit();
    } else if (run_->queue.endOfRunDue()) {
        // The script's exit: the run ends as the scene's stop ends it, nothing drawn after.
        running = 0;
        engine.running = 0;
    }
    return end;
}

ScriptHost* scriptHost(Engine& engine) {
    return engine.collections.get<ScriptHost>(CollectionKind::ScriptHost, 0);
}

ServeEnd pollScriptHost(Engine& engine, ServeLimit limit) {
    ScriptHost* host = scriptHost(engine);
    if (host && host->running) return host->poll(limit);
    return ServeEnd::Rested;
}

void releaseScriptHost(ScriptHost* host) {
    delete host;
}

namespace {
// The old host goes first; its thread, if any, keeps its own run and is told to stop.
ScriptHost* replaceHost(Engine& engine, CommandExecutor execute) {
    engine.collections.remove(CollectionKind::ScriptHost, 0);
    auto* host = new ScriptHost(engine, execute);
    engine.collections.put(CollectionKind::ScriptHost, 0, host, &releaseScriptHost);
    return host;
}

// The home language's program: the thread shares it, so it stays alive as long as the thread
// needs it.
class HomeLanguage : public ScriptFrontEnd {
  public:
    explicit HomeLanguage(std::shared_ptr<ScriptProgram> program) : program_(std::move(program)) {}
    void run(const CommandSink& sink) override { program_->run(sink); }

  private:
    std::shared_ptr<ScriptProgram> program_;
};

void startProgram(ScriptHost& host, std::shared_ptr<ScriptProgram> program) {
    if (!host.startFrontEnd(homeLanguageFrontEnd(std::move(program)))) platform::postQuit();
}
}  // namespace

void startScript(Engine& engine, CommandExecutor execute) {
    ScriptHost* host = replaceHost(engine, execute);
    std::string text;
    if (!platform::readDataFile(engine.dataFolder, "script.txt", text)) {
        platform::verboseLog("script", engine.dataFolder + "script.txt: not found, no script runs");
        return;
    }
    // Parsed here on the main thread; the errors are reported by the parser itself.
    auto program = std::make_shared<ScriptProgram>();
    if (program->parse(text) != 0 || program->errorCount() != 0) return;
    startProgram(*host, std::move(program));
}

ScriptHost* startParsedScript(Engine& engine, CommandExecutor execute,
                              std::shared_ptr<ScriptProgram> program) {
    ScriptHost* host = replaceHost(engine, execute);
    startProgram(*host, std::move(program));
    return host;
}

ScriptHost* startScriptFrontEnd(Engine& engine, CommandExecutor execute,
                                std::shared_ptr<ScriptFrontEnd> frontEnd) {
    ScriptHost* host = replaceHost(engine, execute);
    if (!host->startFrontEnd(std::move(frontEnd))) platform::postQuit();
    return host;
}

std::shared_ptr<ScriptFrontEnd> homeLanguageFrontEnd(std::shared_ptr<ScriptProgram> program) {
    return std::make_shared<HomeLanguage>(std::move(program));
}

int runningScriptThreads() {
    return scriptThreads.load();
}
