// What the pieces of the Lua front end share inside one Lua state: the data folder, the sink of
// the running scene, and the files whose lines requests are named by. Reached from any C
// function of the state through its extra space. Script thread only, but for the chunk names,
// which the render thread reads when it names a rejected request.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "script/command_slot.h"

// The files a scene's chunks came from, by index; kept by the scene beyond its state, since
// the render thread may name a request after the scene has ended.
class LuaChunkNames {
  public:
    int indexOf(const char* fileName);
    std::string name(int index) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
};

struct LuaContext {
    std::string dataFolder;
    std::size_t memoryUsed = 0;
    std::size_t memoryLimit = 0;
    std::shared_ptr<LuaChunkNames> chunks = std::make_shared<LuaChunkNames>();
    const CommandSink* sink = nullptr;  // set while the scene runs

    // Registers a file (as its chunk is named, without the '@'); returns its index.
    int chunkIndexOf(const char* fileName) { return chunks->indexOf(fileName); }

    // The place of the Lua code calling the running C function, packed for the ring's line
    // field: the file's index above bit 20, its line below.
    int32_t placeOfCaller(lua_State* L);

    // The timeline running now (the main state between timelines), for a stop that must
    // reach a scene computing without end; guarded by its mutex against the timeline's end.
    std::mutex runningMutex;
    lua_State* running = nullptr;

    bool stopped() const { return sink && sink->stopSignal() && sink->stopSignal()->raised(); }

  private:
    const char* lastSource_ = nullptr;  // a chunk's source string, stable while its code lives
    int lastChunk_ = 0;
};

constexpr int kLuaLineBits = 20;

LuaContext& luaContextOf(lua_State* L);

// Ends the running scene quietly: the error value every part of the front end recognises as
// "stopped", never reported.
[[noreturn]] void throwLuaStop(lua_State* L);
bool isLuaStop(lua_State* L, int index);

// Script thread: hands a request to the sink with the caller's place; waits for the answer
// when `wait`. Ends the scene when it was stopped meanwhile.
int32_t submitLuaRequest(lua_State* L, CommandSlot& slot, bool wait);

// The state's libraries: only what a scene needs, io.open reading the data folder alone and
// `require` loading name.lua from it.
void openLuaSandbox(lua_State* L);
// Whether a class takes a target number before the command name, as the home language writes
// it (all but scene, radio and skybox).
bool luaClassTakesTarget(const char* classKeyword);
// The vocabulary's global functions, made from the keyword tables of commands/.
void openLuaVocabulary(lua_State* L);
// spawn, wait, sleep, ease and tween; leaves the timeline runner on the stack.
void openLuaTimelines(lua_State* L);
