#include "script/parser_state.h"

#include <cstdio>

#include "platform/process.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/numbers.h"
#include "script_parser.h"

namespace {
// The statement keywords whose classes have a command named "object", which the reserved
// word cannot spell.
bool hasObjectCommand(int token) {
    return token == T_LIGHT || token == T_KEYFR || token == T_DEFORM || token == T_WATER ||
           token == T_TEXGFX;
}

bool isRequestExpressionKeyword(int token) {
    return token == T_LOAD || token == T_NEW || token == T_DELETE || token == T_STATUS;
}

bool isRequestExpression(NodeKind kind) {
    return kind == NodeKind::Load || kind == NodeKind::New || kind == NodeKind::Delete ||
           kind == NodeKind::Status;
}

bool isStatementKeyword(int token) {
    return hasObjectCommand(token) || token == T_OBJECT || token == T_SCENE || token == T_SKYBOX ||
           token == T_FLARE || token == T_BLOOM || token == T_BLUR || token == T_SHADOW ||
           token == T_CSG || token == T_GLOW || token == T_FLUIDE || token == T_PARTICLE ||
           token == T_RADIO;
}
// Every token the scanner makes of a reserved word.
bool isReservedWord(int token) {
    return isStatementKeyword(token) || token == T_IF || token == T_ELSE || token == T_PRINT ||
           token == T_WHILE || token == T_FOR || token == T_FUNCTION || token == T_RETURN ||
           token == T_EXIT || token == T_INT || token == T_ARRAY || token == T_TIME ||
           token == T_DELETE || token == T_STATUS || token == T_SLEEP || token == T_SIN ||
           token == T_COS || token == T_TAN || token == T_ASIN || token == T_ACOS ||
           token == T_ATAN || token == T_SQRT || token == T_RANDOM || token == T_LOAD ||
           token == T_NEW;
}
}  // namespace

int ParserState::nextToken(TokenValue& value) {
    if (lastToken_ == T_ENDSTMT || lastToken_ == T_BEGINCS || lastToken_ == T_ENDCS) {
        statementKeyword_ = 0;
    } else if (isStatementKeyword(lastToken_)) {
        statementKeyword_ = lastToken_;
    }
    tokenBefore_ = lastToken_;
    tokenBeforeLine_ = lastTokenLine_;
    lastToken_ = scanner_.nextToken(value);
    lastValue_ = value;
    lastTokenLine_ = scanner_.line();
    // The scanner has just read the token, so its line is the keyword's.
    if (isStatementKeyword(lastToken_)) statementLine_ = scanner_.line();
    if (isRequestExpressionKeyword(lastToken_)) requestLines_.push_back(scanner_.line());
    return lastToken_;
}

void ParserState::reportSyntaxError(const char* message) {
    reportError(message, false);
}

std::string ParserState::describeLastToken(const std::string& grammarName) const {
    if (lastToken_ == 0) return "the end of the script";
    if (lastToken_ == T_ID) {
        return "the name `" + std::string(lastValue_.text.start, lastValue_.text.length) + "`";
    }
    if (lastToken_ == T_NUM) {
        char number[64];
        std::snprintf(number, sizeof(number), "%g", static_cast<double>(lastValue_.number));
        return std::string("the number ") + number;
    }
    if (isReservedWord(lastToken_)) return "`" + std::string(scanner_.lastKeyword()) + "`";
    return grammarName;
}

void ParserState::reportUnexpectedToken(const std::string& found,
                                        const std::vector<std::string>& expected,
                                        bool semicolonExpected) {
    std::string detail = "syntax error";
    if (!found.empty()) detail += ": found " + describeLastToken(found);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        detail += i == 0 ? ", expected " : i + 1 == expected.size() ? " or " : ", ";
        detail += expected[i];
    }
    reportError(detail, semicolonExpected);
}

void ParserState::reportError(const std::string& detail, bool semicolonExpected) {
    ++errorCount_;
    std::string text = "Script error\nline " + std::to_string(scanner_.line()) + ": " + detail;
    // `framer f object (n);`: the reserved word stands where the command name belongs.
    if (lastToken_ == T_OBJECT && hasObjectCommand(statementKeyword_)) {
        text +=
            "\nhint: `object` is a reserved word; write a command name that contains it, "
            "such as setobject";
    } else if (lastToken_ == T_ASSIGN && isReservedWord(tokenBefore_)) {
        // `water = load ("pool");`: a reserved word where a variable name was meant.
        std::string word(scanner_.lastKeyword());
        text += "\nhint: `" + word + "` is a reserved word and cannot name a variable; choose " +
                "another name, such as " + word + "1";
    } else if (scanner_.insideQuotes()) {
        // `print "slide 2 loaded";`: there are no texts, only quoted names.
        std::string example;
        bool blank = false;
        for (char c : scanner_.openQuoteText()) {
            bool isBlank = c == ' ' || c == '\t';
            if (!isBlank && blank && !example.empty()) example += '-';
            if (!isBlank) example += c;
            blank = isBlank;
        }
        text += "\nhint: a quoted name holds one word, with no blanks, on one line";
        if (!example.empty()) text += ", such as \"" + example + "\"";
    } else if (semicolonExpected && lastTokenLine_ > tokenBeforeLine_ && tokenBefore_ != 0) {
        // The statement before ends without its `;`: the error shows at the next line's token.
        text += "\nhint: is the `;` at the end of line " + std::to_string(tokenBeforeLine_) +
                " missing?";
    }
    platform::reportError(kSyntaxErrorCaption, text);
    if (quitOnSyntaxError_) platform::postQuit();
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
    if (isRequestExpression(kind) && !requestLines_.empty()) {
        result->line = requestLines_.back();
        requestLines_.pop_back();
    }
    return result;
}

// A call reaches the function through the scopes of the definitions it stands in: the
// current function's own names first, then the names of the scope that function was defined
// in, out to the top level. So a function can call itself and the functions defined before it
// around it, although its variables see none of the names outside.
Symbol* ParserState::visibleFunction(Symbol* named) const {
    if (named->kind == SymbolKind::Function) return named;
    for (const Symbol* scope = currentFunction_; scope; scope = scope->scope) {
        Symbol* outer = tree_.findSymbol(named->name, scope->scope);
        if (outer && outer->kind == SymbolKind::Function) return outer;
    }
    return named;
}

// call: identifier `(` argument-list `)`, checked against the parameters known so far
SyntaxNode* ParserState::call(Symbol* named, SyntaxNode* arguments) {
    Symbol* function = visibleFunction(named);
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
    SyntaxNode* call = this->named(NodeKind::Call, function, arguments);
    call->line = scanner_.line();
    return call;
}

SyntaxNode* ParserState::engineStatement(NodeKind kind, SyntaxNode* target,
                                         const EngineArguments& arguments) {
    SyntaxNode* statement = tree_.newNode(kind);
    statement->symbol = arguments.name;
    statement->line = statementLine_;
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
    ++openDefinitions_;
    function->kind = SymbolKind::Function;
}

void ParserState::addParameter(Symbol* parameter) {
    // The order of these calls is the parameter order, and the list's length is what call() checks
    // against. Outside a function the parameter is ignored.
    if (currentFunction_) currentFunction_->parameters.push_back(parameter);
}

// array identifier `[` NUM `]` `;`: the size is fixed here, before the script runs. A size
// beyond kMaxArrayElements is an error of the script, reported like a syntax error, rather
// than gigabytes of storage or an out-of-memory exit.
void ParserState::declareArray(Symbol* array, float size) {
    int32_t count = toIndex(size);
    // 20000000 fails the first test. 1e10 becomes kNoEntry, which is negative and would pass it,
    // hence the second.
    if (count > kMaxArrayElements || count == kNoEntry) {
        reportSyntaxError("array too large");
        // The array is still declared, with no elements, so the parse can continue.
        count = 0;
    }
    if (!SyntaxTree::declareArray(*array, count)) {
        failFatally("out of memory for array '" + array->name + "'");
    }
}
