#include "script/interpreter.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/report.h"
#include "script/numbers.h"
#include "script/parser_state.h"

namespace {

float truthOf(bool condition) { return condition ? 1.0f : 0.0f; }

float mathOf(double (*function)(double), float value) {
    return static_cast<float>(function(static_cast<double>(value)));
}

// low + r remainder (high - low + 1), computed wide so that no bound can overflow; an empty
// range (high = low - 1) gives low.
float randomInRange(float lowValue, float highValue) {
    int64_t low = truncateToInt(lowValue);
    int64_t span = static_cast<int64_t>(truncateToInt(highValue)) - low + 1;
    int64_t r = platform::nextRandom();
    return static_cast<float>(low + (span == 0 ? 0 : r % span));
}

bool inArray(const Instruction& instruction, int32_t index) {
    return index >= 0 && index < instruction.target;
}

void printValue(float value) {
    char text[128];
    std::snprintf(text, sizeof(text), "script print: %f", static_cast<double>(value));
    platform::report(kEngineCaption, text);
}

void printName(const char* name) { platform::report(kEngineCaption, std::string("script print: ") + name); }

void sleepFor(float value) {
    int32_t milliseconds = truncateToInt(value);
    if (milliseconds >= 0) platform::sleepMilliseconds(static_cast<uint32_t>(milliseconds));
}

float submitRequest(const CommandRequest& request, const CommandSink& sink) {
    CommandSlot slot = request.prototype;
    float* fields[5] = {&slot.a0, &slot.a1, &slot.a2, &slot.a3, &slot.a4};
    for (int i = 0; i < request.argumentCount; ++i) *fields[i] = *request.arguments[i];
    int32_t answer = sink.submit(slot, request.wait);
    return request.wait ? static_cast<float>(answer) : 0.0f;
}

}  // namespace

void runScript(const CompiledScript& script, const CommandSink& sink) {
    const Instruction* const code = script.code.data();
    const Instruction* at = code;
    for (;;) {
        const Instruction& in = *at++;
        switch (in.op) {
            case Op::Move: *in.result = *in.left; break;
            case Op::Add: *in.result = *in.left + *in.right; break;
            case Op::Sub: *in.result = *in.left - *in.right; break;
            case Op::Mul: *in.result = *in.left * *in.right; break;
            case Op::Div: *in.result = *in.left / *in.right; break;
            case Op::Mod:
                *in.result = static_cast<float>(remainderOf(truncateToInt(*in.left), truncateToInt(*in.right)));
                break;
            case Op::Neg: *in.result = -*in.left; break;
            case Op::Truncate: *in.result = std::trunc(*in.left); break;
            case Op::Sin: *in.result = mathOf(std::sin, *in.left); break;
            case Op::Cos: *in.result = mathOf(std::cos, *in.left); break;
            case Op::Tan: *in.result = mathOf(std::tan, *in.left); break;
            case Op::Asin: *in.result = mathOf(std::asin, *in.left); break;
            case Op::Acos: *in.result = mathOf(std::acos, *in.left); break;
            case Op::Atan: *in.result = mathOf(std::atan, *in.left); break;
            case Op::Sqrt: *in.result = mathOf(std::sqrt, *in.left); break;
            case Op::Equal: *in.result = truthOf(*in.left == *in.right); break;
            case Op::NotEqual: *in.result = truthOf(*in.left != *in.right); break;
            case Op::Greater: *in.result = truthOf(*in.left > *in.right); break;
            case Op::Less: *in.result = truthOf(*in.left < *in.right); break;
            case Op::GreaterEqual: *in.result = truthOf(*in.left >= *in.right); break;
            case Op::LessEqual: *in.result = truthOf(*in.left <= *in.right); break;
            case Op::And:
                *in.result = truthOf(truncateToInt(*in.left) != 0 && truncateToInt(*in.right) != 0);
                break;
            case Op::Or:
                *in.result = truthOf(truncateToInt(*in.left) != 0 || truncateToInt(*in.right) != 0);
                break;
            case Op::Not: *in.result = truthOf(truncateToInt(*in.left) == 0); break;
            case Op::LoadElement: {
                int32_t index = truncateToInt(*in.left);
                *in.result = inArray(in, index) ? in.elements[index] : 0.0f;
                break;
            }
            case Op::StoreElement: {
                int32_t index = truncateToInt(*in.left);
                if (inArray(in, index)) in.elements[index] = *in.right;
                break;
            }
            case Op::RandomRange: *in.result = randomInRange(*in.left, *in.right); break;
            case Op::RandomUnit:
                *in.result = static_cast<float>(platform::nextRandom()) / static_cast<float>(platform::kRandomMax);
                break;
            case Op::Time: *in.result = static_cast<float>(platform::tickCount()); break;
            case Op::Jump: at = code + in.target; break;
            case Op::JumpIfZero:
                if (*in.left == 0.0f) at = code + in.target;
                break;
            case Op::JumpIfNonZero:
                if (*in.left != 0.0f) at = code + in.target;
                break;
            case Op::JumpIfEqual:
                if (*in.left == *in.right) at = code + in.target;
                break;
            case Op::JumpIfNotEqual:
                if (*in.left != *in.right) at = code + in.target;
                break;
            case Op::JumpIfGreater:
                if (*in.left > *in.right) at = code + in.target;
                break;
            case Op::JumpIfLess:
                if (*in.left < *in.right) at = code + in.target;
                break;
            case Op::JumpIfGreaterEqual:
                if (*in.left >= *in.right) at = code + in.target;
                break;
            case Op::JumpIfLessEqual:
                if (*in.left <= *in.right) at = code + in.target;
                break;
            case Op::JumpUnlessEqual:
                if (!(*in.left == *in.right)) at = code + in.target;
                break;
            case Op::JumpUnlessNotEqual:
                if (!(*in.left != *in.right)) at = code + in.target;
                break;
            case Op::JumpUnlessGreater:
                if (!(*in.left > *in.right)) at = code + in.target;
                break;
            case Op::JumpUnlessLess:
                if (!(*in.left < *in.right)) at = code + in.target;
                break;
            case Op::JumpUnlessGreaterEqual:
                if (!(*in.left >= *in.right)) at = code + in.target;
                break;
            case Op::JumpUnlessLessEqual:
                if (!(*in.left <= *in.right)) at = code + in.target;
                break;
            case Op::Print: printValue(*in.left); break;
            case Op::PrintName: printName(in.name); break;
            case Op::Sleep: sleepFor(*in.left); break;
            case Op::Exit: platform::exitProcess(0);
            case Op::Command: {
                float answer = submitRequest(*in.request, sink);
                if (in.result) *in.result = answer;
                break;
            }
            case Op::Halt: return;
        }
    }
}
