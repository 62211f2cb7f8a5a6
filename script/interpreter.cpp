#include "script/interpreter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "script/captions.h"
#include "script/numbers.h"
#include "script/script_front_end.h"

namespace {

float truthOf(bool condition) {
    return condition ? 1.0f : 0.0f;
}

float mathOf(double (*function)(double), float value) {
    return static_cast<float>(function(static_cast<double>(value)));
}

// low + r remainder (high - low + 1), computed wide so that no bound can overflow; an empty
// range (high = low - 1) gives low.
float randomInRange(float lowValue, float highValue) {
    int64_t low = toInt(lowValue);
    // For 3 to 7 the span is 5, and a draw of 12 gives 3 + 12 % 5 = 5. A number is drawn even when
    // the span is 0.
    int64_t span = static_cast<int64_t>(toInt(highValue)) - low + 1;
    int64_t r = platform::nextRandom();
    return static_cast<float>(low + (span == 0 ? 0 : r % span));
}

// For array instructions `target` holds the element count, not a jump destination. kNoEntry is
// negative, so it fails the first test.
bool inArray(const Instruction& instruction, int32_t index) {
    return index >= 0 && index < instruction.target;
}

void printValue(float value) {
    char text[128];
    std::snprintf(text, sizeof(text), "script print: %f", static_cast<double>(value));
    platform::report(kEngineCaption, text);
}

void printName(const char* name) {
    platform::report(kEngineCaption, std::string("script print: ") + name);
}

float submitRequest(const CommandRequest& request, const CommandSink& sink) {
    CommandSlot slot = request.prototype;
    float* fields[5] = {&slot.a0, &slot.a1, &slot.a2, &slot.a3, &slot.a4};
    for (int i = 0; i < request.argumentCount; ++i) *fields[i] = *request.arguments[i];
    int32_t answer = sink.submit(slot, request.wait, request.line);
    return request.wait ? static_cast<float>(answer) : 0.0f;
}

// Calls open at once, and cells saved for them, beyond which a script is taken to recurse
// without end: it stops with a message instead of taking all memory.
constexpr std::size_t kMaxOpenCalls = 10000;
constexpr std::size_t kMaxSavedCells = std::size_t{1} << 24;

void reportRunawayRecursion(const CallSite& site, bool quitOnError) {
    std::string where = site.line > 0 ? "line " + std::to_string(site.line) + ": " : "";
    platform::reportError(kEngineCaption,
                          "script error\n" + where + "more than " + std::to_string(kMaxOpenCalls) +
                              " calls open at once, at a call of '" + site.function->name +
                              "': does a function call itself without end?");
    if (quitOnError) platform::postQuit();
}

// The open calls of script functions, kept on the heap. Out of line, so that the loop's
// registers stay with the instructions that run most.
class CallStack {
  public:
    // Call: saves the cells of the called function, binds its parameters to the arguments
    // (all read before any is bound: they may be the function's own cells, in a recursive
    // call) and answers the body's first instruction; null when the recursion runs away.
    __attribute__((noinline)) const Instruction* enter(const Instruction* call,
                                                       const Instruction* code, bool quitOnError) {
        const CallSite& site = *call->call;
        const CompiledFunction& function = *site.function;
        if (frames_.size() >= kMaxOpenCalls ||
            savedCells_.size() + function.saved.size() > kMaxSavedCells) {
            reportRunawayRecursion(site, quitOnError);
            return nullptr;
        }
        frames_.push_back({call, savedCells_.size()});
        for (const float* cell : function.saved) savedCells_.push_back(*cell);
        arguments_.clear();
        for (const float* argument : site.arguments) arguments_.push_back(*argument);
        for (float* cell : function.locals) *cell = 0.0f;
        for (std::size_t i = 0; i < function.parameters.size(); ++i)
            *function.parameters[i] = i < arguments_.size() ? arguments_[i] : 0.0f;
        return code + function.entry;
    }

    // Return: puts the caller's cells back, stores the value into the call's result and
    // answers the Call instruction, after which the caller goes on; null when no call is open.
    __attribute__((noinline)) const Instruction* leave(const Instruction* ret) {
        if (frames_.empty()) return nullptr;  // the compiler writes returns only into bodies
        float value = *ret->left;
        Frame frame = frames_.back();
        frames_.pop_back();
        const float* saved = savedCells_.data() + frame.savedFrom;
        for (float* cell : frame.call->call->function->saved) *cell = *saved++;
        savedCells_.resize(frame.savedFrom);
        if (frame.call->result) *frame.call->result = value;
        return frame.call;
    }

  private:
    struct Frame {
        const Instruction* call;  // execution goes on after it
        std::size_t savedFrom;    // where the cells saved for this call start
    };
    std::vector<Frame> frames_;
    std::vector<float> savedCells_;
    std::vector<float> arguments_;
};

}  // namespace

// Dispatch is threaded through a table of label addresses (a GNU extension that GCC and
// Clang share): each handler ends in its own indirect jump, which branch predictors follow
// far better than the single jump of a switch.
void runScript(const CompiledScript& script, const CommandSink& sink, bool quitOnError) {
    // ORDER Op
    // clang-format off
    static const void* const handlers[] = {
        &&Move, &&Add, &&Sub, &&Mul, &&Div, &&Mod, &&Neg, &&Truncate, &&Sin, &&Cos, &&Tan, &&Asin,
        &&Acos, &&Atan, &&Sqrt, &&Equal, &&NotEqual, &&Greater, &&Less, &&GreaterEqual,
        &&LessEqual, &&And, &&Or, &&Not, &&LoadElement, &&StoreElement, &&RandomRange,
        &&RandomUnit, &&Time, &&Jump, &&JumpIfZero, &&JumpIfNonZero, &&JumpIfEqual,
        &&JumpIfNotEqual, &&JumpIfGreater, &&JumpIfLess, &&JumpIfGreaterEqual, &&JumpIfLessEqual,
        &&JumpUnlessEqual, &&JumpUnlessNotEqual, &&JumpUnlessGreater, &&JumpUnlessLess,
        &&JumpUnlessGreaterEqual, &&JumpUnlessLessEqual, &&Print, &&PrintName, &&Sleep, &&Exit,
        &&Command, &&Call, &&Return, &&Halt,
    };
    // clang-format on
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == static_cast<int>(Op::Halt) + 1,
                  "one handler per operation");

    const Instruction* const code = script.code.data();
    const Instruction* in = code;
    // A stopped script ends at its next request, sleep or backward jump (every loop has one),
    // so even a loop that never sleeps lets its thread go.
    const platform::StopSignal* const stop = sink.stopSignal();
    auto stopped = [stop] { return stop && stop->raised(); };
    CallStack calls;
#define NEXT goto* handlers[static_cast<int>((++in)->op)]
#define JUMP_IF(condition)                             \
    do {                                               \
        if (condition) {                               \
            const Instruction* to = code + in->target; \
            if (to <= in && stopped()) return;         \
            in = to;                                   \
        } else {                                       \
            ++in;                                      \
        }                                              \
        goto* handlers[static_cast<int>(in->op)];      \
    } while (0)

    goto* handlers[static_cast<int>(in->op)];

Move:
    *in->result = *in->left;
    NEXT;
Add:
    *in->result = *in->left + *in->right;
    NEXT;
Sub:
    *in->result = *in->left - *in->right;
    NEXT;
Mul:
    *in->result = *in->left * *in->right;
    NEXT;
Div:
    *in->result = *in->left / *in->right;
    NEXT;
Mod:
    *in->result = static_cast<float>(remainderOf(toInt(*in->left), toInt(*in->right)));
    NEXT;
Neg:
    *in->result = -*in->left;
    NEXT;
Truncate:
    *in->result = truncateToInteger(*in->left);
    NEXT;
Sin:
    *in->result = mathOf(std::sin, *in->left);
    NEXT;
Cos:
    *in->result = mathOf(std::cos, *in->left);
    NEXT;
Tan:
    *in->result = mathOf(std::tan, *in->left);
    NEXT;
Asin:
    *in->result = mathOf(std::asin, *in->left);
    NEXT;
Acos:
    *in->result = mathOf(std::acos, *in->left);
    NEXT;
Atan:
    *in->result = mathOf(std::atan, *in->left);
    NEXT;
Sqrt:
    *in->result = mathOf(std::sqrt, *in->left);
    NEXT;
Equal:
    *in->result = truthOf(*in->left == *in->right);
    NEXT;
NotEqual:
    *in->result = truthOf(*in->left != *in->right);
    NEXT;
Greater:
    *in->result = truthOf(*in->left > *in->right);
    NEXT;
Less:
    *in->result = truthOf(*in->left < *in->right);
    NEXT;
GreaterEqual:
    *in->result = truthOf(*in->left >= *in->right);
    NEXT;
LessEqual:
    *in->result = truthOf(*in->left <= *in->right);
    NEXT;
And:
    *in->result = truthOf(toInt(*in->left) != 0 && toInt(*in->right) != 0);
    NEXT;
Or:
    *in->result = truthOf(toInt(*in->left) != 0 || toInt(*in->right) != 0);
    NEXT;
Not:
    *in->result = truthOf(toInt(*in->left) == 0);
    NEXT;
LoadElement : {
    int32_t index = toIndex(*in->left);
    *in->result = inArray(*in, index) ? in->elements[index] : 0.0f;
    NEXT;
}
StoreElement : {
    int32_t index = toIndex(*in->left);
    if (inArray(*in, index)) in->elements[index] = *in->right;
    NEXT;
}
RandomRange:
    *in->result = randomInRange(*in->left, *in->right);
    NEXT;
RandomUnit:
    *in->result =
        static_cast<float>(platform::nextRandom()) / static_cast<float>(platform::kRandomMax);
    NEXT;
Time:
    *in->result = static_cast<float>(platform::tickCount());
    NEXT;
Jump:
    JUMP_IF(true);
JumpIfZero:
    JUMP_IF(*in->left == 0.0f);
JumpIfNonZero:
    JUMP_IF(*in->left != 0.0f);
JumpIfEqual:
    JUMP_IF(*in->left == *in->right);
JumpIfNotEqual:
    JUMP_IF(*in->left != *in->right);
JumpIfGreater:
    JUMP_IF(*in->left > *in->right);
JumpIfLess:
    JUMP_IF(*in->left < *in->right);
JumpIfGreaterEqual:
    JUMP_IF(*in->left >= *in->right);
JumpIfLessEqual:
    JUMP_IF(*in->left <= *in->right);
JumpUnlessEqual:
    JUMP_IF(!(*in->left == *in->right));
JumpUnlessNotEqual:
    JUMP_IF(!(*in->left != *in->right));
JumpUnlessGreater:
    JUMP_IF(!(*in->left > *in->right));
JumpUnlessLess:
    JUMP_IF(!(*in->left < *in->right));
JumpUnlessGreaterEqual:
    JUMP_IF(!(*in->left >= *in->right));
JumpUnlessLessEqual:
    JUMP_IF(!(*in->left <= *in->right));
Print:
    printValue(*in->left);
    NEXT;
PrintName:
    printName(in->name);
    NEXT;
Sleep:
    restScript(toInt(*in->left), sink);
    if (stopped()) return;
    NEXT;
Exit:
    sink.endRun();
    return;
Command : {
    float answer = submitRequest(*in->request, sink);
    if (stopped()) return;
    if (in->result) *in->result = answer;
    NEXT;
}
// A call is a jump, so a stopped script also ends at its next call.
Call:
    if (stopped() || !(in = calls.enter(in, code, quitOnError))) return;
    goto* handlers[static_cast<int>(in->op)];
Return:
    if (!(in = calls.leave(in))) return;
    NEXT;
Halt:
    return;
#undef NEXT
#undef JUMP_IF
}
