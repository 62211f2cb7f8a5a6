#include "script/script_program.h"

#include <cstdio>
#include <new>

#include "platform/random.h"
#include "platform/report.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/parser_state.h"
#include "script/scanner.h"

int ScriptProgram::parse(const std::string& text) {
    try {
        code_.clear();
        tree_.clear();
        text_ = convertLineEnds(text);
        ParserState parser(tree_, text_);
        parser.parse();
        errorCount_ = parser.errorCount();
        if (errorCount_ == 0) compileScript(tree_.root(), code_);
    } catch (const std::bad_alloc&) {
        failFatally("out of memory while reading the script");
    }
    return errorCount_;
}

void ScriptProgram::run(const CommandSink& sink) {
    if (errorCount_ != 0 || code_.code.empty()) return;
    platform::seedRandom(platform::startingSeed());
    runScript(code_, sink);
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

int checkScript(const std::string& path) {
    std::string text;
    if (!readScriptFile(path, text)) {
        std::fprintf(stderr, "velorin --check: cannot open %s\n", path.c_str());
        return 1;
    }
    platform::setInteractive(false);  // messages go to stderr, never to a dialog
    return checkScriptText(text);
}

int checkScriptText(const std::string& text) {
    ScriptProgram program;
    return program.parse(text) == 0 ? 0 : 1;
}
