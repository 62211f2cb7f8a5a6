// How a script's 32-bit floats become integers. There are exactly two rules, one per meaning,
// and both the interpreter and the command set use them, so the two sides never disagree:
//
//   toInt    a value: integer arithmetic (%, &&, ||, !, random bounds, sleep), the integer
//            arguments of commands and the results they send back. Truncation toward zero;
//            numbers an int32 cannot hold saturate and NaN gives 0.
//   toIndex  an index that names an entry: array subscripts, the target of an engine
//            statement, an object, light, texture, group or vertex given to a command.
//            Truncation toward zero; NaN, the infinities and numbers outside the int32 range
//            give kNoEntry, which every lookup rejects.
//
// Both are total: no float reaches an undefined conversion, and no integer operation of the
// script can trap.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// What an index names when it names nothing. Negative, so every range check rejects it, and
// not -1, which some commands read as "none" or "every".
constexpr int32_t kNoEntry = std::numeric_limits<int32_t>::min();

// The value rule: 2.9 gives 2, -2.9 gives -2, 1e10 gives INT32_MAX, NaN gives 0.
inline int32_t toInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The index rule: 2.9 names entry 2; NaN, +-inf and 1e10 name no entry.
inline int32_t toIndex(float value) {
    // -2^31 itself is representable, but it is kNoEntry as well, which is what it should be.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return kNoEntry;
    return static_cast<int32_t>(value);
}

// int(): truncation toward zero that always yields an integer value. NaN gives 0 and there is
// no negative zero (int(-0.5) is 0). Floats beyond the int32 range are integers already and
// keep their value (the tick from `time` passes 2^31 after 25 days of uptime).
inline float truncateToInteger(float value) {
    if (std::isnan(value)) return 0.0f;
    return std::trunc(value) + 0.0f;  // adding +0 turns -0 into +0
}

// Integer remainder with the sign of the left operand. A remainder by zero gives 0, and
// INT32_MIN % -1 (which traps on x86) gives its true value 0 too.
inline int32_t remainderOf(int32_t left, int32_t right) {
    if (right == 0 || right == -1) return 0;
    return left % right;
}
