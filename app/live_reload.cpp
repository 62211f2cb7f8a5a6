#include "app/live_reload.h"

#include <cstdio>

#include "commands/scene_commands.h"
#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "script/script_program.h"
#include "textures/texture_table.h"

LiveReload::LiveReload(Engine& engine, CommandExecutor execute, platform::FileWatch::Method method)
    : engine_(engine),
      execute_(execute),
      watch_(engine.dataFolder, method),
      scriptPath_(engine.dataFolder + "script.txt") {
    for (int i = 0; i < kTextureCount; ++i) engineTextures_[i] = engine.textures[i].inUse != 0;
    platform::startRecordingFoundDataFiles();
}

void LiveReload::start() {
    platform::takeFoundDataFiles();
    watch_.forgetAll();
    watch_.watch(scriptPath_);
    loadScene();
}

void LiveReload::poll() {
    watchFilesFound();
    std::vector<std::string> changed = watch_.takeChanges();
    if (changed.empty()) return;
    std::string names;
    for (const std::string& path : changed) {
        names += (names.empty() ? "" : ", ") + path.substr(path.find_last_of('/') + 1);
    }
    std::fprintf(stderr, "velorin: %s changed; reloading the scene\n", names.c_str());
    ++reloads_;
    loadScene();
}

void LiveReload::watchFilesFound() {
    for (const std::string& path : platform::takeFoundDataFiles()) watch_.watch(path);
}

void LiveReload::freeSceneTextures() {
    for (int i = 0; i < kTextureCount; ++i) {
        if (engine_.textures[i].inUse && !engineTextures_[i]) freeTexture(engine_, i);
    }
}

void LiveReload::loadScene() {
    std::string text;
    if (!platform::readDataFile(engine_.dataFolder, "script.txt", text)) {
        std::fprintf(stderr, "velorin: no script.txt in %s; keeping the scene\n",
                     engine_.dataFolder.c_str());
        return;
    }
    auto program = std::make_shared<ScriptProgram>();
    if (program->parse(text, false) != 0) {
        std::fprintf(stderr, "velorin: script.txt has errors; keeping the last scene\n");
        return;
    }
    // The old script stops with its host; then the scene goes as with `delete all` (its music
    // stops), and its textures and sounds with it, so that files changed on disk are read again.
    releaseContents(engine_);
    engine_.changedSinceFrame = true;  // the emptied scene is drawn even if the new one is still
    freeSceneTextures();
    engine_.sounds.releaseAll();
    watch_.forgetAll();
    watch_.watch(scriptPath_);
    platform::takeFoundDataFiles();  // what the old scene found; the new one records afresh
    ScriptHost* host = startParsedScript(engine_, execute_, std::move(program));
    host->quitOnUnrecognised = false;
}
