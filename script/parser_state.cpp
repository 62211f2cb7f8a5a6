#include "script/parser_state.h"

#include <cstdio>

#include "platform/process.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/numbers.h"

void ParserState::reportSyntaxError(const char* message) {
    ++errorCount_;
    char text[128];
    std::snprintf(text, sizeof(text), "Script error\nline %d: %s", scanner_.line(), message);
    platform::reportError(kSyntaxErrorCaption, text);
    platform::postQuit();
}

SyntaxNode* ParserState::number(float value) {
    SyntaxNode* literal = tree_.newNode(NodeKind::Number);
    literal->value = value;
    return literal;
}

SyntaxNode* ParserState::named(NodeKind kind, Symbol* symbol, SyntaxNode* child0,
                               SyntaxNode* child1) {
    SyntaxNode* result = tree_.newNode(kind, child0, child1);
    result->symbol = symbol;
    return result;
}

// call: identifier `(` argument-list `)`, checked against the parameters known so far
SyntaxNode* ParserState::call(Symbol* function, SyntaxNode* arguments) {
    int given = 0;
    if (arguments->kind != NodeKind::Empty) {
        given = 1;
        for (const SyntaxNode* rest = arguments; rest && rest->kind == NodeKind::ArgList;
             rest = rest->children[1]) {
            ++given;
        }
    }
    int expected = static_cast<int>(function->parameters.size());
    if (given != expected) {
        ++errorCount_;
        std::string text = "script error\nline " + std::to_string(scanner_.line()) +
                           "\nwrong number of arguments in call to '" + function->name + "' (" +
                           std::to_string(given) + " instead of " + std::to_string(expected) + ")";
        platform::reportError(kEngineCaption, text);
    }
    return named(NodeKind::Call, function, arguments);
}

SyntaxNode* ParserState::engineStatement(NodeKind kind, SyntaxNode* target,
                                         const EngineArguments& arguments) {
    SyntaxNode* statement = tree_.newNode(kind);
    statement->symbol = arguments.name;
    int child = 0;
    if (target) statement->children[child++] = target;
    for (int i = 0; i < arguments.count && child < 5; ++i)
        statement->children[child++] = arguments.values[i];
    return statement;
}

Symbol* ParserState::resolve(TokenText text) {
    std::string_view name(text.start, static_cast<std::size_t>(text.length));
    return tree_.resolveSymbol(name, currentFunction_, scanner_.line());
}

void ParserState::beginFunction(Symbol* function) {
    currentFunction_ = function;
    function->kind = SymbolKind::Function;
}

void ParserState::addParameter(Symbol* parameter) {
    if (currentFunction_) currentFunction_->parameters.push_back(parameter);
}

// array identifier `[` NUM `]` `;`: the size is fixed here, before the script runs. A size
// beyond kMaxArrayElements is an error of the script, reported like a syntax error, rather
// than gigabytes of storage or an out-of-memory exit.
void ParserState::declareArray(Symbol* array, float size) {
    int32_t count = toIndex(size);
    if (count > kMaxArrayElements || count == kNoEntry) {
        reportSyntaxError("array too large");
        count = 0;
    }
    if (!SyntaxTree::declareArray(*array, count)) {
        failFatally("out of memory for array '" + array->name + "'");
    }
}
