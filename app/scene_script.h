// Which scene script a data folder plays, and in which language: app/ picks the front end of
// the script host (the home language for script.txt, Lua for script.lua).
//
// Without --script the folder's script.txt plays, or its script.lua when there is no
// script.txt; when both are there the engine refuses to guess. --script NAME names the file
// (one of the data folder): a name ending in .lua is played as Lua, any other as the home
// language.
#pragma once
#include <memory>
#include <string>

#include "script/script_host.h"

enum class SceneLanguage { None, Home, Lua };

struct SceneScript {
    std::string name;  // the file's name in the data folder; empty: no script
    SceneLanguage language = SceneLanguage::None;
    std::string error;  // set when the folder cannot say which script plays
};

// The language of a script file, by its name's ending (.lua in any case is Lua).
SceneLanguage languageOfScript(const std::string& name);

// The script of `dataFolder` (ending with '/'); `requested` is --script's name or empty.
SceneScript chooseSceneScript(const std::string& dataFolder, const std::string& requested);

// Main thread: reads and prepares (parses, or compiles) the scene script, reporting its
// errors; null when there is no such file or it has errors. With `quitOnError` false (--watch)
// its errors do not ask the main loop to quit.
std::shared_ptr<ScriptFrontEnd> prepareSceneScript(const std::string& dataFolder,
                                                   const SceneScript& script, bool quitOnError);

// Replaces the engine's script host by one playing `script`, as startScript does for
// script.txt; an empty name plays script.txt.
void startSceneScript(Engine& engine, CommandExecutor execute, const SceneScript& script);

// velorin --check for either language: 0 clean, 1 otherwise.
int checkSceneScript(const std::string& path, const std::string& dataFolder, bool verbose);
