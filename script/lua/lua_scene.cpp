#include "script/lua/lua_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/lua/lua_context.h"
#include "script/script_program.h"

namespace {

// The value every stop raises; its address is what is compared.
const char kStopSentinel = 0;

void stopHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    throwLuaStop(L);
}

std::string errorText(lua_State* L, int index) {
    if (const char* text = lua_tostring(L, index)) return text;
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// An error outside any protected call cannot happen once the state is made; should one, it is
// said before Lua aborts the program.
int panic(lua_State* L) {
    std::fprintf(stderr, "velorin: Lua: %s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    return 0;
}

// Lua's allocator within the scene's memory limit.
void* allocateWithin(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* context = static_cast<LuaContext*>(data);
    std::size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        context->memoryUsed -= old;
        return nullptr;
    }
    if (newSize > old && context->memoryUsed - old + newSize > context->memoryLimit) return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown) context->memoryUsed = context->memoryUsed - old + newSize;
    return grown;
}

// Made on the main thread with everything but the scene's own chunk; compile adds that.
lua_State* newSceneState(const std::string& dataFolder, const std::string& fileName,
                         std::size_t memoryLimit) {
    auto* context = new LuaContext;
    context->memoryLimit = memoryLimit;
    lua_State* L = lua_newstate(&allocateWithin, context);
    if (!L) {
        delete context;
        return nullptr;
    }
    lua_atpanic(L, &panic);
    context->dataFolder = dataFolder;
    context->chunkIndexOf(fileName.c_str());  // index 0: the scene itself
    *static_cast<LuaContext**>(lua_getextraspace(L)) = context;
    openLuaSandbox(L);
    openLuaVocabulary(L);
    return L;
}

// playScene(chunk): seeds the generators, then runs the chunk as the first timeline; answers
// as the timelines' runner does. Protected by its caller, as everything a scene does is.
int playScene(lua_State* L) {
    // random and math.random repeat as the home language's random does: the same seed
    // (--seed, or the fixed step's), so a fixed-step run is the same every time.
    platform::seedRandom(platform::startingSeed());
    lua_getglobal(L, "math");
    lua_getfield(L, -1, "randomseed");
    lua_pushinteger(L, static_cast<lua_Integer>(platform::startingSeed()));
    lua_call(L, 1, 0);
    lua_pop(L, 1);
    openLuaTimelines(L);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 3);
    return 3;
}

void closeSceneState(lua_State* L) {
    LuaContext* context = &luaContextOf(L);
    lua_close(L);
    delete context;
}

}  // namespace

LuaContext& luaContextOf(lua_State* L) {
    return **static_cast<LuaContext**>(lua_getextraspace(L));
}

void throwLuaStop(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kStopSentinel));
    lua_error(L);
    for (;;) {
    }  // lua_error does not return
}

bool isLuaStop(lua_State* L, int index) {
    return lua_touserdata(L, index) == &kStopSentinel;
}

int LuaChunkNames::indexOf(const char* fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == fileName) return static_cast<int>(i);
    }
    names_.push_back(fileName);
    return static_cast<int>(names_.size() - 1);
}

std::string LuaChunkNames::name(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : "";
}

int32_t LuaContext::placeOfCaller(lua_State* L) {
    // The first Lua function of a scene file up the stack: a request made by the timelines'
    // own code (tween) is named by the scene line that asked for it.
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.source[0] != '@') continue;
        if (ar.source != lastSource_) {
            lastChunk_ = chunkIndexOf(ar.source + 1);
            lastSource_ = ar.source;
        }
        int32_t line = ar.currentline > 0 ? ar.currentline : 0;
        if (line >= (1 << kLuaLineBits)) line = 0;
        return (lastChunk_ << kLuaLineBits) | line;
    }
    return 0;
}

int32_t submitLuaRequest(lua_State* L, CommandSlot& slot, bool wait) {
    LuaContext& context = luaContextOf(L);
    if (!context.sink) luaL_error(L, "engine commands are sent only while the scene plays");
    int32_t answer = context.sink->submit(slot, wait, context.placeOfCaller(L));
    if (context.stopped()) throwLuaStop(L);
    return answer;
}

struct LuaScene::State {
    std::mutex mutex;  // guards `L` against requestStop from another thread
    lua_State* L = nullptr;
    int chunkReference = LUA_NOREF;
    std::string fileName;
    std::shared_ptr<LuaChunkNames> chunks;
};

LuaScene::LuaScene(const std::string& dataFolder, const std::string& fileName,
                   std::size_t memoryLimit)
    : state_(std::make_unique<State>()) {
    state_->fileName = fileName;
    state_->L = newSceneState(dataFolder, fileName, memoryLimit);
    state_->chunks = state_->L ? luaContextOf(state_->L).chunks : std::make_shared<LuaChunkNames>();
}

LuaScene::~LuaScene() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->L) closeSceneState(state_->L);
}

bool LuaScene::compile(const std::string& text) {
    lua_State* L = state_->L;
    if (!L) {
        platform::reportError(kEngineCaption, "script error\nno memory for a Lua state");
        return false;
    }
    std::string chunkName = "@" + state_->fileName;
    if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
        platform::reportError(kSyntaxErrorCaption, "Script error\n" + errorText(L, -1));
        lua_pop(L, 1);
        if (quitOnError) platform::postQuit();
        return false;
    }
    state_->chunkReference = luaL_ref(L, LUA_REGISTRYINDEX);
    return true;
}

void LuaScene::run(const CommandSink& sink) {
    lua_State* L = state_->L;
    if (!L || state_->chunkReference == LUA_NOREF) return;
    LuaContext& context = luaContextOf(L);
    context.sink = &sink;

    lua_pushcfunction(L, &playScene);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state_->chunkReference);
    int status = lua_pcall(L, 1, 3, 0);
    // The runner answers (true) or (false, error, timeline); an error of its own comes alone.
    bool failed = status != LUA_OK || !lua_toboolean(L, -3);
    int errorIndex = status != LUA_OK ? -1 : -2;
    if (failed && !isLuaStop(L, errorIndex) && !context.stopped()) {
        std::string message = errorText(L, errorIndex);
        if (platform::isVerbose() && status == LUA_OK && lua_isthread(L, -1)) {
            luaL_traceback(L, lua_tothread(L, -1), nullptr, 0);
            message += std::string("\n") + lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        reportScriptError("", message);
        if (quitOnError) platform::postQuit();
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    closeSceneState(L);
    state_->L = nullptr;
}

std::string LuaScene::placeOf(int32_t line) const {
    std::string file = state_->chunks->name(line >> kLuaLineBits);
    int32_t number = line & ((1 << kLuaLineBits) - 1);
    return number > 0 ? file + ":" + std::to_string(number) : file;
}

void LuaScene::requestStop() {
    // A scene computing without a request or a wait ends at its next instruction; setting a
    // hook is what Lua allows from outside the running code (as from a signal handler).
    std::lock_guard<std::mutex> lock(state_->mutex);
    lua_State* L = state_->L;
    if (!L) return;
    const int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;
    lua_sethook(L, &stopHook, mask, 1);
    LuaContext& context = luaContextOf(L);
    std::lock_guard<std::mutex> runningLock(context.runningMutex);
    if (context.running && context.running != L) lua_sethook(context.running, &stopHook, mask, 1);
}
