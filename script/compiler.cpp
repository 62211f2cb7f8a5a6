#include "script/compiler.h"

#include <cstring>
#include <iterator>
#include <unordered_map>

namespace {

struct RequestKind {
    NodeKind node;
    uint8_t kind;  // the request's state byte
};

// Engine statements and expressions and the kind byte of their requests.
constexpr RequestKind kRequestKinds[] = {
    {NodeKind::Scene, 0},    {NodeKind::Object, 1},  {NodeKind::Texgfx, 2},  {NodeKind::Water, 3},
    {NodeKind::Particle, 4}, {NodeKind::Flare, 5},   {NodeKind::Light, 6},   {NodeKind::Skybox, 7},
    {NodeKind::Framer, 8},   {NodeKind::Deform, 9},  {NodeKind::Radio, 10},  {NodeKind::Bloom, 11},
    {NodeKind::Blur, 12},    {NodeKind::Shadow, 13}, {NodeKind::Csg, 14},    {NodeKind::Fluide, 15},
    {NodeKind::Glow, 16},    {NodeKind::Load, 50},   {NodeKind::Delete, 51}, {NodeKind::New, 52},
    {NodeKind::Status, 53},
};
static_assert(sizeof(kRequestKinds) / sizeof(kRequestKinds[0]) == 21,
              "17 statements, 4 expressions");

int requestKindOf(NodeKind node) {
    for (const RequestKind& entry : kRequestKinds) {
        if (entry.node == node) return entry.kind;
    }
    return -1;
}

// Whether evaluating `node` can assign a variable. Walks with its own stack: expressions may
// nest as deep as the parse stack allows.
bool storesIntoVariable(const SyntaxNode* node) {
    std::vector<const SyntaxNode*> pending{node};
    while (!pending.empty()) {
        const SyntaxNode* next = pending.back();
        pending.pop_back();
        if (!next) continue;
        switch (next->kind) {
            case NodeKind::Assign:
            case NodeKind::AddAssign:
            case NodeKind::SubAssign:
            case NodeKind::MulAssign:
            case NodeKind::DivAssign:
            case NodeKind::ModAssign:
            case NodeKind::Inc:
            case NodeKind::Dec:
                return true;
            default:
                pending.insert(pending.end(), std::begin(next->children), std::end(next->children));
        }
    }
    return false;
}

struct UnaryOperation {
    NodeKind node;
    Op op;
};

constexpr UnaryOperation kUnaryOperations[] = {
    {NodeKind::Neg, Op::Neg},   {NodeKind::Int, Op::Truncate}, {NodeKind::Sin, Op::Sin},
    {NodeKind::Cos, Op::Cos},   {NodeKind::Tan, Op::Tan},      {NodeKind::Asin, Op::Asin},
    {NodeKind::Acos, Op::Acos}, {NodeKind::Atan, Op::Atan},    {NodeKind::Sqrt, Op::Sqrt},
    {NodeKind::Not, Op::Not},
};

// The operation of a one-operand node kind; false for other kinds.
bool unaryOperation(NodeKind kind, Op& op) {
    for (const UnaryOperation& entry : kUnaryOperations) {
        if (entry.node != kind) continue;
        op = entry.op;
        return true;
    }
    return false;
}

bool anyStores(const SyntaxNode* const* nodes, int count) {
    for (int i = 0; i < count; ++i) {
        if (storesIntoVariable(nodes[i])) return true;
    }
    return false;
}

struct Value {
    float* location;
    bool variable;  // a symbol's value cell, which later code may change
};

struct Comparison {
    Op jumpIf;      // jumps when the comparison holds
    Op jumpUnless;  // jumps when it does not
};

// ORDER NodeKind: Eq, Ne, Gt, Lt, Ge, Le
constexpr Comparison kComparisons[] = {
    {Op::JumpIfEqual, Op::JumpUnlessEqual},
    {Op::JumpIfNotEqual, Op::JumpUnlessNotEqual},
    {Op::JumpIfGreater, Op::JumpUnlessGreater},
    {Op::JumpIfLess, Op::JumpUnlessLess},
    {Op::JumpIfGreaterEqual, Op::JumpUnlessGreaterEqual},
    {Op::JumpIfLessEqual, Op::JumpUnlessLessEqual},
};
static_assert(sizeof(kComparisons) / sizeof(kComparisons[0]) ==
                  static_cast<int>(NodeKind::Le) - static_cast<int>(NodeKind::Eq) + 1,
              "one entry per comparison");

Op comparisonJump(NodeKind kind, bool whenTrue) {
    const Comparison& comparison =
        kComparisons[static_cast<int>(kind) - static_cast<int>(NodeKind::Eq)];
    return whenTrue ? comparison.jumpIf : comparison.jumpUnless;
}

bool isComparison(NodeKind kind) {
    return kind >= NodeKind::Eq && kind <= NodeKind::Le;
}

class Compiler {
  public:
    explicit Compiler(CompiledScript& script) : script_(script) {}

    void compileProgram(const SyntaxNode* root) {
        if (root) compileStatement(root);
        emit(Op::Halt);
    }

  private:
    // --- cells and instructions ---

    Instruction& emit(Op op, float* result = nullptr, const float* left = nullptr,
                      const float* right = nullptr) {
        Instruction instruction;
        std::memset(&instruction, 0, sizeof(instruction));
        instruction.op = op;
        instruction.result = result;
        instruction.left = left;
        instruction.right = right;
        script_.code.push_back(instruction);
        return script_.code.back();
    }

    std::size_t here() const { return script_.code.size(); }
    void patchJump(std::size_t jump, std::size_t target) {
        script_.code[jump].target = static_cast<int32_t>(target);
    }
    void patchJumps(const std::vector<std::size_t>& jumps, std::size_t target) {
        for (std::size_t jump : jumps) patchJump(jump, target);
    }

    float* constant(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        auto found = constants_.find(bits);
        if (found != constants_.end()) return found->second;
        float* cell = &script_.constants.emplace_back(value);
        constants_.emplace(bits, cell);
        return cell;
    }

    // Scratch cells are handed out like a stack: an expression's result, when it needs a
    // scratch cell, always sits in the first cell that was free when the expression started.
    float* scratchCell() {
        while (script_.scratch.size() <= scratchTop_) script_.scratch.push_back(0);
        return &script_.scratch[scratchTop_++];
    }

    // Where an operation started at `mark` leaves its result: the caller's variable, or the
    // first scratch cell (its operands have been read by then, so their cells are free).
    float* destination(float* hint, std::size_t mark) {
        scratchTop_ = mark;
        return hint ? hint : scratchCell();
    }

    // A value read straight from a variable is copied when later operands may assign it.
    Value keep(Value value, bool laterStores) {
        if (!value.variable || !laterStores) return value;
        float* copy = scratchCell();
        emit(Op::Move, copy, value.location);
        return {copy, false};
    }

    Instruction& emitRequest(const SyntaxNode* node, const Value* values, int count, float* result,
                             bool wait) {
        CommandRequest& request = script_.requests.emplace_back();  // zero-initialised
        request.prototype.state = static_cast<uint8_t>(requestKindOf(node->kind));
        if (node->symbol) {
            // Longer names are cut so that they always fit the request.
            std::strncpy(request.prototype.name, node->symbol->name.c_str(), kCommandNameSize - 1);
        }
        if (wait) {
            request.prototype.a0 = -1;
            if (node->kind == NodeKind::New) request.prototype.a1 = -1;
        }
        for (int i = 0; i < count; ++i) request.arguments[i] = values[i].location;
        request.argumentCount = count;
        request.wait = wait;
        Instruction& instruction = emit(Op::Command, result);
        instruction.request = &request;
        return instruction;
    }

    // Evaluates the present children of `node` (at most five) in order.
    int compileOperands(const SyntaxNode* node, Value* values) {
        const SyntaxNode* const* children = node->children;
        int count = 0;
        while (count < 5 && children[count]) ++count;
        for (int i = 0; i < count; ++i) {
            values[i] = keep(compileValue(children[i], nullptr),
                             anyStores(children + i + 1, count - i - 1));
        }
        return count;
    }

    // --- statements ---

    void compileStatement(const SyntaxNode* node) {
        switch (node->kind) {
            case NodeKind::Seq:
                compileSequence(node);
                break;
            case NodeKind::Empty:
            case NodeKind::ErrorStmt:
                break;
            case NodeKind::ExprStmt:
                compileValue(node->children[0], nullptr);
                break;
            case NodeKind::Print:
                if (node->children[0]) {
                    emit(Op::Print, nullptr, compileValue(node->children[0], nullptr).location);
                } else {
                    emit(Op::PrintName).name = node->symbol->name.c_str();
                }
                break;
            case NodeKind::Sleep:
                emit(Op::Sleep, nullptr, compileValue(node->children[0], nullptr).location);
                break;
            case NodeKind::Exit:
                emit(Op::Exit);
                break;
            case NodeKind::While:
                compileLoop(nullptr, node->children[0], nullptr, node->children[1]);
                break;
            case NodeKind::For:
                compileLoop(node->children[0], node->children[1], node->children[2],
                            node->children[3]);
                break;
            case NodeKind::If: {
                std::vector<std::size_t> skipThen = compileJump(node->children[0], false);
                compileStatement(node->children[1]);
                patchJumps(skipThen, here());
                break;
            }
            case NodeKind::IfElse: {
                std::vector<std::size_t> skipThen = compileJump(node->children[0], false);
                compileStatement(node->children[1]);
                std::size_t skipElse = here();
                emit(Op::Jump);
                patchJumps(skipThen, here());
                compileStatement(node->children[2]);
                patchJump(skipElse, here());
                break;
            }
            default:
                if (requestKindOf(node->kind) >= 0) {
                    Value values[5];
                    int count = compileOperands(node, values);
                    emitRequest(node, values, count, nullptr, false);
                }
                break;
        }
        scratchTop_ = 0;
    }

    // Seq: a left-leaning chain, walked without recursion.
    void compileSequence(const SyntaxNode* node) {
        std::vector<const SyntaxNode*> statements;
        while (node && node->kind == NodeKind::Seq) {
            statements.push_back(node->children[1]);
            node = node->children[0];
        }
        if (node) compileStatement(node);
        for (auto statement = statements.rbegin(); statement != statements.rend(); ++statement) {
            if (*statement) compileStatement(*statement);
        }
    }

    // While and For: the test sits after the body, so each round costs one jump.
    //   initialisation; jump test; body: body; step; test: if condition jump body
    void compileLoop(const SyntaxNode* initialisation, const SyntaxNode* condition,
                     const SyntaxNode* step, const SyntaxNode* body) {
        if (initialisation) compileValue(initialisation, nullptr);
        scratchTop_ = 0;
        std::size_t toTest = here();
        emit(Op::Jump);
        std::size_t bodyStart = here();
        compileStatement(body);
        if (step) compileValue(step, nullptr);
        scratchTop_ = 0;
        patchJump(toTest, here());
        patchJumps(compileJump(condition, true), bodyStart);
    }

    // Conditional jumps taken when the condition's truth is `whenTrue`; returns them for
    // patching. A comparison is tested directly instead of through its 1 or 0, and so is a
    // chain of comparisons joined by only && or only || (all operands are still evaluated,
    // in order, before the first test).
    std::vector<std::size_t> compileJump(const SyntaxNode* condition, bool whenTrue) {
        std::vector<const SyntaxNode*> tests;
        if (!collectComparisons(condition, condition->kind, tests)) {
            Value value = compileValue(condition, nullptr);
            std::size_t jump = here();
            emit(whenTrue ? Op::JumpIfNonZero : Op::JumpIfZero, nullptr, value.location);
            scratchTop_ = 0;
            return {jump};
        }
        std::vector<Value> operands;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            bool laterStores = false;
            for (std::size_t j = i + 1; j < tests.size(); ++j)
                laterStores = laterStores || storesIntoVariable(tests[j]);
            const SyntaxNode* right = tests[i]->children[1];
            operands.push_back(keep(compileValue(tests[i]->children[0], nullptr),
                                    laterStores || storesIntoVariable(right)));
            operands.push_back(keep(compileValue(right, nullptr), laterStores));
        }
        // A single comparison behaves like a one-test && chain.
        bool all = condition->kind != NodeKind::Or;
        std::vector<std::size_t> jumps;
        std::vector<std::size_t> decided;  // tests that settle the condition the other way
        for (std::size_t i = 0; i < tests.size(); ++i) {
            bool last = i + 1 == tests.size();
            // &&: any false test makes it false; ||: any true test makes it true.
            bool jumpOnTruth = all ? (last && whenTrue) : !(last && !whenTrue);
            bool toTarget = last || jumpOnTruth == whenTrue;
            (toTarget ? jumps : decided).push_back(here());
            emit(comparisonJump(tests[i]->kind, jumpOnTruth), nullptr, operands[2 * i].location,
                 operands[2 * i + 1].location);
        }
        patchJumps(decided, here());
        scratchTop_ = 0;
        return jumps;
    }

    // The comparisons of `node` when it is one, or a chain of one joining kind (And or Or)
    // whose leaves are all comparisons.
    static bool collectComparisons(const SyntaxNode* node, NodeKind joining,
                                   std::vector<const SyntaxNode*>& tests) {
        if (isComparison(node->kind)) {
            tests.push_back(node);
            return true;
        }
        if (node->kind != joining || (joining != NodeKind::And && joining != NodeKind::Or))
            return false;
        return collectComparisons(node->children[0], joining, tests) &&
               collectComparisons(node->children[1], joining, tests);
    }

    // --- expressions ---

    Value compileValue(const SyntaxNode* node, float* hint) {
        switch (node->kind) {
            case NodeKind::Number:
                return {constant(node->value), false};
            case NodeKind::Var:
            case NodeKind::LValue:
                return compileRead(node, hint);
            case NodeKind::Time:
                return compileNullary(Op::Time, hint);
            case NodeKind::Random:
                return node->children[0] ? compileBinary(Op::RandomRange, node, hint)
                                         : compileNullary(Op::RandomUnit, hint);
            case NodeKind::Neg:
            case NodeKind::Int:
            case NodeKind::Sin:
            case NodeKind::Cos:
            case NodeKind::Tan:
            case NodeKind::Asin:
            case NodeKind::Acos:
            case NodeKind::Atan:
            case NodeKind::Sqrt:
            case NodeKind::Not:
                return compileUnaryChain(node, hint);
            case NodeKind::Add:
                return compileBinary(Op::Add, node, hint);
            case NodeKind::Sub:
                return compileBinary(Op::Sub, node, hint);
            case NodeKind::Mul:
                return compileBinary(Op::Mul, node, hint);
            case NodeKind::Div:
                return compileBinary(Op::Div, node, hint);
            case NodeKind::Mod:
                return compileBinary(Op::Mod, node, hint);
            case NodeKind::Eq:
                return compileBinary(Op::Equal, node, hint);
            case NodeKind::Ne:
                return compileBinary(Op::NotEqual, node, hint);
            case NodeKind::Gt:
                return compileBinary(Op::Greater, node, hint);
            case NodeKind::Lt:
                return compileBinary(Op::Less, node, hint);
            case NodeKind::Ge:
                return compileBinary(Op::GreaterEqual, node, hint);
            case NodeKind::Le:
                return compileBinary(Op::LessEqual, node, hint);
            case NodeKind::And:
                return compileBinary(Op::And, node, hint);
            case NodeKind::Or:
                return compileBinary(Op::Or, node, hint);
            case NodeKind::Assign:
                return compileAssign(node);
            case NodeKind::AddAssign:
                return compileUpdate(Op::Add, node->children[0], node->children[1]);
            case NodeKind::SubAssign:
                return compileUpdate(Op::Sub, node->children[0], node->children[1]);
            case NodeKind::MulAssign:
                return compileUpdate(Op::Mul, node->children[0], node->children[1]);
            case NodeKind::DivAssign:
                return compileUpdate(Op::Div, node->children[0], node->children[1]);
            case NodeKind::ModAssign:
                return compileUpdate(Op::Mod, node->children[0], node->children[1]);
            case NodeKind::Inc:
                return compileUpdate(Op::Add, node->children[0], nullptr);
            case NodeKind::Dec:
                return compileUpdate(Op::Sub, node->children[0], nullptr);
            case NodeKind::Call:
                return compileCall(node);
            case NodeKind::Load:
            case NodeKind::Delete:
            case NodeKind::New:
            case NodeKind::Status:
                return compileRequestValue(node, hint);
            default:
                return {constant(0), false};  // Empty: an omitted argument
        }
    }

    Value compileNullary(Op op, float* hint) {
        float* result = destination(hint, scratchTop_);
        emit(op, result);
        return {result, hint != nullptr};
    }

    // A chain of one-operand nodes (`- - ! x`) in a loop: unary chains are the deepest trees
    // the parser can build, one level per token.
    Value compileUnaryChain(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        std::vector<Op> operations;
        Op op;
        while (unaryOperation(node->kind, op)) {
            operations.push_back(op);
            node = node->children[0];
        }
        Value operand = compileValue(node, nullptr);
        for (std::size_t i = operations.size(); i-- > 0;) {
            float* result = destination(i == 0 ? hint : nullptr, mark);
            emit(operations[i], result, operand.location);
            operand = {result, false};
        }
        return {operand.location, hint != nullptr};
    }

    Value compileBinary(Op op, const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        Value left =
            keep(compileValue(node->children[0], nullptr), storesIntoVariable(node->children[1]));
        Value right = compileValue(node->children[1], nullptr);
        float* result = destination(hint, mark);
        emit(op, result, left.location, right.location);
        return {result, hint != nullptr};
    }

    // Var and LValue: a plain symbol's cell; an array element through its index. An index
    // on a plain symbol is not evaluated; an array without index reads 0.
    Value compileRead(const SyntaxNode* node, float* hint) {
        Symbol* symbol = node->symbol;
        if (symbol->kind != SymbolKind::Array) return {&symbol->value, true};
        if (!node->children[0]) return {constant(0), false};
        std::size_t mark = scratchTop_;
        Value index = compileValue(node->children[0], nullptr);
        float* result = destination(hint, mark);
        emitElement(Op::LoadElement, symbol, result, index.location, nullptr);
        return {result, hint != nullptr};
    }

    void emitElement(Op op, Symbol* array, float* result, const float* index, const float* value) {
        Instruction& instruction = emit(op, result, index, value);
        instruction.elements = array->elements.get();
        instruction.target = array->elementCount;
    }

    // Assign: the value first, then the store; an array index is evaluated after the value.
    Value compileAssign(const SyntaxNode* node) {
        const SyntaxNode* target = node->children[0];
        Symbol* symbol = target->symbol;
        std::size_t mark = scratchTop_;
        if (symbol->kind != SymbolKind::Array) {
            Value value = compileValue(node->children[1], &symbol->value);
            if (value.location != &symbol->value) emit(Op::Move, &symbol->value, value.location);
            scratchTop_ = mark;
            return {&symbol->value, true};
        }
        Value value = compileValue(node->children[1], nullptr);
        if (!target->children[0]) return value;  // no element named: the store is dropped
        value = keep(value, storesIntoVariable(target->children[0]));
        Value index = compileValue(target->children[0], nullptr);
        emitElement(Op::StoreElement, symbol, nullptr, index.location, value.location);
        scratchTop_ = mark + 1;  // keeps the value's cell, when it has one
        return value;
    }

    // Compound assignments, ++ and --: old value, operand, operation, store. An array index
    // is evaluated once to read and once more to store.
    Value compileUpdate(Op op, const SyntaxNode* target, const SyntaxNode* operandNode) {
        Symbol* symbol = target->symbol;
        std::size_t mark = scratchTop_;
        if (symbol->kind != SymbolKind::Array) {
            Value old = keep({&symbol->value, true}, storesIntoVariable(operandNode));
            Value operand =
                operandNode ? compileValue(operandNode, nullptr) : Value{constant(1), false};
            scratchTop_ = mark;
            emit(op, &symbol->value, old.location, operand.location);
            return {&symbol->value, true};
        }
        float* old = constant(0);
        if (target->children[0]) {
            Value index = compileValue(target->children[0], nullptr);
            old = destination(nullptr, mark);
            emitElement(Op::LoadElement, symbol, old, index.location, nullptr);
        }
        Value operand =
            operandNode ? compileValue(operandNode, nullptr) : Value{constant(1), false};
        float* result = destination(nullptr, mark);
        emit(op, result, old, operand.location);
        if (target->children[0]) {
            Value index = compileValue(target->children[0], nullptr);
            emitElement(Op::StoreElement, symbol, nullptr, index.location, result);
        }
        scratchTop_ = mark + 1;
        return {result, false};
    }

    // Call: the arguments are evaluated left to right; no body runs, so the value is 0.
    Value compileCall(const SyntaxNode* node) {
        std::size_t mark = scratchTop_;
        const SyntaxNode* argument = node->children[0];
        while (argument && argument->kind == NodeKind::ArgList) {
            compileValue(argument->children[0], nullptr);
            scratchTop_ = mark;
            argument = argument->children[1];
        }
        if (argument) compileValue(argument, nullptr);
        scratchTop_ = mark;
        return {constant(0), false};
    }

    // load, new, delete and status: a request that waits for its integer answer.
    Value compileRequestValue(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        Value values[5];
        int count = compileOperands(node, values);
        float* result = destination(hint, mark);
        emitRequest(node, values, count, result, true);
        return {result, hint != nullptr};
    }

    CompiledScript& script_;
    std::size_t scratchTop_ = 0;
    std::unordered_map<uint32_t, float*> constants_;
};

}  // namespace

void compileScript(const SyntaxNode* root, CompiledScript& script) {
    script.clear();
    Compiler(script).compileProgram(root);
}
