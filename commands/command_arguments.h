// The conversions every command applies to the numbers of a request. Scripts send 32-bit
// floats; each command reads them as a float, an int, a short, one of the two booleans or a
// negated float, as its table says. The two booleans disagree for values strictly between -1
// and 1 (0.5 is false as bool(int) and true as bool(float)); scenes rely on both.
//
// The two integer rules (a value, an index) belong to the script's numbers and are shared
// with the interpreter, so that a number converts the same way on both sides.
#pragma once
#include <cstdint>

#include "script/numbers.h"

namespace commands {

// int: truncated toward zero (2.9 gives 2, -2.9 gives -2); numbers an int32 cannot hold
// saturate and NaN gives 0.
using ::toInt;

// An index naming an entry (object, light, texture, group, vertex, program): truncated toward
// zero; NaN, the infinities and numbers outside the int32 range give kNoEntry, which no
// collection or table holds.
using ::kNoEntry;
using ::toIndex;

// short: the int conversion kept in a signed 16-bit field (wraps like the field would).
inline int16_t toShort(float value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(toInt(value))));
}

// An index kept in a signed 16-bit field: the short of an index that names something, and
// kNoEntry for one that names nothing (NaN does not become entry 0).
inline int32_t toShortIndex(float value) {
    return toIndex(value) == kNoEntry ? kNoEntry : toShort(value);
}

// bool(int): true when the int conversion is not 0.
inline bool toBoolInt(float value) {
    return toInt(value) != 0;
}

// bool(float): true when the number is not exactly 0.0.
inline bool toBoolFloat(float value) {
    return value != 0.0f;
}

// negated: the float with its sign flipped.
inline float negate(float value) {
    return -value;
}

}  // namespace commands
