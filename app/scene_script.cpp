#include "app/scene_script.h"

#include <strings.h>

#include "commands/command_names.h"
#include "commands/creation_commands.h"
#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "script/lua/lua_scene.h"
#include "script/script_program.h"

namespace {
constexpr const char* kHomeScript = "script.txt";
constexpr const char* kLuaScript = "script.lua";
}  // namespace

SceneLanguage languageOfScript(const std::string& name) {
    bool lua = name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".lua") == 0;
    return lua ? SceneLanguage::Lua : SceneLanguage::Home;
}

SceneScript chooseSceneScript(const std::string& dataFolder, const std::string& requested) {
    SceneScript script;
    if (!requested.empty()) {
        if (platform::findDataFile(dataFolder, requested).empty()) {
            script.error = "--script " + requested + ": no such file in " + dataFolder;
            return script;
        }
        script.name = requested;
        script.language = languageOfScript(requested);
        return script;
    }
    bool home = !platform::findDataFile(dataFolder, kHomeScript).empty();
    bool lua = !platform::findDataFile(dataFolder, kLuaScript).empty();
    if (home && lua) {
        script.error = std::string("both ") + kHomeScript + " and " + kLuaScript + " are in " +
                       dataFolder + "; name the one to play with --script NAME";
        return script;
    }
    if (home || lua) {
        script.name = home ? kHomeScript : kLuaScript;
        script.language = home ? SceneLanguage::Home : SceneLanguage::Lua;
    }
    return script;
}

std::shared_ptr<ScriptFrontEnd> prepareSceneScript(const std::string& dataFolder,
                                                   const SceneScript& script, bool quitOnError) {
    std::string text;
    if (script.name.empty() || !platform::readDataFile(dataFolder, script.name, text)) {
        return nullptr;
    }
    if (script.language == SceneLanguage::Lua) {
        std::string path = platform::findDataFile(dataFolder, script.name);
        auto scene =
            std::make_shared<LuaScene>(dataFolder, path.substr(path.find_last_of('/') + 1));
        scene->quitOnError = quitOnError;
        if (!scene->compile(text)) return nullptr;
        return scene;
    }
    auto program = std::make_shared<ScriptProgram>();
    if (program->parse(text, quitOnError) != 0 || program->errorCount() != 0) return nullptr;
    return homeLanguageFrontEnd(std::move(program));
}

void startSceneScript(Engine& engine, CommandExecutor execute, const SceneScript& script) {
    if (script.name.empty() ||
        (script.language == SceneLanguage::Home && script.name == kHomeScript)) {
        startScript(engine, execute);
        return;
    }
    std::shared_ptr<ScriptFrontEnd> frontEnd = prepareSceneScript(engine.dataFolder, script, true);
    if (!frontEnd) {
        // No script, or errors already reported: an empty host, as startScript leaves one.
        engine.collections.remove(CollectionKind::ScriptHost, 0);
        engine.collections.put(CollectionKind::ScriptHost, 0, new ScriptHost(engine, execute),
                               &releaseScriptHost);
        return;
    }
    startScriptFrontEnd(engine, execute, std::move(frontEnd));
}

int checkSceneScript(const std::string& path, const std::string& dataFolder, bool verbose) {
    if (languageOfScript(path) == SceneLanguage::Lua) {
        return checkLuaScript(path, &commands::commandNameWarning);
    }
    ScriptCheck check;
    check.commandName = &commands::commandNameWarning;
    check.loadFile = &commands::loadFileWarning;
    check.dataFolder = dataFolder;
    check.verbose = verbose;
    return checkScript(path, check);
}
