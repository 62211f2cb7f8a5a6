// The compiler against the tree semantics: values kept in scratch cells until the operation
// that reads them, chains as long as the script makes them, and random programs run through
// the interpreter and through a direct evaluator of the syntax tree, which must agree on
// every printed value and every request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "script/numbers.h"
#include "script/script_program.h"
#include "script_test_support.h"

namespace {

// Everything a script run shows to the outside: the text of each print and each submitted request,
// both in the order they happened. The interpreter and the reference evaluator both fill one, so
// that comparing the two element by element also checks the order of side effects.
struct Outcome {
    std::vector<std::string> printed;
    std::vector<CommandSlot> requests;
};

// The answer every waiting request gets, in the interpreter's sink and in the reference.
constexpr int32_t kAnswer = 3;

// The capture has to exist before run() so that it receives the prints, and both lists are copied
// out before it and the sink are destroyed on return. run() is not const, hence the cast, which is
// valid only while the program passed in was not itself declared const.
Outcome runInterpreter(const ScriptProgram& program) {
    ReportCapture capture;
    RecordingSink sink;
    sink.answer = kAnswer;
    const_cast<ScriptProgram&>(program).run(sink.sink());
    Outcome outcome{capture.printed(), {}};
    for (const RecordedRequest& request : sink.requests) outcome.requests.push_back(request.slot);
    return outcome;
}

// Uses EXPECT_EQ because the ASSERT macros need a function that returns void. A failed parse is
// therefore recorded and the run still goes on. The message shows only the first 200 characters,
// since some scripts here are hundreds of kilobytes long.
Outcome runScript(const std::string& script) {
    ScriptProgram program;
    EXPECT_EQ(program.parse(script), 0) << script.substr(0, 200);
    return runInterpreter(program);
}

// Six decimals, the form the tests expect from print, as in "12.000000". The buffer holds any
// finite float: the largest one needs 39 digits, a point, 6 decimals and a sign.
std::string printedValue(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

TEST(Compiler, KeepsAnInnerAssignmentsValueUntilItsOperationReadsIt) {
    // An increment yields the new value, so with i = 0 the target a[i++] is a[1]. In the first
    // case a[1] and b[0] become 5 while a[2] keeps its 7, and the sum is 12. In the compound case
    // the second evaluation of the index overwrites a[2] with 5, so the sum is 5 + 5 = 10.
    const char* const prelude = "array a[4]; array b[4]; a[2] = 7; y = 5; i = 0; ";
    const struct {
        const char* script;
        std::vector<std::string> printed;
    } cases[] = {
        {"x = (a[i++] = b[0] = y) + a[2]; print x;", {"12.000000"}},
        {"if ((a[i++] = b[0] = y) + a[2] == 12) print 1; else print 0;", {"1.000000"}},
        {"if ((a[i++] = b[0] = y) < a[2] && (b[1] = y) == 5) print 1;", {"1.000000"}},
        // Reads a[1] (0), adds 5 and stores into a[2]: the index is evaluated again.
        {"x = (a[i++] += b[0] = y) + a[2]; print x;", {"10.000000"}},
        {"x = a[i++] = b[0] = y; print x; print a[1];", {"5.000000", "5.000000"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runScript(std::string(prelude) + c.script).printed, c.printed) << c.script;
    }
    // The same value has to survive as a request argument while the later arguments are computed.
    // The expression before the command name travels in a0, so the three in parentheses arrive in
    // a1 to a3.
    Outcome sent =
        runScript(std::string(prelude) + "object 1 position (a[i++] = b[0] = y, a[2], 9);");
    ASSERT_EQ(sent.requests.size(), 1u);
    EXPECT_EQ(sent.requests[0].a1, 5);
    EXPECT_EQ(sent.requests[0].a2, 7);
    EXPECT_EQ(sent.requests[0].a3, 9);
}

// Joins `count` copies of the operand with count - 1 joints. An empty joint is allowed:
// chain("-1", "", 3) gives "-1-1-1", where each minus sign after the first acts as a subtraction.
std::string chain(const std::string& operand, const std::string& joint, int count) {
    std::string text = operand;
    text.reserve((operand.size() + joint.size()) * count);
    for (int i = 1; i < count; ++i) text += joint + operand;
    return text;
}

// Left-leaning chains are not bounded by the parser's stack; compiling them must not be
// bounded by the C++ stack either, nor take time that grows faster than their length.
TEST(Compiler, CompilesChainsOfEightyThousandTermsWithoutRecursion) {
    const int terms = 80000;
    // 80000 is far below 2^24, so every partial sum is a whole number that a float holds exactly
    // and the expected text has no rounding in it.
    EXPECT_EQ(runScript("x = " + chain("1", "+", terms) + "; print x;").printed,
              std::vector<std::string>{"80000.000000"});
    EXPECT_EQ(runScript("x = " + chain("1", " && ", terms) + "; print x;").printed,
              std::vector<std::string>{"1.000000"});
    // The chain groups from the left: 1 == 1 gives 1, which is compared with the next a, again 1,
    // and so on to the end. With another value of a the result would differ.
    EXPECT_EQ(runScript("a = 1; x = " + chain("a", "==", terms) + "; print x;").printed,
              std::vector<std::string>{"1.000000"});
    // Twenty factors of 2 make 1048576, and the 80000 terms of -1 that follow bring it down to
    // 968576.
    EXPECT_EQ(
        runScript("x = " + chain("2", "*", 20) + chain("-1", "", terms) + "; print x;").printed,
        std::vector<std::string>{"968576.000000"});
    // Both jump directions of a condition are covered: the || chain holds and prints 1, while the
    // && chain is false at once, so the loop body never prints its 2.
    Outcome mixed = runScript("a = 1; b = 2; if (" + chain("a < b", " || ", terms) +
                              ") print 1; while (" + chain("a > b", " && ", terms) + ") print 2;");
    EXPECT_EQ(mixed.printed, std::vector<std::string>{"1.000000"});
}

TEST(Compiler, PlansAConditionOfTwentyThousandTestsInOnePass) {
    // The if sets n to 1, then the loop raises it to 2 and 3 and stops because n < 3 fails. The
    // long chain is true throughout, so only n decides when the loop ends.
    Outcome outcome =
        runScript("a = 1; b = 2; n = 0; if (" + chain("a < b", " && ", 20000) +
                  ") n = 1; while (n < 3 && " + chain("a < b", " && ", 20000) + ") n++; print n;");
    EXPECT_EQ(outcome.printed, std::vector<std::string>{"3.000000"});
}

// The deepest right-nested forms the parse stack admits: the compiler recurses into them.
TEST(Compiler, CompilesTheDeepestRightNestingTheParserAccepts) {
    // Unlike the chains above, assignments group from the right, so this nests 4900 deep, every
    // level storing the same 2 in v.
    EXPECT_EQ(runScript(chain("v", " = ", 4900) + " = 2; print v;").printed,
              std::vector<std::string>{"2.000000"});
    // Each level reads x[0], which is 0, and hands it on as the index of the level around it, so
    // the index stays in range all the way out.
    EXPECT_EQ(runScript("array x[2]; x[0] = 0; print " + chain("x[", "", 4900) + "0" +
                        std::string(4900, ']') + ";")
                  .printed,
              std::vector<std::string>{"0.000000"});
    // One 1 from each of the 2400 open parentheses plus the innermost 1 makes 2401.
    EXPECT_EQ(
        runScript("print " + chain("1+(", "", 2400) + "1" + std::string(2400, ')') + ";").printed,
        std::vector<std::string>{"2401.000000"});
}

// --- the reference: the tree semantics, evaluated directly ---

class ReferenceEvaluator {
  public:
    // Keeps only a reference, so the program that owns the tree has to outlive the evaluator.
    explicit ReferenceEvaluator(const SyntaxTree& tree) : tree_(tree) {}

    Outcome outcome;

    // Statements end early while a return is under way.
    void execute(const SyntaxNode* node) {
        if (returning_) return;
        switch (node->kind) {
            case NodeKind::Seq:
                // Either half of a sequence may be null, and execute() itself reads node->kind
                // without a test.
                if (node->children[0]) execute(node->children[0]);
                if (node->children[1]) execute(node->children[1]);
                break;
            case NodeKind::Empty:
                break;
            case NodeKind::Return:
                // The expression is evaluated before the flag is set because it may contain calls:
                // with the flag already up, execute() would skip their bodies, and call() would
                // then clear the flag that belongs to this return.
                returnValue_ = evaluate(node->children[0]);
                returning_ = true;
                break;
            case NodeKind::ExprStmt:
                evaluate(node->children[0]);
                break;
            case NodeKind::Print:
                outcome.printed.push_back(printedValue(evaluate(node->children[0])));
                break;
            case NodeKind::While:
                // The flag is tested first, so a return inside the body ends the loop without
                // evaluating the condition once more. Another evaluation could store values or
                // record a request. The condition is compared with 0 as a float, so 0.5 counts as
                // true here, whereas !, && and || convert with toInt first.
                while (!returning_ && evaluate(node->children[0]) != 0.0f)
                    execute(node->children[1]);
                break;
            case NodeKind::For:
                for (evaluate(node->children[0]);
                     !returning_ && evaluate(node->children[1]) != 0.0f;
                     evaluate(node->children[2])) {
                    execute(node->children[3]);
                    // The for statement would run its step expression before testing the flag
                    // again, so the loop is left here to keep that step and its side effects from
                    // happening after a return.
                    if (returning_) break;
                }
                break;
            case NodeKind::If:
                if (evaluate(node->children[0]) != 0.0f) execute(node->children[1]);
                break;
            case NodeKind::IfElse:
                execute(evaluate(node->children[0]) != 0.0f ? node->children[1]
                                                            : node->children[2]);
                break;
            case NodeKind::Object: {
                CommandSlot slot;
                slot.state = 1;
                std::snprintf(slot.name, sizeof(slot.name), "%s", node->symbol->name.c_str());
                float* fields[5] = {&slot.a0, &slot.a1, &slot.a2, &slot.a3, &slot.a4};
                // Stops at the first missing argument and leaves the remaining fields as
                // CommandSlot initialises them.
                for (int i = 0; i < 5 && node->children[i]; ++i)
                    *fields[i] = evaluate(node->children[i]);
                // Recorded only after the arguments are evaluated, so a status request made inside
                // an argument comes before the object request it belongs to.
                outcome.requests.push_back(slot);
                break;
            }
            default:
                FAIL() << "the generator writes no " << nodeKindName(node->kind);
        }
    }

  private:
    static float truth(bool value) { return value ? 1.0f : 0.0f; }

    // Creates the array on first use with all elements 0; later calls find the size unchanged and
    // keep the contents. The returned reference stays valid while other arrays are added, because
    // std::map does not move its elements.
    std::vector<float>& elements(const Symbol* array) {
        std::vector<float>& storage = arrays_[array];
        storage.resize(static_cast<std::size_t>(array->elementCount));
        return storage;
    }

    // Var and LValue: a plain symbol's value; an array element through its index (0 outside).
    float read(const SyntaxNode* node) {
        // A name that has not been stored to yet is created here with the value 0.
        if (node->symbol->kind != SymbolKind::Array) return variables_[node->symbol];
        int32_t index = toIndex(evaluate(node->children[0]));
        std::vector<float>& storage = elements(node->symbol);
        return index >= 0 && index < static_cast<int32_t>(storage.size()) ? storage[index] : 0;
    }

    // The store rule: an array index is evaluated again.
    void store(const SyntaxNode* target, float value) {
        if (target->symbol->kind != SymbolKind::Array) {
            variables_[target->symbol] = value;
            return;
        }
        // The value is already computed when the index is evaluated. With i = 0, a[i++] = i
        // therefore takes 0 from the right side first and then stores it in a[1].
        int32_t index = toIndex(evaluate(target->children[0]));
        std::vector<float>& storage = elements(target->symbol);
        // A store outside the array is dropped, but the assignment expression still yields its
        // value.
        if (index >= 0 && index < static_cast<int32_t>(storage.size())) storage[index] = value;
    }

    // Shared by the compound assignments, ++ and --. The old value is read before the operand is
    // evaluated: with v = 1, v += (v = 3) gives 1 + 3 = 4. The result is the new value, also for a
    // postfix ++ or --, since the tree has a single node kind for both spellings.
    float update(const SyntaxNode* node, float (*operation)(float, float), bool withOperand) {
        float old = read(node->children[0]);
        float operand = withOperand ? evaluate(node->children[1]) : 1.0f;
        float result = operation(old, operand);
        store(node->children[0], result);
        return result;
    }

    // Static, so that it converts to the plain function pointer update() takes, as the lambdas
    // without captures do. The % operator and %= both come here and so cannot disagree.
    static float remainder(float left, float right) {
        return static_cast<float>(remainderOf(toInt(left), toInt(right)));
    }

    // Node kinds with their own evaluation order or number of operands are handled in the first
    // switch and return from it. What is left are the binary operators, which share one
    // left-then-right evaluation before the second switch combines the values.
    float evaluate(const SyntaxNode* node) {
        const SyntaxNode* const* c = node->children;
        switch (node->kind) {
            case NodeKind::Number:
                return node->value;
            case NodeKind::Var:
            case NodeKind::LValue:
                return read(node);
            case NodeKind::Assign: {
                float value = evaluate(c[1]);
                store(c[0], value);
                return value;
            }
            case NodeKind::AddAssign:
                return update(
                    node, [](float a, float b) { return a + b; }, true);
            case NodeKind::SubAssign:
                return update(
                    node, [](float a, float b) { return a - b; }, true);
            case NodeKind::MulAssign:
                return update(
                    node, [](float a, float b) { return a * b; }, true);
            case NodeKind::DivAssign:
                return update(
                    node, [](float a, float b) { return a / b; }, true);
            case NodeKind::ModAssign:
                return update(node, &remainder, true);
            case NodeKind::Inc:
                return update(
                    node, [](float a, float b) { return a + b; }, false);
            case NodeKind::Dec:
                return update(
                    node, [](float a, float b) { return a - b; }, false);
            case NodeKind::Neg:
                return -evaluate(c[0]);
            case NodeKind::Int: {
                float value = evaluate(c[0]);
                // Adding 0.0f turns a negative zero into a positive one: int(-0.5) truncates to
                // -0, which would otherwise print as "-0.000000" and fail the bitwise comparison
                // of request values. NaN becomes 0.
                return std::isnan(value) ? 0.0f : std::trunc(value) + 0.0f;
            }
            case NodeKind::Not:
                return truth(toInt(evaluate(c[0])) == 0);
            case NodeKind::Call:
                return call(node);
            case NodeKind::Status: {
                CommandSlot slot;
                slot.state = 53;
                std::snprintf(slot.name, sizeof(slot.name), "%s", node->symbol->name.c_str());
                // The argument comes first here too, so in a nested status the inner request is
                // recorded before the outer one.
                slot.a0 = evaluate(c[0]);
                outcome.requests.push_back(slot);
                return static_cast<float>(kAnswer);
            }
            default:
                break;
        }
        // Both operands are evaluated for && and || as well: these operators do not short-circuit,
        // and an assignment or request on the right side takes place whatever the left side gives.
        float left = evaluate(c[0]);
        float right = evaluate(c[1]);
        switch (node->kind) {
            case NodeKind::Add:
                return left + right;
            case NodeKind::Sub:
                return left - right;
            case NodeKind::Mul:
                return left * right;
            case NodeKind::Div:
                // No test for a zero divisor: with IEEE floats the result is an infinity or a NaN,
                // and it travels on through the program like any other value.
                return left / right;
            case NodeKind::Mod:
                return remainder(left, right);
            case NodeKind::Eq:
                return truth(left == right);
            case NodeKind::Ne:
                return truth(left != right);
            case NodeKind::Gt:
                return truth(left > right);
            case NodeKind::Lt:
                return truth(left < right);
            case NodeKind::Ge:
                return truth(left >= right);
            case NodeKind::Le:
                return truth(left <= right);
            case NodeKind::And:
                return truth(toInt(left) != 0 && toInt(right) != 0);
            case NodeKind::Or:
                return truth(toInt(left) != 0 || toInt(right) != 0);
            default:
                // FAIL() returns without a value and so cannot be used in a function returning
                // float; this records the failure and goes on with 0.
                ADD_FAILURE() << "the generator writes no " << nodeKindName(node->kind);
                return 0;
        }
    }

    // A call: the arguments in order, then the body with the function's names saved, set to
    // 0 and the parameters to the arguments; the names are put back after it.
    float call(const SyntaxNode* node) {
        std::vector<float> arguments;
        const SyntaxNode* argument = node->children[0];
        // A call without arguments holds an Empty node. Several arguments form a list nested to
        // the right whose last element is not wrapped: f(1, 2, 3) is ArgList(1, ArgList(2, 3)).
        // They are evaluated before any name is cleared, so they see the caller's values.
        if (argument->kind != NodeKind::Empty) {
            for (; argument->kind == NodeKind::ArgList; argument = argument->children[1])
                arguments.push_back(evaluate(argument->children[0]));
            arguments.push_back(evaluate(argument));
        }
        const Symbol* function = node->symbol;
        if (function->kind != SymbolKind::Function || !function->body) return 0;
        // Local to this C++ call, so recursion nests: when R with n = 2 calls itself, the inner
        // call saves the 2, works with its own n and puts the 2 back. Arrays are not saved, so
        // stores to elements outlast the call.
        std::map<const Symbol*, float> saved;
        for (const Symbol& name : tree_.symbols()) {
            if (name.scope != function || name.kind != SymbolKind::Plain) continue;
            saved[&name] = variables_[&name];
            variables_[&name] = 0;
        }
        // Relies on the call having at least as many arguments as the function has parameters. The
        // generator gives two to each of its functions, which all take two.
        for (std::size_t i = 0; i < function->parameters.size(); ++i)
            variables_[function->parameters[i]] = arguments[i];
        execute(function->body);
        // A body that ends without a return yields 0. The flag is cleared before going back, or
        // the caller's own statements would be skipped as well.
        float value = returning_ ? returnValue_ : 0.0f;
        returning_ = false;
        for (const auto& [name, old] : saved) variables_[name] = old;
        return value;
    }

    const SyntaxTree& tree_;
    bool returning_ = false;
    float returnValue_ = 0;
    // Keyed by the symbol's address, so a function's x and the main program's x are separate
    // variables.
    std::map<const Symbol*, float> variables_;
    std::map<const Symbol*, std::vector<float>> arrays_;
};

// --- random programs ---

// Writes programs over four variables, two small arrays and loop counters that only their
// loops assign, so every program ends. Chains are written without parentheses so that the
// compiler's chain and condition paths see them; other operands are parenthesised.
class ProgramWriter {
  public:
    // The same build writes the same program for a seed, so a failing seed can be run again.
    // Another standard library or compiler may write a different one: the distribution's algorithm
    // and the order in which the operands of + are evaluated are not fixed by the C++ standard.
    explicit ProgramWriter(uint32_t seed) : random_(seed) {}

    std::string program() {
        std::string text = "array A[4]; array B[3];\n";
        // Functions: F0 plain, F1 calling F0, R recursing on its first parameter, which only
        // R's own call changes. Their bodies use names of their own (v0.. are locals there).
        parameters_ = {"p0", "p1"};
        text += "function F0(p0, p1) { " + statement(1, 0) + "return " + expression(2) + "; }\n";
        callable_ = {"F0"};
        text += "function F1(p0, p1) { " + statement(1, 0) + "return " + expression(2) + "; }\n";
        parameters_ = {"n", "p1"};
        callable_ = {"F0", "F1"};
        text += "function R(n, p1) { if (n < 1) return p1; " + statement(1, 0) +
                "return R(n - 1, " + expression(2) + ") " + one({"+", "-", "*"}) + " (" +
                expression(1) + "); }\n";
        parameters_.clear();
        callable_ = {"F0", "F1", "R"};
        int statements = pick(4, 9);
        for (int i = 0; i < statements; ++i) text += statement(2, 0);
        // Prints the final value of all four variables and seven elements, so a wrong store shows
        // up even when no statement of the program reads it back.
        for (const char* name :
             {"v0", "v1", "v2", "v3", "A[0]", "A[1]", "A[2]", "A[3]", "B[0]", "B[1]", "B[2]"}) {
            text += std::string("print ") + name + ";\n";
        }
        return text;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <typename T, std::size_t N>
    const T& one(const T (&options)[N]) {
        // The reference points into the caller's temporary list and is good only until the end of
        // the full expression; callers turn it into a string or use it at once.
        return options[pick(0, static_cast<int>(N) - 1)];
    }

    // Offers neither loop counters nor parameters as targets, which is what keeps loops and the
    // recursion of R finite. The index can be any expression, so it may have side effects or lie
    // outside the array.
    std::string lvalue(int depth) {
        if (chance(60)) return one({"v0", "v1", "v2", "v3"});
        return std::string(one({"A", "B"})) + "[" + expression(depth - 1) + "]";
    }

    std::string atom(int depth) {
        // When there are parameters there are exactly two, which pick(0, 1) relies on.
        if (!parameters_.empty() && chance(25)) return parameters_[pick(0, 1)];
        switch (pick(0, 4)) {
            case 0:
                // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so rounding of
                // literals is exercised too.
                return one({"0", "1", "2", "3", "5", "0.5", "2.5", "7", "16777217"});
            case 1:
            case 2:
                return one({"v0", "v1", "v2", "v3", "k0", "k1"});
            default:
                return std::string(one({"A", "B"})) + "[" +
                       (depth > 0 ? expression(depth - 1) : std::string(one({"0", "1", "v0"}))) +
                       "]";
        }
    }

    // An operand of a chain: an atom or a parenthesised expression.
    std::string operand(int depth) {
        return depth <= 0 || chance(40) ? atom(depth) : "(" + expression(depth - 1) + ")";
    }

    // Two to four operands with a joint drawn anew for each gap, so a chain can mix operators of
    // different precedence, such as + and *.
    std::string chainOf(int depth, const std::vector<const char*>& joints) {
        std::string text = operand(depth);
        int count = pick(1, 3);
        for (int i = 0; i < count; ++i)
            text += std::string(" ") + joints[pick(0, static_cast<int>(joints.size()) - 1)] + " " +
                    operand(depth);
        return text;
    }

    std::string comparison(int depth) {
        return operand(depth) + " " + one({"<", ">", "<=", ">=", "==", "!="}) + " " +
               operand(depth);
    }

    // Only && or only || between comparisons (the condition path), or anything else.
    std::string condition(int depth) {
        if (chance(30)) return expression(depth);
        std::string joint = chance(50) ? " && " : " || ";
        std::string text = comparison(depth);
        int count = pick(0, 3);
        for (int i = 0; i < count; ++i) text += joint + comparison(depth);
        return text;
    }

    // Each nested expression gets a smaller depth, and at 0 only an atom with a simple index is
    // left, so the writing always ends.
    std::string expression(int depth) {
        if (depth <= 0) return atom(0);
        switch (pick(0, 9)) {
            case 0:
                return atom(depth);
            case 1:
                return chainOf(depth, {"+", "-", "*", "/", "%"});
            case 2:
                return chainOf(depth, {"<", ">", "==", "!=", "<=", ">="});
            case 3:
                return chainOf(depth, {"&&", "||"});
            case 4:
            case 5:
                // The right side may be another assignment without parentheses, which gives nested
                // forms such as v0 = A[v1] = 2.
                return lvalue(depth) + " " + one({"=", "+=", "-=", "*=", "/=", "%="}) + " " +
                       (chance(30) ? expression(depth - 1) : operand(depth - 1));
            case 6:
                return chance(50) ? "(" + lvalue(depth) + one({"++", "--"}) + ")"
                                  : std::string("(") + one({"++", "--"}) + lvalue(depth) + ")";
            case 7:
                return std::string(one({"-", "!", "int"})) + "(" + expression(depth - 1) + ")";
            case 8:
                if (!callable_.empty() && chance(50)) {
                    std::string function =
                        callable_[pick(0, static_cast<int>(callable_.size()) - 1)];
                    // R counts its first argument down to 0, so a small literal bounds the
                    // recursion: R(3, x) makes at most three further calls. An arbitrary
                    // expression could make it very deep.
                    std::string first =
                        function == "R" ? one({"0", "1", "2", "3"}) : expression(depth - 1);
                    return function + "(" + first + ", " + expression(depth - 1) + ")";
                }
                return "status cObjPX (" + expression(depth - 1) + ")";
            default:
                return operand(depth) + " " + one({"+", "*", "-"}) + " " + operand(depth);
        }
    }

    std::string statement(int depth, int loops) {
        // At depth 0 only prints and expression statements remain, which ends the nesting.
        switch (depth <= 0 ? pick(0, 2) : pick(0, 7)) {
            case 0:
                return "print " + expression(3) + ";\n";
            case 1:
            case 2:
                return expression(3) + ";\n";
            case 3:
                return "if (" + condition(2) + ") " + statement(depth - 1, loops);
            case 4:
                // The first branch may itself be an if without an else. Whichever if the parser
                // gives the else to, both evaluations work from that same tree.
                return "if (" + condition(2) + ") " + statement(depth - 1, loops) + " else " +
                       statement(depth - 1, loops);
            case 5:
                return "{ " + statement(depth - 1, loops) + statement(depth - 1, loops) + "}\n";
            case 6: {
                if (loops >= 2) return "print " + expression(2) + ";\n";
                // Named by nesting level, so an inner loop cannot reset the counter of the loop
                // around it.
                std::string counter = "k" + std::to_string(loops);
                std::string rounds = std::to_string(pick(0, 3));
                if (chance(50)) {
                    return "for (" + counter + " = 0; " + counter + " < " + rounds + "; " +
                           counter + "++) " + statement(depth - 1, loops + 1);
                }
                // The condition mixes && and || yet always equals its counter test, since (t && c)
                // || t is t whatever the comparison c gives. The loop therefore runs exactly
                // `rounds` times.
                return "{ " + counter + " = 0; while (" + counter + " < " + rounds + " && " +
                       comparison(1) + " || " + counter + " < " + rounds + ") { " +
                       statement(depth - 1, loops + 1) + counter + " += 1; } }\n";
            }
            default:
                return "object " + expression(2) + " position (" + expression(2) + ", " +
                       expression(2) + ", " + expression(2) + ");\n";
        }
    }

    std::mt19937 random_;
    std::vector<std::string> parameters_;  // the names of the body being written
    std::vector<std::string> callable_;    // the functions it may call
};

// NaNs print as "nan" or "-nan" depending on which operand an instruction propagates, which
// the C++ compiler may choose either way; the sign of a NaN is not part of the language.
std::string withoutNanSign(std::string text) {
    return text == "-nan" ? "nan" : text;
}

// Compares bits, so 0 and -0 count as different and a difference too small for six decimals is
// still found. Any two NaNs are equal, whatever their sign or payload.
bool sameNumber(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(Compiler, AgreesWithTheTreeSemanticsOnRandomPrograms) {
    int compared = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        std::string text = ProgramWriter(seed).program();
        ScriptProgram program;
        ReportCapture errors;
        // The streamed text is evaluated only when the assertion fails, so all()[0] is not touched
        // after a successful parse.
        ASSERT_EQ(program.parse(text), 0) << text << errors.all()[0].text;
        ReferenceEvaluator reference(program.tree());
        reference.execute(program.tree().root());
        Outcome interpreted = runInterpreter(program);

        // The sizes are asserted first because the loop indexes both lists by the interpreter's
        // count.
        ASSERT_EQ(interpreted.printed.size(), reference.outcome.printed.size()) << text;
        for (std::size_t i = 0; i < interpreted.printed.size(); ++i) {
            ASSERT_EQ(withoutNanSign(interpreted.printed[i]),
                      withoutNanSign(reference.outcome.printed[i]))
                << "print " << i << " of seed " << seed << ":\n"
                << text;
        }
        ASSERT_EQ(interpreted.requests.size(), reference.outcome.requests.size()) << text;
        for (std::size_t i = 0; i < interpreted.requests.size(); ++i) {
            const CommandSlot& got = interpreted.requests[i];
            const CommandSlot& want = reference.outcome.requests[i];
            EXPECT_EQ(got.state, want.state);
            EXPECT_STREQ(got.name, want.name);
            const float gotValues[5] = {got.a0, got.a1, got.a2, got.a3, got.a4};
            const float wantValues[5] = {want.a0, want.a1, want.a2, want.a3, want.a4};
            for (int a = 0; a < 5; ++a) {
                ASSERT_TRUE(sameNumber(gotValues[a], wantValues[a]))
                    << "request " << i << " a" << a << ": " << gotValues[a] << " instead of "
                    << wantValues[a] << " (seed " << seed << "):\n"
                    << text;
            }
        }
        compared += static_cast<int>(interpreted.printed.size());
    }
    // Each program ends with 11 prints, so 3000 programs give at least 33000. Exceeding that shows
    // that prints inside the random statements were compared too.
    EXPECT_GT(compared, 3000 * 11);
}

}  // namespace
