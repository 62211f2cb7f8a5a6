// The parser's state and the actions its grammar rules call (script/parser.y). One
// ParserState exists per parse; it fills a SyntaxTree owned by the caller, so several scripts
// can be parsed in one process. Every error of the parse goes through report(), which counts
// it and shows it with the line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/scanner.h"
#include "script/syntax_tree.h"

// The arguments of an engine statement as the grammar collects them: the command name and up
// to five expressions (the parenthesised list or the single value). Plain data: it lives on
// the parser's value stack.
struct EngineArguments {
    Symbol* name;
    SyntaxNode* values[5];
    int32_t count;
};

// The largest array a script may declare: 16M elements, 64 MB.
constexpr int32_t kMaxArrayElements = 1 << 24;

class ParserState {
  public:
    // `text` must already have its CR LF pairs converted and must outlive the parse.
    ParserState(SyntaxTree& tree, std::string_view text) : tree_(tree), scanner_(text) {}

    // Whether a syntax error also asks the main loop to quit (it does unless --watch parses a
    // changed script: the last scene then stays).
    void setQuitOnSyntaxError(bool quit) { quitOnSyntaxError_ = quit; }

    // Parses the whole text: 0 accepted, 1 recovery gave up, 2 parse stack exhausted.
    int parse();
    int errorCount() const { return errorCount_; }

    // --- called by the scanner interface and the grammar actions ---
    int nextToken(TokenValue& value);
    void reportSyntaxError(const char* message);
    // "syntax error: found X, expected A, B or C", with the token found (its name in the
    // grammar, made precise here for names, numbers and reserved words) and those that would
    // fit (none when there are many).
    void reportUnexpectedToken(const std::string& found, const std::vector<std::string>& expected,
                               bool semicolonExpected);

    SyntaxNode* node(NodeKind kind, SyntaxNode* child0 = nullptr, SyntaxNode* child1 = nullptr,
                     SyntaxNode* child2 = nullptr, SyntaxNode* child3 = nullptr) {
        return tree_.newNode(kind, child0, child1, child2, child3);
    }
    SyntaxNode* number(float value);
    SyntaxNode* named(NodeKind kind, Symbol* symbol, SyntaxNode* child0 = nullptr,
                      SyntaxNode* child1 = nullptr);
    SyntaxNode* call(Symbol* named, SyntaxNode* arguments);
    SyntaxNode* engineStatement(NodeKind kind, SyntaxNode* target,
                                const EngineArguments& arguments);

    Symbol* resolve(TokenText text);
    void beginFunction(Symbol* function);
    void addParameter(Symbol* parameter);
    // The end of a definition, also one thrown away by error recovery: the scope returns to
    // the top level.
    void endFunction() {
        currentFunction_ = nullptr;
        if (openDefinitions_ > 0) --openDefinitions_;
    }
    // The end of a definition that parsed: the function keeps its body (the last
    // definition's).
    void defineFunction(Symbol* function, const SyntaxNode* body) {
        function->body = body;
        endFunction();
    }
    // return expression `;`: inside a definition's body it ends the call; outside any it is
    // an empty statement, as it has always been.
    SyntaxNode* returnStatement(SyntaxNode* value) {
        return openDefinitions_ > 0 ? node(NodeKind::Return, value) : node(NodeKind::Empty);
    }
    void declareArray(Symbol* array, float size);
    void setRoot(SyntaxNode* root) { tree_.setRoot(root); }

  private:
    Symbol* visibleFunction(Symbol* named) const;
    // Counts and shows a syntax error, "line N: <detail>", with a hint where one applies.
    void reportError(const std::string& detail, bool semicolonExpected);
    std::string describeLastToken(const std::string& grammarName) const;

    SyntaxTree& tree_;
    Scanner scanner_;
    Symbol* currentFunction_ = nullptr;
    int openDefinitions_ = 0;  // function definitions whose body is being parsed
    int errorCount_ = 0;
    bool quitOnSyntaxError_ = true;
    // For the hint of a syntax error: the last token read (the parser's lookahead when it
    // fails) and the statement keyword read before it in the same statement, 0 for none.
    int lastToken_ = 0;
    int tokenBefore_ = 0;  // the token before lastToken_
    TokenValue lastValue_;
    int32_t lastTokenLine_ = 1;
    int32_t tokenBeforeLine_ = 1;
    int statementKeyword_ = 0;
    // Lines for the requests' messages: of the last engine statement keyword, and of each
    // load, new, delete and status keyword whose expression is not built yet (they nest).
    int32_t statementLine_ = 0;
    std::vector<int32_t> requestLines_;
};
