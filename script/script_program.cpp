#include "script/script_program.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "platform/report.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/parser_state.h"
#include "script/scanner.h"

int ScriptProgram::parse(const std::string& text, bool quitOnSyntaxError) {
    try {
        code_.clear();
        tree_.clear();
        text_ = convertLineEnds(text);
        ParserState parser(tree_, text_);
        parser.setQuitOnSyntaxError(quitOnSyntaxError);
        quitOnError_ = quitOnSyntaxError;
        parser.parse();
        errorCount_ = parser.errorCount();
        if (errorCount_ == 0) compileScript(tree_, code_);
    } catch (const std::bad_alloc&) {
        failFatally("out of memory while reading the script");
    }
    return errorCount_;
}

void ScriptProgram::run(const CommandSink& sink) {
    if (errorCount_ != 0 || code_.code.empty()) return;
    platform::seedRandom(platform::startingSeed());
    runScript(code_, sink, quitOnError_);
}

bool readScriptFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    text.clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) failFatally("cannot read " + path);
    return true;
}

int checkScript(const std::string& path, CommandNameCheck checkName) {
    std::string text;
    if (!readScriptFile(path, text)) {
        std::fprintf(stderr, "velorin --check: cannot open %s\n", path.c_str());
        return 1;
    }
    platform::setInteractive(false);  // messages go to stderr, never to a dialog
    return checkScriptText(text, checkName);
}

namespace {
// Each (kind, name) pair of the engine statements and expressions, judged once, in the order
// of the names' first uses. True when one of them can never run.
bool warnAboutCommandNames(const SyntaxTree& tree, CommandNameCheck checkName) {
    struct Warning {
        int32_t line;
        std::string text;
    };
    std::vector<Warning> warnings;
    std::set<std::pair<int, const Symbol*>> judged;
    bool neverRuns = false;
    for (const SyntaxNode& node : tree.nodes()) {
        int kind = requestKindOf(node.kind);
        if (kind < 0 || !node.symbol || !judged.insert({kind, node.symbol}).second) continue;
        bool stopsScript = false;
        std::string warning =
            checkName(static_cast<uint8_t>(kind), node.symbol->name.c_str(), stopsScript);
        neverRuns = neverRuns || stopsScript;
        // The line of the request itself; a name's symbol remembers only where the name first
        // appeared, perhaps as a variable.
        int32_t line = node.line > 0 ? node.line : node.symbol->line;
        if (!warning.empty()) warnings.push_back({line, std::move(warning)});
    }
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    for (const Warning& warning : warnings) {
        platform::verboseLog("check", "line " + std::to_string(warning.line) + ": " + warning.text);
    }
    return neverRuns;
}
}  // namespace

int checkScriptText(const std::string& text, CommandNameCheck checkName) {
    ScriptProgram program;
    if (program.parse(text) != 0) return 1;
    if (checkName && warnAboutCommandNames(program.tree(), checkName)) return 1;
    return 0;
}
