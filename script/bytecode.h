// The form in which the script thread runs a script: a flat array of register instructions
// whose operands point straight at float cells (a symbol's value, a constant, or one of the
// program's scratch cells). The compiler (script/compiler.cpp) builds it from the syntax tree
// once after the parse; the interpreter (script/interpreter.cpp) walks it with one loop, so
// a statement list of any length, and any nesting, runs in constant C++ stack depth.
//
// Scratch cells are assigned like a stack while compiling, so every cell has a fixed address:
// the top level has its cells and each function has cells of its own. A call saves the cells
// of the function it enters (its names and its scratch cells) on a stack of the interpreter's
// and its return puts them back, so a function that is already running, called again from
// inside itself, leaves the running call's values as they were.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "script/command_slot.h"

enum class Op : uint8_t {
    Move,  // result = left
    Add,   // result = left + right (and Sub, Mul, Div alike)
    Sub,
    Mul,
    Div,
    Mod,  // trunc(left) remainder trunc(right)
    Neg,
    Truncate,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sqrt,
    Equal,  // result = 1 or 0 (and the other five comparisons)
    NotEqual,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
    And,  // on truncated operands
    Or,
    Not,
    LoadElement,   // result = elements[trunc(left)], 0 outside the array
    StoreElement,  // elements[trunc(left)] = right, ignored outside the array
    RandomRange,   // trunc(left) + random remainder (trunc(right) - trunc(left) + 1)
    RandomUnit,    // random / 32767
    Time,
    Jump,  // to `target`
    JumpIfZero,
    JumpIfNonZero,
    JumpIfEqual,  // jump when the comparison of left and right holds ...
    JumpIfNotEqual,
    JumpIfGreater,
    JumpIfLess,
    JumpIfGreaterEqual,
    JumpIfLessEqual,
    JumpUnlessEqual,  // ... or when it does not (a NaN makes every comparison but != fail)
    JumpUnlessNotEqual,
    JumpUnlessGreater,
    JumpUnlessLess,
    JumpUnlessGreaterEqual,
    JumpUnlessLessEqual,
    Print,      // "script print: %f" of left
    PrintName,  // "script print: %s" of the name
    Sleep,
    Exit,
    Command,  // submit a request; result = the answer of a waiting request
    Call,     // enter a script function; result = the value its Return gives
    Return,   // leave the function with the value `left`
    Halt,
};

// A command request with everything known at compile time already in place.
struct CommandRequest {
    CommandSlot prototype;      // kind in the state byte, name, -1 defaults of load/new/delete
    const float* arguments[5];  // values copied into a0.. in order
    int32_t argumentCount;
    bool wait;     // load, new, delete and status wait for their result
    int32_t line;  // the script line of the statement or expression, for messages
};

// A script function as compiled. `saved` holds every cell that a call of it may change (its
// parameters, its other names and its scratch cells): a call saves them and its return puts
// them back. Its names other than the parameters start at 0 in every call.
struct CompiledFunction {
    int32_t entry = -1;  // the first instruction of the body
    std::vector<float*> parameters;
    std::vector<float*> locals;
    std::vector<float*> saved;
    const char* name = "";
};

struct CallSite {
    const CompiledFunction* function;
    std::vector<const float*> arguments;  // read, all of them, before any parameter is bound
    int32_t line;                         // the script line of the call, for messages
};

struct Instruction {
    Op op;
    int32_t target;  // jump target, or the element count of an array
    float* result;
    const float* left;
    const float* right;
    union {
        float* elements;                // LoadElement, StoreElement
        const char* name;               // PrintName
        const CommandRequest* request;  // Command
        const CallSite* call;           // Call
    };
};

struct CompiledScript {
    std::vector<Instruction> code;
    // Deques: cells keep their addresses while more are added.
    std::deque<float> constants;
    std::deque<float> scratch;
    std::deque<CommandRequest> requests;
    std::deque<CompiledFunction> functions;
    std::deque<CallSite> calls;

    void clear() {
        code.clear();
        constants.clear();
        scratch.clear();
        requests.clear();
        functions.clear();
        calls.clear();
    }
};
