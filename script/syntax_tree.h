// The script's syntax tree and symbols, built by the parser on the main thread and read by
// the compiler. Nodes and symbols live in deques owned by one SyntaxTree: addresses stay
// stable while the tree grows, there is no allocation per node, and releasing a tree of any
// shape never recurses (a 100,000-statement script is a 100,000-deep Seq chain).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The numbers are part of the tree's contract (tests and tools print them).
enum class NodeKind : int32_t {
    Seq = 0,
    Empty = 1,
    ExprStmt = 2,
    Print = 3,
    While = 4,
    If = 5,
    IfElse = 6,
    ErrorStmt = 7,
    Sleep = 8,
    Object = 9,
    Deform = 10,
    Scene = 11,
    Skybox = 12,
    Flare = 13,
    Light = 14,
    Water = 15,
    Bloom = 16,
    Blur = 17,
    Shadow = 18,
    Csg = 19,
    Glow = 20,
    Fluide = 21,
    Framer = 22,
    Load = 23,
    Delete = 24,
    New = 25,
    Texgfx = 26,
    Particle = 27,
    Radio = 28,
    Status = 29,
    Sin = 30,
    Cos = 31,
    Tan = 32,
    Asin = 33,
    Acos = 34,
    Atan = 35,
    Sqrt = 36,
    Random = 37,
    Eq = 38,
    Ne = 39,
    Gt = 40,
    Lt = 41,
    Ge = 42,
    Le = 43,
    Assign = 44,
    Add = 45,
    Sub = 46,
    Mul = 47,
    Div = 48,
    Var = 49,
    Number = 50,
    Neg = 51,
    Time = 52,
    LValue = 53,
    Inc = 54,
    Dec = 55,
    AddAssign = 56,
    SubAssign = 57,
    DivAssign = 58,
    MulAssign = 59,
    For = 60,
    Mod = 61,
    ModAssign = 62,
    Int = 63,
    And = 64,
    Or = 65,
    Not = 66,
    ArgList = 67,
    Call = 68,
    Exit = 69,
    Return = 70,
};

constexpr int kNodeKindCount = 71;

// ORDER NodeKind
constexpr const char* kNodeKindNames[] = {
    "Seq",       "Empty",     "ExprStmt",  "Print",     "While",   "If",     "IfElse",
    "ErrorStmt", "Sleep",     "object",    "deform",    "scene",   "skybox", "flare",
    "light",     "water",     "bloom",     "blur",      "shadow",  "csg",    "glow",
    "fluide",    "framer",    "Load",      "Delete",    "New",     "texgfx", "particle",
    "radio",     "Status",    "Sin",       "Cos",       "Tan",     "Asin",   "Acos",
    "Atan",      "Sqrt",      "Random",    "Eq",        "Ne",      "Gt",     "Lt",
    "Ge",        "Le",        "Assign",    "Add",       "Sub",     "Mul",    "Div",
    "Var",       "Number",    "Neg",       "Time",      "LValue",  "Inc",    "Dec",
    "AddAssign", "SubAssign", "DivAssign", "MulAssign", "For",     "Mod",    "ModAssign",
    "Int",       "And",       "Or",        "Not",       "ArgList", "Call",   "Exit",
    "Return",
};
static_assert(sizeof(kNodeKindNames) / sizeof(kNodeKindNames[0]) == kNodeKindCount,
              "one name per node kind");

inline const char* nodeKindName(NodeKind kind) {
    int index = static_cast<int>(kind);
    return index >= 0 && index < kNodeKindCount ? kNodeKindNames[index] : "?";
}

struct SyntaxNode;

enum class SymbolKind : int32_t { Plain = 0, Array = 2, Function = 3 };

struct Symbol {
    std::string name;
    float value = 0;  // a plain variable's value
    SymbolKind kind = SymbolKind::Plain;
    int32_t line = 0;  // line where the name first appeared in its scope
    // Array storage: calloc'd so that a large declared size costs no page until it is used.
    std::unique_ptr<float[], decltype(&std::free)> elements{nullptr, &std::free};
    int32_t elementCount = 0;
    std::vector<Symbol*> parameters;   // a function's parameters in source order
    const SyntaxNode* body = nullptr;  // a function's body, from its last definition
    Symbol* scope = nullptr;           // the function whose definition the name appeared in
};

struct SyntaxNode {
    NodeKind kind = NodeKind::Empty;
    float value = 0;  // a Number's literal
    Symbol* symbol = nullptr;
    SyntaxNode* children[5] = {};
    int32_t line = 0;  // engine statements and requests: the line of their keyword
};

class SyntaxTree {
  public:
    SyntaxTree() = default;
    SyntaxTree(const SyntaxTree&) = delete;
    SyntaxTree& operator=(const SyntaxTree&) = delete;

    SyntaxNode* newNode(NodeKind kind, SyntaxNode* child0 = nullptr, SyntaxNode* child1 = nullptr,
                        SyntaxNode* child2 = nullptr, SyntaxNode* child3 = nullptr);

    // The symbol with this name in this scope; created (value 0, plain, at `line`) when new.
    Symbol* resolveSymbol(std::string_view name, Symbol* scope, int32_t line);
    // Lookup without creating; null when the scope has no such name.
    Symbol* findSymbol(std::string_view name, const Symbol* scope = nullptr) const;

    // Gives the symbol array storage of `count` elements (0 when count is not positive);
    // false when the memory cannot be had.
    static bool declareArray(Symbol& symbol, int32_t count);

    SyntaxNode* root() const { return root_; }
    void setRoot(SyntaxNode* root) { root_ = root; }
    const std::deque<Symbol>& symbols() const { return symbols_; }  // in creation order
    std::size_t nodeCount() const { return nodes_.size(); }
    const std::deque<SyntaxNode>& nodes() const { return nodes_; }  // in creation order

    void clear();

  private:
    std::deque<SyntaxNode> nodes_;
    std::deque<Symbol> symbols_;
    std::unordered_map<const Symbol*, std::unordered_map<std::string, Symbol*>> scopes_;
    SyntaxNode* root_ = nullptr;
};
