// velorin --check on a Lua scene: the scene is compiled, not run. With --verbose the command
// names it writes as literals are judged too, as the home language's are: a generic call
// (object(c, "position", ...), scene("color", ...), status("cObjPX", n)) or the sugar on a
// class or a handle made in place (scene.color(...), object(c):position(...)). Names held in
// variables, or methods of a handle kept in a local, are not known before the scene runs.
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/command_names.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/lua/lua_context.h"
#include "script/lua/lua_scene.h"
#include "script/script_program.h"

namespace {

struct Token {
    enum Kind { Name, String, Symbol } kind;
    std::string text;
    int line;
};

// Lua's tokens as far as the check needs them: names, short and long strings, and single
// punctuation; comments and numbers are skipped.
std::vector<Token> tokensOf(const std::string& text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0, n = text.size();
    // The length of a long bracket's level at `at` ("[==[" gives 2), -1 when there is none.
    auto longBracket = [&](std::size_t at) {
        if (at >= n || text[at] != '[') return -1;
        std::size_t j = at + 1;
        while (j < n && text[j] == '=') ++j;
        return j < n && text[j] == '[' ? static_cast<int>(j - at - 1) : -1;
    };
    auto skipLong = [&](int level, std::string* into) {
        std::string close = "]" + std::string(level, '=') + "]";
        i += level + 2;
        std::size_t end = text.find(close, i);
        if (end == std::string::npos) end = n;
        for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
        if (into) *into = text.substr(i, end - i);
        i = end == n ? n : end + close.size();
    };
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            i += 2;
            int level = longBracket(i);
            if (level >= 0) {
                skipLong(level, nullptr);
            } else {
                while (i < n && text[i] != '\n') ++i;
            }
        } else if (c == '"' || c == '\'') {
            std::string value;
            int at = line;
            for (++i; i < n && text[i] != c && text[i] != '\n'; ++i) {
                if (text[i] == '\\' && i + 1 < n) ++i;
                value += text[i];
            }
            ++i;
            tokens.push_back({Token::String, value, at});
        } else if (c == '[' && longBracket(i) >= 0) {
            std::string value;
            int at = line;
            skipLong(longBracket(i), &value);
            tokens.push_back({Token::String, value, at});
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            tokens.push_back({Token::Name, text.substr(start, i - start), line});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
        } else {
            tokens.push_back({Token::Symbol, std::string(1, c), line});
            ++i;
        }
    }
    return tokens;
}

bool is(const std::vector<Token>& tokens, std::size_t at, Token::Kind kind, const char* text) {
    return at < tokens.size() && tokens[at].kind == kind && (!text || tokens[at].text == text);
}

// The index just past the parenthesis that closes the one at `open`.
std::size_t pastClose(const std::vector<Token>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Symbol) continue;
        if (tokens[i].text == "(" || tokens[i].text == "{" || tokens[i].text == "[") ++depth;
        if (tokens[i].text == ")" || tokens[i].text == "}" || tokens[i].text == "]") {
            if (--depth == 0) return i + 1;
        }
    }
    return tokens.size();
}

struct Use {
    uint8_t kind;
    std::string name;
    int line;
};

// Each literal command name the scene writes, with the line it is written on.
std::vector<Use> namesWritten(const std::vector<Token>& tokens) {
    struct Class {
        uint8_t kind;
        bool targeted;
    };
    std::vector<std::pair<std::string, Class>> classes;
    for (const commands::KindVocabulary& vocabulary : commands::allVocabularies()) {
        const char* keyword = commands::classKeywordOf(vocabulary.kind);
        if (!keyword || vocabulary.kind == 50) continue;
        bool expression = vocabulary.kind > 50;
        classes.push_back(
            {keyword, {vocabulary.kind, !expression && luaClassTakesTarget(keyword)}});
    }
    std::vector<Use> uses;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Name || (i > 0 && is(tokens, i - 1, Token::Symbol, ".")) ||
            (i > 0 && is(tokens, i - 1, Token::Symbol, ":"))) {
            continue;
        }
        const Class* found = nullptr;
        for (const auto& entry : classes) {
            if (entry.first == tokens[i].text) found = &entry.second;
        }
        if (!found) continue;
        if (is(tokens, i + 1, Token::String, nullptr) && !found->targeted) {  // status "x"
            uses.push_back({found->kind, tokens[i + 1].text, tokens[i + 1].line});
        } else if ((is(tokens, i + 1, Token::Symbol, ".") ||
                    is(tokens, i + 1, Token::Symbol, ":")) &&
                   !found->targeted && is(tokens, i + 2, Token::Name, nullptr)) {
            uses.push_back({found->kind, tokens[i + 2].text, tokens[i + 2].line});
        } else if (is(tokens, i + 1, Token::Symbol, "(")) {
            std::size_t end = pastClose(tokens, i + 1);
            std::size_t name = i + 2;
            if (found->targeted) {
                // The name follows the first comma at the call's own depth.
                int depth = 0;
                for (name = i + 2; name < end; ++name) {
                    const Token& t = tokens[name];
                    if (t.kind != Token::Symbol) continue;
                    if (t.text == "(" || t.text == "{" || t.text == "[") ++depth;
                    if (t.text == ")" || t.text == "}" || t.text == "]") --depth;
                    if (depth == 0 && t.text == ",") break;
                }
                ++name;
            }
            if (name < end && is(tokens, name, Token::String, nullptr)) {
                uses.push_back({found->kind, tokens[name].text, tokens[name].line});
            } else if (found->targeted && is(tokens, end, Token::Symbol, ":") &&
                       is(tokens, end + 1, Token::Name, nullptr)) {
                uses.push_back({found->kind, tokens[end + 1].text, tokens[end + 1].line});
            }
        }
    }
    return uses;
}

}  // namespace

int checkLuaScript(const std::string& path, CommandNameCheck checkName) {
    std::string text;
    if (!readScriptFile(path, text)) {
        std::fprintf(stderr, "velorin --check: cannot open %s\n", path.c_str());
        return 1;
    }
    platform::setInteractive(false);
    std::size_t slash = path.find_last_of('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    lua_State* L = luaL_newstate();
    if (!L) return 1;
    std::string chunkName = "@" + fileName;
    int status = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
    if (status != LUA_OK) {
        platform::report(kSyntaxErrorCaption, std::string("Script error\n") + lua_tostring(L, -1));
    }
    lua_close(L);
    if (status != LUA_OK) return 1;
    if (!checkName) return 0;

    bool neverRuns = false;
    std::set<std::pair<int, std::string>> judged;
    for (const Use& use : namesWritten(tokensOf(text))) {
        if (!judged.insert({use.kind, use.name}).second) continue;
        std::string name = use.name.substr(0, kCommandNameSize - 1);
        bool stopsScript = false;
        std::string warning = checkName(use.kind, name.c_str(), stopsScript);
        neverRuns = neverRuns || stopsScript;
        // A name that can never run fails the check and is always said; the other
        // warnings are --verbose's.
        const std::string finding = fileName + ":" + std::to_string(use.line) + ": " + warning;
        if (stopsScript) {
            std::fprintf(stderr, "[check] %s\n", finding.c_str());
        } else if (!warning.empty()) {
            platform::verboseLog("check", finding);
        }
    }
    return neverRuns ? 1 : 0;
}
