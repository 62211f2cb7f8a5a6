// The engine's vocabulary as Lua globals, made from the keyword tables of commands/, so a
// keyword added to a table is reachable from both languages at once.
//
// Each statement class is a global named as its keyword. A class with a target takes the
// target, the command name and its numbers, exactly as the home language writes them:
// object(c, "position", 1, 2, 3) sends kind 1, "position", a0 = c, a1..a3 = 1, 2, 3. A class
// without one (scene, radio, skybox) takes the command first: scene("color", 0.2, 0.3, 0.4)
// sends a0..a2; bloom, blur and glow take a target number as the home language writes one
// (bloom(0, "active", 1)), which their commands ignore. The sugar
// falls out of the same tables: object(c) is a handle whose methods are the kind's keywords
// (object(c):position(1, 2, 3)), and scene.color(0.2, 0.3, 0.4) calls a class without a
// target. Any other name is sent as written, so a misspelt one fails in the dispatcher as it
// does from script.txt, named by its Lua file and line.
//
// load, new, delete and status are functions that wait for their answer; load("crate" [, n]),
// new("cLight" [, a [, b]]), delete("cObject" [, n]) and status("cObjPX" [, n]) send -1 for a
// number left out, as the home language does. time, random, print and exit are the home
// language's too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "effects/caption.h"
#include "effects/caption_style.h"
#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/lua/lua_context.h"

namespace {

constexpr int kNumbersPerRequest = 5;
constexpr int kLoadKind = 50, kDeleteKind = 51, kNewKind = 52, kStatusKind = 53;
constexpr int kCaptionKind = 54;

void copyName(lua_State* L, int index, CommandSlot& slot) {
    std::size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    // Cut as the home language cuts a long name; the dispatcher then judges what is left.
    std::strncpy(slot.name, name, kCommandNameSize - 1);
    slot.name[kCommandNameSize - 1] = '\0';
}

// A number of a request: a number as it is, true 1 and false 0.
float numberAt(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNUMBER:
            return static_cast<float>(lua_tonumber(L, index));
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? 1.0f : 0.0f;
        default:
            luaL_typeerror(L, index, "number");
            return 0;
    }
}

// Fills the request's numbers from a0 + `skip` on with the arguments from `first` on.
void copyNumbers(lua_State* L, int first, int skip, CommandSlot& slot, const char* what) {
    float* fields[kNumbersPerRequest] = {&slot.a0, &slot.a1, &slot.a2, &slot.a3, &slot.a4};
    int count = lua_gettop(L) - first + 1;
    if (count > kNumbersPerRequest - skip) {
        luaL_error(L, "%s '%s': at most %d numbers after the name", what, slot.name,
                   kNumbersPerRequest - skip);
    }
    for (int i = 0; i < count; ++i) *fields[skip + i] = numberAt(L, first + i);
}

// The classes the home language writes without a target expression; every other class takes
// one before the name (bloom, blur and glow too, whose handlers ignore it).
constexpr const char* kClassesWithoutTarget[] = {"scene", "radio", "skybox"};

uint8_t kindOf(lua_State* L) {
    return static_cast<uint8_t>(lua_tointeger(L, lua_upvalueindex(1)));
}

const char* classOf(uint8_t kind) {
    return commands::classKeywordOf(kind);
}

// Sends one statement of the running class (upvalue 1): the name at `nameIndex`, the numbers
// from `firstNumber` on, after the target when the class has one.
int sendStatement(lua_State* L, int nameIndex, int firstNumber, const float* target) {
    CommandSlot slot;
    slot.state = kindOf(L);
    if (target) slot.a0 = *target;
    copyName(L, nameIndex, slot);
    copyNumbers(L, firstNumber, target ? 1 : 0, slot, classOf(slot.state));
    submitLuaRequest(L, slot, false);
    return 0;
}

// object(c, "name", ...) and object(c): upvalues kind, handle metatable.
int callTargetedClass(lua_State* L) {
    if (lua_gettop(L) == 1) {
        luaL_checknumber(L, 1);
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_setmetatable(L, -2);
        return 1;
    }
    const float target = static_cast<float>(luaL_checknumber(L, 1));
    return sendStatement(L, 2, 3, &target);
}

// handle:name(...): upvalues kind, name.
int callTargetedMethod(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_rawgeti(L, 1, 1);
    const float target = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return sendStatement(L, lua_upvalueindex(2), 2, &target);
}

// scene("name", ...), called through the class table's __call: upvalue kind.
int callClass(lua_State* L) {
    return sendStatement(L, 2, 3, nullptr);
}

// scene.name(...) or scene:name(...): upvalues kind, name, the class table.
int callClassMethod(lua_State* L) {
    int first = lua_gettop(L) >= 1 && lua_rawequal(L, 1, lua_upvalueindex(3)) ? 2 : 1;
    return sendStatement(L, lua_upvalueindex(2), first, nullptr);
}

// The method of a name written in no keyword table: made on first use, sent as written.
// Upvalues: kind, whether the class has a target, the class table (or nil).
int makeMethod(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    if (lua_toboolean(L, lua_upvalueindex(2))) {
        lua_pushcclosure(L, &callTargetedMethod, 2);
    } else {
        lua_pushvalue(L, lua_upvalueindex(3));
        lua_pushcclosure(L, &callClassMethod, 3);
    }
    return 1;
}

void pushMethod(lua_State* L, uint8_t kind, const char* name, bool targeted, int classTable) {
    lua_pushinteger(L, kind);
    lua_pushstring(L, name);
    if (targeted) {
        lua_pushcclosure(L, &callTargetedMethod, 2);
    } else {
        lua_pushvalue(L, classTable);
        lua_pushcclosure(L, &callClassMethod, 3);
    }
}

// The class of a kind: its methods from the keyword list, then the global.
void openClass(lua_State* L, const commands::KindVocabulary& vocabulary) {
    const uint8_t kind = vocabulary.kind;
    const bool targeted = luaClassTakesTarget(classOf(kind));
    const commands::KeywordList& keywords = vocabulary.keywords;
    if (targeted) {
        // The handles' metatable: __index holds the methods; other names are made on use.
        lua_createtable(L, 0, 2);
        int meta = lua_gettop(L);
        lua_createtable(L, 0, keywords.size);
        int methods = lua_gettop(L);
        for (int i = 0; i < keywords.size; ++i) {
            pushMethod(L, kind, keywords.entries[i].text, true, 0);
            lua_setfield(L, methods, keywords.entries[i].text);
        }
        lua_createtable(L, 0, 1);
        lua_pushinteger(L, kind);
        lua_pushboolean(L, 1);
        lua_pushnil(L);
        lua_pushcclosure(L, &makeMethod, 3);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, methods);
        lua_setfield(L, meta, "__index");
        lua_pushstring(L, classOf(kind));
        lua_setfield(L, meta, "__name");
        lua_pushinteger(L, kind);
        lua_pushvalue(L, meta);
        lua_pushcclosure(L, &callTargetedClass, 2);
        lua_setglobal(L, classOf(kind));
        lua_pop(L, 1);
        return;
    }
    // A class without a target: a table of its methods, called as a function too.
    lua_createtable(L, 0, keywords.size);
    int table = lua_gettop(L);
    for (int i = 0; i < keywords.size; ++i) {
        pushMethod(L, kind, keywords.entries[i].text, false, table);
        lua_setfield(L, table, keywords.entries[i].text);
    }
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, &callClass, 1);
    lua_setfield(L, -2, "__call");
    lua_pushinteger(L, kind);
    lua_pushboolean(L, 0);
    lua_pushvalue(L, table);
    lua_pushcclosure(L, &makeMethod, 3);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, table);
    lua_setglobal(L, classOf(kind));
}

lua_Integer sendExpression(lua_State* L, uint8_t kind, int numbers) {
    CommandSlot slot;
    slot.state = kind;
    copyName(L, 1, slot);
    float* fields[2] = {&slot.a0, &slot.a1};
    for (int i = 0; i < 2; ++i) *fields[i] = i < numbers ? -1.0f : 0.0f;
    if (lua_gettop(L) > numbers + 1) {
        luaL_error(L, "%s '%s': at most %d numbers after the name", classOf(kind), slot.name,
                   numbers);
    }
    for (int i = 0; i < numbers; ++i) {
        if (!lua_isnoneornil(L, 2 + i)) *fields[i] = numberAt(L, 2 + i);
    }
    return submitLuaRequest(L, slot, true);
}

int loadExpression(lua_State* L) {
    lua_pushinteger(L, sendExpression(L, kLoadKind, 1));
    return 1;
}
int deleteExpression(lua_State* L) {
    lua_pushinteger(L, sendExpression(L, kDeleteKind, 1));
    return 1;
}
int newExpression(lua_State* L) {
    lua_pushinteger(L, sendExpression(L, kNewKind, 2));
    return 1;
}
int statusExpression(lua_State* L) {
    lua_pushinteger(L, sendExpression(L, kStatusKind, 1));
    return 1;
}

// time(): the scene's millisecond tick, as the home language's time.
int sceneTime(lua_State* L) {
    lua_pushinteger(L, platform::tickCount());
    return 1;
}

// random(): 0 to 1; random(a, b): a whole number from trunc(a) to trunc(b), both included,
// computed as the home language does, from the script thread's generator of the engine.
int engineRandom(lua_State* L) {
    int count = lua_gettop(L);
    if (count == 0) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<float>(platform::nextRandom()) /
                                                  static_cast<float>(platform::kRandomMax)));
        return 1;
    }
    if (count != 2) return luaL_error(L, "random takes no numbers or two");
    double lowValue = std::trunc(luaL_checknumber(L, 1));
    double highValue = std::trunc(luaL_checknumber(L, 2));
    if (!(lowValue >= -2147483648.0 && lowValue <= 2147483647.0) ||
        !(highValue >= -2147483648.0 && highValue <= 2147483647.0)) {
        return luaL_error(L, "random: bounds outside the 32-bit range");
    }
    int64_t low = static_cast<int64_t>(lowValue);
    int64_t span = static_cast<int64_t>(highValue) - low + 1;
    int64_t r = platform::nextRandom();
    lua_pushinteger(L, static_cast<lua_Integer>(low + (span == 0 ? 0 : r % span)));
    return 1;
}

// print(...): the home language's channel and form, "script print: " and the values as Lua
// writes them, separated by tabs.
int scenePrint(lua_State* L) {
    // A Lua buffer, not a C++ string: a value's __tostring may raise an error, which jumps past
    // C++ destructors.
    int count = lua_gettop(L);
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    luaL_addstring(&text, "script print: ");
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&text, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&text);
    }
    luaL_pushresult(&text);
    platform::report(kEngineCaption, lua_tostring(L, -1));
    return 0;
}

int sceneExit(lua_State*) {
    platform::exitProcess(0);
}

// caption{...}: what the table asks for, as style lines and the words; false with `problem`
// set when a field is unknown, of the wrong type or out of range. Calls nothing that raises a
// Lua error, so the strings are destroyed before the caller raises one.
bool describeCaption(lua_State* L, std::string& style, std::string& words, bool& markup,
                     std::string& problem) {
    static const char* const kNumberFields[] = {"size", "width", "spacing"};
    static const char* const kListFields[] = {"color", "outline", "shadow"};
    bool hasWords = false;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            problem = "caption{} takes named fields only";
            lua_pop(L, 2);
            return false;
        }
        const std::string key = lua_tostring(L, -2);
        const int type = lua_type(L, -1);
        std::string line;
        if (key == "text" || key == "markup") {
            if (hasWords) {
                problem = "caption{} takes text or markup, not both";
            } else if (type != LUA_TSTRING) {
                problem = "caption{} " + key + " is a string";
            } else {
                std::size_t length = 0;
                const char* bytes = lua_tolstring(L, -1, &length);
                if (length > kCaptionFileLimit) {
                    problem = "caption{} " + key + " is larger than 64 KB";
                } else {
                    words.assign(bytes, length);
                    markup = key == "markup";
                    hasWords = true;
                }
            }
        } else if (key == "font" || key == "align") {
            if (type != LUA_TSTRING) {
                problem = "caption{} " + key + " is a string";
            } else {
                std::size_t length = 0;
                const char* value = lua_tolstring(L, -1, &length);
                // One setting a line: a line break or a NUL in a name would start another.
                for (std::size_t i = 0; i < length && problem.empty(); ++i) {
                    if (static_cast<unsigned char>(value[i]) < 0x20) {
                        problem = "caption{} " + key + " holds a control character";
                    }
                }
                line = key + ": " + std::string(value, length);
            }
        } else if (std::find(std::begin(kNumberFields), std::end(kNumberFields), key) !=
                   std::end(kNumberFields)) {
            if (type != LUA_TNUMBER) {
                problem = "caption{} " + key + " is a number";
            } else {
                char number[40];
                std::snprintf(number, sizeof(number), "%.9g", lua_tonumber(L, -1));
                line = key + ": " + number;
            }
        } else if (std::find(std::begin(kListFields), std::end(kListFields), key) !=
                   std::end(kListFields)) {
            if (type != LUA_TTABLE) {
                problem = "caption{} " + key + " is a table of numbers";
            } else {
                line = key + ":";
                const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, -1));
                for (lua_Integer i = 1; i <= count && i <= 8 && problem.empty(); ++i) {
                    lua_rawgeti(L, -1, i);
                    if (lua_type(L, -1) != LUA_TNUMBER) {
                        problem = "caption{} " + key + " is a table of numbers";
                    } else {
                        char number[40];
                        std::snprintf(number, sizeof(number), " %.9g", lua_tonumber(L, -1));
                        line += number;
                    }
                    lua_pop(L, 1);
                }
            }
        } else {
            problem = "caption{} has no field '" + key + "'";
        }
        if (problem.empty() && !line.empty()) {
            // The engine's own reading of the setting judges it, with its ranges.
            CaptionStyle trial;
            std::vector<std::string> problems;
            readCaptionStyle(line, "", trial, problems);
            if (!problems.empty()) {
                const std::size_t cut = problems[0].find(": ");
                problem = "caption{} " + key + ": " +
                          (cut == std::string::npos ? problems[0] : problems[0].substr(cut + 2));
            }
            style += line + "\n";
        }
        if (!problem.empty()) {
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    }
    if (!hasWords) problem = "caption{} needs text or markup";
    return problem.empty();
}

// tex, w, h = caption{ text = "..." or markup = "...", font, size, width, align, spacing,
// color, outline, shadow }: the style lines and the words travel beside the request, whose a0
// says where the words start; then the two status queries answer the laid-out size.
int captionExpression(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (lua_gettop(L) > 1) return luaL_error(L, "caption takes one table");
    const CommandSink* sink = luaContextOf(L).sink;
    char problemText[256] = {};
    CommandSlot slot;
    slot.state = kCaptionKind;
    {
        std::string style, words, problem;
        bool markup = false;
        if (describeCaption(L, style, words, markup, problem)) {
            if (!sink || !sink->carriesText()) {
                problem = "caption{} needs the engine";
            } else {
                std::strcpy(slot.name, markup ? "markup" : "text");
                slot.a0 = static_cast<float>(style.size());
                const std::string request = style + words;
                sink->attachText(request.data(), request.size());
            }
        }
        std::snprintf(problemText, sizeof(problemText), "%s", problem.c_str());
    }
    if (problemText[0] != '\0') return luaL_error(L, "%s", problemText);
    const int32_t texture = submitLuaRequest(L, slot, true);
    lua_pushinteger(L, texture);
    if (texture <= 0) {
        lua_pushinteger(L, 0);
        lua_pushinteger(L, 0);
        return 3;
    }
    for (const char* query : {"captionw", "captionh"}) {
        CommandSlot status;
        status.state = kStatusKind;
        std::strcpy(status.name, query);
        status.a0 = static_cast<float>(texture);
        lua_pushinteger(L, submitLuaRequest(L, status, true));
    }
    return 3;
}

int refuseKeyChange(lua_State* L) {
    return luaL_error(L, "keys is read-only");
}

int nextKey(lua_State* L) {
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

// pairs(keys) walks the hidden table (upvalue 1), whatever the scene did to the global next.
int pairsOfKeys(lua_State* L) {
    lua_pushcfunction(L, &nextKey);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    return 3;
}

// keys: the key names of platform/key_names.h and their codes (keys.pagedown, keys["end"]).
// The names live in a hidden table behind __index, so an assignment reaches __newindex and
// fails instead of quietly changing a code every later comparison would trust.
void openKeys(lua_State* L) {
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 4);
    lua_createtable(L, 0, static_cast<int>(platform::kKeyNameCount));
    for (const platform::KeyName& key : platform::kKeyNames) {
        lua_pushinteger(L, key.code);
        lua_setfield(L, -2, key.name);
    }
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &pairsOfKeys, 1);
    lua_setfield(L, -3, "__pairs");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &refuseKeyChange);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "keys");
}

}  // namespace

bool luaClassTakesTarget(const char* classKeyword) {
    for (const char* without : kClassesWithoutTarget) {
        if (std::strcmp(classKeyword, without) == 0) return false;
    }
    return true;
}

void openLuaVocabulary(lua_State* L) {
    for (const commands::KindVocabulary& vocabulary : commands::allVocabularies()) {
        if (vocabulary.kind < kLoadKind && classOf(vocabulary.kind)) openClass(L, vocabulary);
    }
    const luaL_Reg functions[] = {
        {"load", &loadExpression},
        {"delete", &deleteExpression},
        {"new", &newExpression},
        {"status", &statusExpression},
        {"time", &sceneTime},
        {"random", &engineRandom},
        {"print", &scenePrint},
        {"exit", &sceneExit},
        {"caption", &captionExpression},
    };
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        lua_setglobal(L, function.name);
    }
    openKeys(L);
}
