/*
 * Carries a script from text to compiled code and on to its run, and judges a script without
 * running it. A parse fills the syntax tree first and compiles it when no error was counted; a run
 * then executes that code, sending its requests to the sink. The check parses into a program of
 * its own, walks its tree for command names, loads and unassigned variables, and gathers what it
 * finds in one list. That list is sorted by line before it is written, and the return value tells
 * the caller whether the script passed.
 */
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
        // Emptied before parsing, so that a second parse with errors leaves no code of the first
        // behind.
        code_.clear();
        tree_.clear();
        // Kept in the member, not a local: the scanner hands out pointers into this very string,
        // so it must not change while the parser works.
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
    // The second test also covers a program that was never parsed, whose error count is still 0.
    if (errorCount_ != 0 || code_.code.empty()) return;
    platform::seedRandom(platform::startingSeed());
    runScript(code_, sink, quitOnError_);
}

bool readScriptFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Cleared once the file is open; when opening fails the caller's text stays as it was.
    text.clear();
    char buffer[65536];
    // A file of 70000 bytes arrives as 65536, then 4464, and the following 0 ends the loop. A
    // failed read gives 0 as well, so the stream's error flag has to be asked afterwards, before
    // the close.
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) failFatally("cannot read " + path);
    return true;
}

int checkScript(const std::string& path, const ScriptCheck& check) {
    std::string text;
    if (!readScriptFile(path, text)) {
        std::fprintf(stderr, "velorin --check: cannot open %s\n", path.c_str());
        return 1;
    }
    platform::setInteractive(false);  // messages go to stderr, never to a dialog
    return checkScriptText(text, check);
}

namespace {
struct Finding {
    int32_t line;
    std::string text;
};

// Each (kind, name) pair of the engine statements and expressions, judged once. Names that
// can never run are always said; the others only when `verbose`. True when one can never run.
bool judgeCommandNames(const SyntaxTree& tree, const ScriptCheck& check,
                       std::vector<Finding>& findings) {
    std::set<std::pair<int, const Symbol*>> judged;
    bool neverRuns = false;
    for (const SyntaxNode& node : tree.nodes()) {
        int kind = requestKindOf(node.kind);
        // The insert stands last so that nodes without a request or a symbol never enter the set.
        // A symbol used with two request kinds is judged once for each.
        if (kind < 0 || !node.symbol || !judged.insert({kind, node.symbol}).second) continue;
        bool stopsScript = false;
        std::string warning =
            check.commandName(static_cast<uint8_t>(kind), node.symbol->name.c_str(), stopsScript);
        // Noted apart from the warning, so the check fails even if no text came with the verdict.
        neverRuns = neverRuns || stopsScript;
        // The line of the request itself; a name's symbol remembers only where the name first
        // appeared, perhaps as a variable.
        int32_t line = node.line > 0 ? node.line : node.symbol->line;
        if (!warning.empty() && (stopsScript || check.verbose)) {
            findings.push_back({line, std::move(warning)});
        }
    }
    return neverRuns;
}

// Every load's name, once, as its request carries it (cut to the request's length).
void judgeLoads(const SyntaxTree& tree, const ScriptCheck& check, std::vector<Finding>& findings) {
    std::set<std::string> judged;
    for (const SyntaxNode& node : tree.nodes()) {
        if (node.kind != NodeKind::Load || !node.symbol) continue;
        // Names that differ only beyond the cut are the same request, so they are looked up once.
        std::string name = node.symbol->name.substr(0, kCommandNameSize - 1);
        if (!judged.insert(name).second) continue;
        std::string warning = check.loadFile(check.dataFolder, name.c_str());
        if (!warning.empty()) findings.push_back({node.line, std::move(warning)});
    }
}

// Plain variables read somewhere and assigned nowhere: no assignment, compound assignment,
// ++ or --, and not a parameter. Said at the name's first appearance.
void judgeUnassignedVariables(const SyntaxTree& tree, std::vector<Finding>& findings) {
    // Both sets are filled from the whole tree before any comparison, since an assignment may
    // stand after the read. Order of execution plays no part: a variable read first and assigned
    // later is not reported.
    std::set<const Symbol*> assigned;
    std::vector<const Symbol*> read;
    for (const SyntaxNode& node : tree.nodes()) {
        if (node.kind == NodeKind::LValue) assigned.insert(node.symbol);
        if (node.kind == NodeKind::Var && node.symbol->kind == SymbolKind::Plain)
            read.push_back(node.symbol);
    }
    for (const Symbol& symbol : tree.symbols()) {
        for (const Symbol* parameter : symbol.parameters) assigned.insert(parameter);
    }
    std::set<const Symbol*> said;
    for (const Symbol* symbol : read) {
        if (assigned.count(symbol) || !said.insert(symbol).second) continue;
        findings.push_back({symbol->line, "'" + symbol->name +
                                              "' is read but never assigned: it is always 0 "
                                              "(a misspelt name?)"});
    }
}
}  // namespace

int checkScriptText(const std::string& text, const ScriptCheck& check) {
    ScriptProgram program;
    // Nothing is judged after a parse error.
    if (program.parse(text) != 0) return 1;
    std::vector<Finding> findings;
    bool neverRuns = check.commandName && judgeCommandNames(program.tree(), check, findings);
    if (check.loadFile) judgeLoads(program.tree(), check, findings);
    judgeUnassignedVariables(program.tree(), findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& finding : findings) {
        std::string line = "[check] line " + std::to_string(finding.line) + ": " + finding.text;
        if (check.writeFinding) {
            check.writeFinding(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    // Findings about loads and variables alone leave the result at 0.
    return neverRuns ? 1 : 0;
}
