// Translates a parsed syntax tree into the register code of script/bytecode.h. Runs on the
// thread that parsed (the main thread), so its recursion over nested statements and
// expressions never touches the script thread's small stack; statement lists are walked
// iteratively, so their length costs no depth at all.
//
// The code keeps the tree's evaluation order exactly: children left to right, an array
// index evaluated again for the store, all operands of && and || evaluated. Where an operand
// is read straight from a variable, the compiler copies it first if a later operand of the
// same operation could assign that variable, so `x + (x = 5)` still adds the old x.
#pragma once
#include "script/bytecode.h"
#include "script/syntax_tree.h"

// Compiles the tree's root statement and the body of every function it calls.
void compileScript(const SyntaxTree& tree, CompiledScript& script);

// The kind byte of the requests an engine statement or expression node sends; -1 for others.
int requestKindOf(NodeKind node);
