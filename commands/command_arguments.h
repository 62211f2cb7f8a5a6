// The conversions every command applies to the numbers of a request. Scripts send 32-bit
// floats; each command reads them as a float, an int, a short, one of the two booleans or a
// negated float, as its table says. The two booleans disagree for values strictly between -1
// and 1 (0.5 is false as bool(int) and true as bool(float)); scenes rely on both.
//
// Header-only, because the command ring of the script library also truncates results with it.
#pragma once
#include <cmath>
#include <cstdint>

namespace commands {

// int: truncated toward zero (2.9 gives 2, -2.9 gives -2). Values an int32 cannot hold saturate
// and NaN gives 0, so no script number reaches an undefined conversion.
inline int32_t toInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// short: the int conversion kept in a signed 16-bit field (wraps like the field would).
inline int16_t toShort(float value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(toInt(value))));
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
