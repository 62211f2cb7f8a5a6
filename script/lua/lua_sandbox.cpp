// The sandbox of a Lua scene: a scene is often someone else's file. It gets the libraries a
// scene needs (the base functions, string, table, math, utf8, coroutine, and os.time,
// os.clock and os.date) and nothing that runs programs, loads C code or binary chunks, or
// writes files. io.open reads files of the data folder only, found as every other file of the
// scene is (platform/data_files.h: a name that would leave the folder is refused), and
// `require "name"` loads name.lua from there and nowhere else.
#include <cstring>
#include <string>

#include "platform/data_files.h"
#include "script/lua/lua_context.h"

namespace {

const char kModulesKey = 0;  // the registry's table of loaded modules, by its address
const char kLoadingKey = 0;  // marks a module whose chunk runs now

// Lua reports errors by a long jump, past C++ destructors: the functions below keep no C++
// object alive across a call that can raise one.

// io.open(name [, mode]): upvalue 1 is the io library's own open.
int openForReading(lua_State* L) {
    std::size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    const char* mode = luaL_optstring(L, 2, "r");
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: a scene opens files for reading only", name);
        return 2;
    }
    int base = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    {
        std::string path =
            platform::findDataFile(luaContextOf(L).dataFolder, std::string(name, length));
        if (path.empty()) {
            lua_pushnil(L);
            lua_pushfstring(L, "%s: no such file in the data folder", name);
            return 2;
        }
        lua_pushlstring(L, path.data(), path.size());
    }
    lua_pushstring(L, mode);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L) - base;
}

enum class ModuleLoad { Compiled, Missing, SyntaxError };

// Reads module `name` of the data folder and pushes its compiled chunk, or the message why not
// (a syntax error's names its own place). Raises nothing.
ModuleLoad loadModule(lua_State* L, const std::string& name) {
    std::string file = name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".lua") != 0) file += ".lua";
    if (!platform::isSafeDataName(file)) {
        lua_pushfstring(L, "module '%s' refused: a name that would leave the data folder",
                        name.c_str());
        return ModuleLoad::Missing;
    }
    LuaContext& context = luaContextOf(L);
    std::string path = platform::findDataFile(context.dataFolder, file);
    std::string text;
    if (path.empty() || !platform::readDataFile(context.dataFolder, file, text)) {
        lua_pushfstring(L, "module '%s' not found: no %s in the data folder", name.c_str(),
                        file.c_str());
        return ModuleLoad::Missing;
    }
    std::string found = path.substr(path.find_last_of('/') + 1);
    context.chunkIndexOf(found.c_str());
    std::string chunkName = "@" + found;
    bool compiled = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") == LUA_OK;
    return compiled ? ModuleLoad::Compiled : ModuleLoad::SyntaxError;
}

// require "name": name.lua of the data folder, run once; its result (true when it gives
// none) is kept and handed to every later require of the name.
int requireModule(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kModulesKey);  // 2
    lua_pushvalue(L, 1);
    lua_rawget(L, 2);
    if (lua_touserdata(L, -1) == &kLoadingKey) {
        return luaL_error(L, "module '%s' requires itself", lua_tostring(L, 1));
    }
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    ModuleLoad load = ModuleLoad::Missing;
    {
        std::size_t length = 0;
        const char* given = lua_tolstring(L, 1, &length);
        load = loadModule(L, std::string(given, length));
    }
    if (load == ModuleLoad::Missing) {
        luaL_where(L, 1);  // the require's own place
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    if (load != ModuleLoad::Compiled) return lua_error(L);
    lua_pushvalue(L, 1);
    lua_pushlightuserdata(L, const_cast<char*>(&kLoadingKey));
    lua_rawset(L, 2);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, 2);
    return 1;
}

void keepOnly(lua_State* L, const char* library, const char* const* names) {
    lua_newtable(L);
    int kept = lua_gettop(L);
    lua_getglobal(L, library);
    for (; *names; ++names) {
        lua_getfield(L, -1, *names);
        lua_setfield(L, kept, *names);
    }
    lua_pop(L, 1);
    lua_setglobal(L, library);
}

}  // namespace

void openLuaSandbox(lua_State* L) {
    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_OSLIBNAME, luaopen_os},     {LUA_IOLIBNAME, luaopen_io},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    const char* const osKept[] = {"time", "clock", "date", nullptr};
    keepOnly(L, LUA_OSLIBNAME, osKept);

    // io: open alone, reading the data folder.
    lua_getglobal(L, LUA_IOLIBNAME);
    lua_getfield(L, -1, "open");
    lua_newtable(L);
    lua_insert(L, -2);
    lua_pushcclosure(L, &openForReading, 1);
    lua_setfield(L, -2, "open");
    lua_setglobal(L, LUA_IOLIBNAME);
    lua_pop(L, 1);

    // Base functions that read files or load chunks of any kind; load is the engine's.
    for (const char* name : {"dofile", "loadfile", "load"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kModulesKey);
    lua_pushcfunction(L, &requireModule);
    lua_setglobal(L, "require");
}
