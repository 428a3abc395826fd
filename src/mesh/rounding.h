#pragma once
// Float-to-integer conversions. Converting NaN or an out-of-range value to an integer is
// undefined in C++, so every conversion in the program goes through these helpers. They
// saturate like the SSE conversion does for NaN: NaN gives the most negative value.
// Rounding is to nearest with ties to even (the default floating-point rounding mode).

#include <cmath>
#include <cstdint>
#include <limits>

namespace karvex {

// Rounds to nearest (ties to even) and saturates to [lo, hi]; NaN gives lo.
template <typename Int>
inline Int roundSaturated(double value) {
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (!(value >= lo)) return std::numeric_limits<Int>::min();  // also NaN
  if (value >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(std::nearbyint(value));
}

// Truncates toward zero and saturates; NaN gives the most negative value.
template <typename Int>
inline Int truncateSaturated(double value) {
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (!(value >= lo)) return std::numeric_limits<Int>::min();
  if (value >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

inline int32_t roundToInt32(double value) { return roundSaturated<int32_t>(value); }
inline int16_t roundToInt16(double value) { return roundSaturated<int16_t>(value); }

}  // namespace karvex
