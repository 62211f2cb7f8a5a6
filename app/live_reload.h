// Live reload (--watch): while the engine runs, a change to the data folder's scene script
// (script.txt or script.lua, and a module it required), or
// to a file the scene read (a model, an image, a program, a caption's text), reloads the
// scene in the same window. The engine owns one LiveReload while --watch is on; the render
// thread polls it at the start of every call of the main loop.
//
// A reload reads and parses (or compiles) the script first. A script that no longer parses has its
// errors reported and changes nothing: the last scene goes on until the script is fixed. A clean
// script replaces the running one: its thread is stopped, the scene is cleaned up as
// `delete all` does, the textures the scene loaded are freed too (so changed images are read
// again; those the engine held before the first scene stay), and the new script starts. An
// unrecognised command only stops its script: the scene stays.
#pragma once
#include <bitset>
#include <memory>
#include <string>

#include "app/scene_script.h"
#include "engine/texture_entry.h"
#include "platform/file_watch.h"
#include "script/script_host.h"

struct Engine;

class LiveReload {
  public:
    // Made after the window, before any script: the textures in use now are the engine's own.
    // `script` is the scene script to play (none named: script.txt), in either language.
    LiveReload(Engine& engine, CommandExecutor execute, const SceneScript& script = {},
               platform::FileWatch::Method method = platform::FileWatch::Method::Notify);

    // Loads the scene the first time (in place of the start-up's script).
    void start();
    // Render thread, each call of the main loop: reloads when a watched file changed.
    void poll();

    int reloads() const { return reloads_; }

  private:
    void loadScene();
    void watchFilesFound();
    void freeSceneTextures();

    Engine& engine_;
    CommandExecutor execute_;
    platform::FileWatch watch_;
    SceneScript script_;
    std::string scriptPath_;
    std::bitset<kTextureCount> engineTextures_;
    int reloads_ = 0;
};
