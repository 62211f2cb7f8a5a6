/*
 * Stores the nodes and symbols of one script and finds symbols by scope and name. The lookup
 * tables and the tree links hold plain pointers into the two deques, which works because appending
 * to a deque does not move its elements.
 */
#include "script/syntax_tree.h"

#include <new>

// Fills four of the five child slots; the last stays null unless the caller sets it.
SyntaxNode* SyntaxTree::newNode(NodeKind kind, SyntaxNode* child0, SyntaxNode* child1,
                                SyntaxNode* child2, SyntaxNode* child3) {
    SyntaxNode& node = nodes_.emplace_back();
    node.kind = kind;
    node.children[0] = child0;
    node.children[1] = child1;
    node.children[2] = child2;
    node.children[3] = child3;
    return &node;
}

Symbol* SyntaxTree::resolveSymbol(std::string_view name, Symbol* scope, int32_t line) {
    // Creates the scope's table on first use; a null scope is a key like any other.
    auto& names = scopes_[scope];
    std::string key(name);
    auto found = names.find(key);
    if (found != names.end()) return found->second;
    Symbol& symbol = symbols_.emplace_back();
    symbol.name = key;
    symbol.line = line;
    symbol.scope = scope;
    names.emplace(std::move(key), &symbol);
    return &symbol;
}

Symbol* SyntaxTree::findSymbol(std::string_view name, const Symbol* scope) const {
    auto names = scopes_.find(scope);
    if (names == scopes_.end()) return nullptr;
    auto found = names->second.find(std::string(name));
    return found == names->second.end() ? nullptr : found->second;
}

bool SyntaxTree::declareArray(Symbol& symbol, int32_t count) {
    symbol.kind = SymbolKind::Array;
    symbol.elements.reset();
    symbol.elementCount = 0;
    // The symbol is an array by now and its former storage is gone, even when the count is not
    // positive or the allocation below fails.
    if (count <= 0) return true;
    auto* storage =
        static_cast<float*>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
    if (!storage) return false;
    symbol.elements.reset(storage);
    symbol.elementCount = count;
    return true;
}

void SyntaxTree::clear() {
    root_ = nullptr;
    scopes_.clear();
    symbols_.clear();
    nodes_.clear();
}
