// The script's conversions from its 32-bit floats to integers, made total: every float has a
// defined integer and no integer operation of the script can trap.
#pragma once
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

// Truncation toward zero, as the x86 conversion instruction does it: a NaN or a value outside
// the int32 range gives INT32_MIN (the "integer indefinite" value), never undefined behaviour.
inline int32_t truncateToInt(float value) {
#if defined(__x86_64__) || defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(value));
#else
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
#endif
}

// Integer remainder with the sign of the left operand. A remainder by zero gives 0, and
// INT32_MIN % -1 (which traps on x86) gives its true value 0 too.
inline int32_t remainderOf(int32_t left, int32_t right) {
    if (right == 0 || right == -1) return 0;
    return left % right;
}
