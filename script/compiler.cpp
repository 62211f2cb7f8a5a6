#include "script/compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int requestKindOf(NodeKind node) {
    for (const RequestKind& entry : kRequestKinds) {
        if (entry.node == node) return entry.kind;
    }
    return -1;
}

namespace {

// Whether evaluating `node` can assign a variable. A call can: it binds parameters, and a
// body may assign names of the top level (after a nested definition the scope is the top
// level again). Walks with its own stack: expressions may nest as deep as the parse stack
// allows.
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
            case NodeKind::Call:
                return true;
            default:
                pending.insert(pending.end(), std::begin(next->children), std::end(next->children));
        }
    }
    return false;
}

struct UnaryOperation {
    NodeKind node;
    Op op = Op::Move;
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

struct BinaryOperation {
    NodeKind node;
    Op op = Op::Move;
};

constexpr BinaryOperation kBinaryOperations[] = {
    {NodeKind::Add, Op::Add},      {NodeKind::Sub, Op::Sub},
    {NodeKind::Mul, Op::Mul},      {NodeKind::Div, Op::Div},
    {NodeKind::Mod, Op::Mod},      {NodeKind::Eq, Op::Equal},
    {NodeKind::Ne, Op::NotEqual},  {NodeKind::Gt, Op::Greater},
    {NodeKind::Lt, Op::Less},      {NodeKind::Ge, Op::GreaterEqual},
    {NodeKind::Le, Op::LessEqual}, {NodeKind::And, Op::And},
    {NodeKind::Or, Op::Or},        {NodeKind::Random, Op::RandomRange},
};

// The operation of a two-operand node; false for other nodes (and for `random` without
// bounds, which has no operands).
bool binaryOperation(const SyntaxNode* node, Op& op) {
    if (node->kind == NodeKind::Random && !node->children[0]) return false;
    for (const BinaryOperation& entry : kBinaryOperations) {
        if (entry.node != node->kind) continue;
        op = entry.op;
        return true;
    }
    return false;
}

// Where a value lives. Constants and scratch cells change only through the code that owns
// them; a variable's cell may be assigned by any later operand.
enum class Origin : uint8_t { Constant, Variable, Scratch };

struct Value {
    float* location;
    Origin origin;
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

// The comparisons of `node` in evaluation order, when it is one or a tree of one joining kind
// (only && or only ||) whose leaves are all comparisons. Walked with its own stack: such
// chains are as long as the script makes them.
bool collectComparisons(const SyntaxNode* node, std::vector<const SyntaxNode*>& tests) {
    NodeKind joining = node->kind;
    if (isComparison(joining)) {
        tests.push_back(node);
        return true;
    }
    if (joining != NodeKind::And && joining != NodeKind::Or) return false;
    std::vector<const SyntaxNode*> pending{node};
    while (!pending.empty()) {
        const SyntaxNode* next = pending.back();
        pending.pop_back();
        if (next->kind == joining) {
            pending.push_back(next->children[1]);
            pending.push_back(next->children[0]);
        } else if (isComparison(next->kind)) {
            tests.push_back(next);
        } else {
            return false;
        }
    }
    return true;
}

// A broken scratch rule computes wrong values without any other sign, so the rule is checked
// in every build; it costs a comparison per compiled node, once per script.
#define CHECK_SCRATCH_RULE(condition) \
    ((condition) ? static_cast<void>(0) : scratchRuleBroken(#condition, __LINE__))

[[noreturn]] void scratchRuleBroken(const char* condition, int line) {
    std::fprintf(stderr, "script compiler: scratch rule broken at line %d: %s\n", line, condition);
    std::abort();
}

// Scratch cells are handed out like a stack, and every expression keeps one rule: when it
// starts, the cells from `scratchTop_` up are free; when it ends, its result is either
// elsewhere (a constant or a variable's cell) with `scratchTop_` back where it was, or in the
// first of those cells with `scratchTop_` one above it. Operands are therefore compiled one
// after another into consecutive cells, each kept alive until the operation that reads it,
// and an operation writes its result into the cell of its first operand.
class Compiler {
  public:
    Compiler(const SyntaxTree& tree, CompiledScript& script) : tree_(tree), script_(script) {}

    // The top level, then the body of every function a compiled call reaches, each once.
    void compileProgram(const SyntaxNode* root) {
        if (root) compileStatement(root);
        emit(Op::Halt);
        for (std::size_t next = 0; next < pendingFunctions_.size(); ++next)
            compileFunction(pendingFunctions_[next]);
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

    Value constant(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        auto found = constants_.find(bits);
        if (found != constants_.end()) return {found->second, Origin::Constant};
        float* cell = &script_.constants.emplace_back(value);
        constants_.emplace(bits, cell);
        return {cell, Origin::Constant};
    }

    // Takes the lowest free scratch cell of the code being compiled.
    Value takeScratch() {
        while (script_.scratch.size() <= scratchBase_ + scratchTop_) script_.scratch.push_back(0);
        return {&script_.scratch[scratchBase_ + scratchTop_++], Origin::Scratch};
    }

    // Frees every scratch cell from `mark` up.
    void releaseScratch(std::size_t mark) {
        CHECK_SCRATCH_RULE(mark <= scratchTop_);
        scratchTop_ = mark;
    }

    // The cell where an operation that started at `mark` leaves its result: the variable the
    // caller assigns it to, or the first scratch cell (whose operand is read by then).
    Value resultCell(float* hint, std::size_t mark) {
        releaseScratch(mark);
        return hint ? Value{hint, Origin::Variable} : takeScratch();
    }

    // How far the scratch stack stays taken after an expression that started at `mark`.
    static std::size_t markAfter(std::size_t mark, const Value& value) {
        return mark + (value.origin == Origin::Scratch ? 1 : 0);
    }

    // A value read straight from a variable is copied when later operands may assign it.
    Value keep(Value value, bool laterStores) {
        if (value.origin != Origin::Variable || !laterStores) return value;
        Value copy = takeScratch();
        emit(Op::Move, copy.location, value.location);
        return copy;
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
        request.line = node->line;
        Instruction& instruction = emit(Op::Command, result);
        instruction.request = &request;
        return instruction;
    }

    // Evaluates the present children of `node` (at most five) in order, into consecutive cells.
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

    // Statements start and end with every scratch cell free.
    void compileStatement(const SyntaxNode* node) {
        CHECK_SCRATCH_RULE(scratchTop_ == 0);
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
            case NodeKind::Return:
                // At the top level a return does nothing, as it always has.
                if (function_) {
                    emit(Op::Return, nullptr, compileValue(node->children[0], nullptr).location);
                }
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
        releaseScratch(0);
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
        releaseScratch(0);
        std::size_t toTest = here();
        emit(Op::Jump);
        std::size_t bodyStart = here();
        compileStatement(body);
        if (step) compileValue(step, nullptr);
        releaseScratch(0);
        patchJump(toTest, here());
        patchJumps(compileJump(condition, true), bodyStart);
    }

    // Conditional jumps taken when the condition's truth is `whenTrue`; returns them for
    // patching. A comparison is tested directly instead of through its 1 or 0, and so is a
    // chain of comparisons joined by only && or only || (all operands are still evaluated,
    // in order, before the first test). Linear in the length of the chain.
    std::vector<std::size_t> compileJump(const SyntaxNode* condition, bool whenTrue) {
        std::vector<const SyntaxNode*> tests;
        if (!collectComparisons(condition, tests)) {
            Value value = compileValue(condition, nullptr);
            std::size_t jump = here();
            emit(whenTrue ? Op::JumpIfNonZero : Op::JumpIfZero, nullptr, value.location);
            releaseScratch(0);
            return {jump};
        }
        // storesAfter[i]: whether a test after test i can assign a variable.
        std::vector<bool> storesAfter(tests.size(), false);
        for (std::size_t i = tests.size(); i-- > 1;)
            storesAfter[i - 1] = storesAfter[i] || storesIntoVariable(tests[i]);
        std::vector<Value> operands;
        operands.reserve(2 * tests.size());
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const SyntaxNode* right = tests[i]->children[1];
            operands.push_back(keep(compileValue(tests[i]->children[0], nullptr),
                                    storesAfter[i] || storesIntoVariable(right)));
            operands.push_back(keep(compileValue(right, nullptr), storesAfter[i]));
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
        releaseScratch(0);
        return jumps;
    }

    // --- expressions ---

    // Compiles an expression and checks the scratch rule on its result. `hint`, when given,
    // is the variable the caller assigns the value to; an operation may write it there
    // directly, as its last step.
    Value compileValue(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        Value value = compileExpression(node, hint);
        CHECK_SCRATCH_RULE(scratchTop_ == markAfter(mark, value));
        CHECK_SCRATCH_RULE(value.origin != Origin::Scratch ||
                           value.location == &script_.scratch[scratchBase_ + mark]);
        return value;
    }

    Value compileExpression(const SyntaxNode* node, float* hint) {
        Op op = Op::Move;
        if (binaryOperation(node, op)) return compileBinaryChain(node, hint);
        switch (node->kind) {
            case NodeKind::Number:
                return constant(node->value);
            case NodeKind::Var:
            case NodeKind::LValue:
                return compileRead(node, hint);
            case NodeKind::Time:
                return compileNullary(Op::Time, hint);
            case NodeKind::Random:
                return compileNullary(Op::RandomUnit, hint);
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
                return compileCall(node, hint);
            case NodeKind::Load:
            case NodeKind::Delete:
            case NodeKind::New:
            case NodeKind::Status:
                return compileRequestValue(node, hint);
            default:
                return constant(0);  // Empty: an omitted argument
        }
    }

    Value compileNullary(Op op, float* hint) {
        Value result = resultCell(hint, scratchTop_);
        emit(op, result.location);
        return result;
    }

    // A chain of one-operand nodes (`- - ! x`) in a loop: unary chains are the deepest trees
    // the parser can build, one level per token.
    Value compileUnaryChain(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        std::vector<Op> operations;
        Op op = Op::Move;
        while (unaryOperation(node->kind, op)) {
            operations.push_back(op);
            node = node->children[0];
        }
        Value operand = compileValue(node, nullptr);
        for (std::size_t i = operations.size(); i-- > 0;) {
            Value result = resultCell(i == 0 ? hint : nullptr, mark);
            emit(operations[i], result.location, operand.location);
            operand = result;
        }
        return operand;
    }

    // Sums, products, comparisons and && / || group from the left, and the parser reduces
    // such chains without stacking, so `1+1+...+1` is a left spine as long as the script.
    // The spine is walked in a loop; only right operands (and the leftmost one) recurse, and
    // their depth is bounded by the parser's stack.
    Value compileBinaryChain(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        std::vector<const SyntaxNode*> spine;
        Op op = Op::Move;
        while (binaryOperation(node, op)) {
            spine.push_back(node);
            node = node->children[0];
        }
        Value accumulated = compileValue(node, nullptr);
        for (std::size_t i = spine.size(); i-- > 0;) {
            const SyntaxNode* operation = spine[i];
            binaryOperation(operation, op);
            Value left = keep(accumulated, storesIntoVariable(operation->children[1]));
            Value right = compileValue(operation->children[1], nullptr);
            accumulated = resultCell(i == 0 ? hint : nullptr, mark);
            emit(op, accumulated.location, left.location, right.location);
        }
        return accumulated;
    }

    // Var and LValue: a plain symbol's cell; an array element through its index. An index
    // on a plain symbol is not evaluated; an array without index reads 0.
    Value compileRead(const SyntaxNode* node, float* hint) {
        Symbol* symbol = node->symbol;
        if (symbol->kind != SymbolKind::Array) return {&symbol->value, Origin::Variable};
        if (!node->children[0]) return constant(0);
        std::size_t mark = scratchTop_;
        Value index = compileValue(node->children[0], nullptr);
        Value result = resultCell(hint, mark);
        emitElement(Op::LoadElement, symbol, result.location, index.location, nullptr);
        return result;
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
            releaseScratch(mark);
            return {&symbol->value, Origin::Variable};
        }
        Value value = compileValue(node->children[1], nullptr);
        if (!target->children[0]) return value;  // no element named: the store is dropped
        value = keep(value, storesIntoVariable(target->children[0]));
        Value index = compileValue(target->children[0], nullptr);
        emitElement(Op::StoreElement, symbol, nullptr, index.location, value.location);
        releaseScratch(markAfter(mark, value));
        return value;
    }

    // Compound assignments, ++ and --: old value, operand, operation, store. An array index
    // is evaluated once to read and once more to store.
    Value compileUpdate(Op op, const SyntaxNode* target, const SyntaxNode* operandNode) {
        Symbol* symbol = target->symbol;
        std::size_t mark = scratchTop_;
        if (symbol->kind != SymbolKind::Array) {
            Value old = keep({&symbol->value, Origin::Variable}, storesIntoVariable(operandNode));
            Value operand = operandNode ? compileValue(operandNode, nullptr) : constant(1);
            emit(op, &symbol->value, old.location, operand.location);
            releaseScratch(mark);
            return {&symbol->value, Origin::Variable};
        }
        Value old = constant(0);
        if (target->children[0]) {
            Value index = compileValue(target->children[0], nullptr);
            old = resultCell(nullptr, mark);
            emitElement(Op::LoadElement, symbol, old.location, index.location, nullptr);
        }
        Value operand = operandNode ? compileValue(operandNode, nullptr) : constant(1);
        Value result = resultCell(nullptr, mark);
        emit(op, result.location, old.location, operand.location);
        if (target->children[0]) {
            Value index = compileValue(target->children[0], nullptr);
            emitElement(Op::StoreElement, symbol, nullptr, index.location, result.location);
            releaseScratch(markAfter(mark, result));
        }
        return result;
    }

    // Call: the arguments are evaluated left to right, each kept until the call reads them
    // all; then the body runs. A name without a body (not a function) gives 0.
    Value compileCall(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        std::vector<const SyntaxNode*> arguments;
        const SyntaxNode* argument = node->children[0];
        if (argument && argument->kind != NodeKind::Empty) {
            while (argument->kind == NodeKind::ArgList) {
                arguments.push_back(argument->children[0]);
                argument = argument->children[1];
            }
            arguments.push_back(argument);  // the last one; an empty one (`f(1,)`) gives 0
        }
        const Symbol* function = node->symbol;
        if (function->kind != SymbolKind::Function || !function->body) {
            for (const SyntaxNode* each : arguments) {
                compileValue(each, nullptr);
                releaseScratch(mark);
            }
            return constant(0);
        }
        CallSite& site = script_.calls.emplace_back();
        site.function = functionCode(function);
        site.line = node->line;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            site.arguments.push_back(keep(compileValue(arguments[i], nullptr),
                                          anyStores(arguments.data() + i + 1,
                                                    static_cast<int>(arguments.size() - i - 1)))
                                         .location);
        }
        Value result = resultCell(hint, mark);
        emit(Op::Call, result.location).call = &site;
        return result;
    }

    // The compiled form of a function, made (and its body queued) at its first call.
    CompiledFunction* functionCode(const Symbol* function) {
        auto found = functions_.find(function);
        if (found != functions_.end()) return found->second;
        CompiledFunction* code = &script_.functions.emplace_back();
        code->name = function->name.c_str();
        functions_.emplace(function, code);
        pendingFunctions_.push_back(function);
        return code;
    }

    // A function's body, with scratch cells of its own after every cell compiled before it,
    // and a return of 0 at its end.
    void compileFunction(const Symbol* function) {
        CompiledFunction& code = *functions_.at(function);
        function_ = function;
        scratchBase_ = script_.scratch.size();
        scratchTop_ = 0;
        code.entry = static_cast<int32_t>(here());
        compileStatement(function->body);
        emit(Op::Return, nullptr, constant(0).location);
        if (namesByScope_.empty()) {
            for (const Symbol& symbol : tree_.symbols())
                namesByScope_[symbol.scope].push_back(&symbol);
        }
        for (Symbol* parameter : function->parameters) code.parameters.push_back(&parameter->value);
        for (const Symbol* name : namesByScope_[function]) {
            // Arrays keep one storage for every call; a nested function's name holds no value.
            if (name->kind != SymbolKind::Plain) continue;
            float* cell = const_cast<float*>(&name->value);
            code.saved.push_back(cell);
            bool isParameter = std::find(function->parameters.begin(), function->parameters.end(),
                                         name) != function->parameters.end();
            if (!isParameter) code.locals.push_back(cell);
        }
        for (std::size_t cell = scratchBase_; cell < script_.scratch.size(); ++cell)
            code.saved.push_back(&script_.scratch[cell]);
    }

    // load, new, delete and status: a request that waits for its integer answer.
    Value compileRequestValue(const SyntaxNode* node, float* hint) {
        std::size_t mark = scratchTop_;
        Value values[5];
        int count = compileOperands(node, values);
        Value result = resultCell(hint, mark);
        emitRequest(node, values, count, result.location, true);
        return result;
    }

    const SyntaxTree& tree_;
    CompiledScript& script_;
    std::size_t scratchBase_ = 0;  // the first scratch cell of the code being compiled
    std::size_t scratchTop_ = 0;   // relative to scratchBase_
    std::unordered_map<uint32_t, float*> constants_;
    const Symbol* function_ = nullptr;  // the function whose body is being compiled
    std::unordered_map<const Symbol*, CompiledFunction*> functions_;
    std::vector<const Symbol*> pendingFunctions_;
    std::unordered_map<const Symbol*, std::vector<const Symbol*>> namesByScope_;
};

}  // namespace

void compileScript(const SyntaxTree& tree, CompiledScript& script) {
    script.clear();
    Compiler(tree, script).compileProgram(tree.root());
}
