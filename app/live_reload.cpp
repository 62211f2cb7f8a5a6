#include "app/live_reload.h"

#include <cstdio>

#include "commands/scene_commands.h"
#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "script/script_program.h"
#include "textures/texture_table.h"

LiveReload::LiveReload(Engine& engine, CommandExecutor execute, const SceneScript& script,
                       platform::FileWatch::Method method)
    : engine_(engine), execute_(execute), watch_(engine.dataFolder, method), script_(script) {
    if (script_.name.empty()) {
        script_.name = "script.txt";
        script_.language = SceneLanguage::Home;
    }
    // The file as it is named on disk, in whatever case --script gave it.
    std::string found = platform::findDataFile(engine.dataFolder, script_.name);
    scriptPath_ = found.empty() ? engine.dataFolder + script_.name : found;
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
        // Keeps the file name only: "scene/wall.png" gives "wall.png". Without a slash, npos + 1
        // wraps to 0 and the whole path stays.
        names += (names.empty() ? "" : ", ") + path.substr(path.find_last_of('/') + 1);
    }
    std::fprintf(stderr, "velorin: %s changed; reloading the scene\n", names.c_str());
    // Counts attempts: a reload that ends up keeping the old scene is included.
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
    if (platform::findDataFile(engine_.dataFolder, script_.name).empty()) {
        std::fprintf(stderr, "velorin: no %s in %s; keeping the scene\n", script_.name.c_str(),
                     engine_.dataFolder.c_str());
        return;
    }
    std::shared_ptr<ScriptFrontEnd> frontEnd =
        prepareSceneScript(engine_.dataFolder, script_, false);
    if (!frontEnd) {
        std::fprintf(stderr, "velorin: %s has errors; keeping the last scene\n",
                     script_.name.c_str());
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
    ScriptHost* host = startScriptFrontEnd(engine_, execute_, std::move(frontEnd));
    host->quitOnUnrecognised = false;
}
