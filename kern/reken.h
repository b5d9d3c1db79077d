#pragma once

// Integer arithmetic for times and counts that may come from a file, the page or the network.
// Times are signed 64-bit milliseconds; every sum or product on such values goes through these
// helpers, so that no input can cause signed overflow. Results saturate at the i64 limits.

#include <cstdint>
#include <limits>

namespace torvel {

inline constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

constexpr std::int64_t plus_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kI64Max : kI64Min;
  return r;
}

constexpr std::int64_t min_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kI64Max : kI64Min;
  return r;
}

constexpr std::int64_t maal_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? kI64Min : kI64Max;
  return r;
}

// Minutes to milliseconds and seconds to milliseconds, saturating.
constexpr std::int64_t minuten_ms(std::int64_t minuten) { return maal_sat(minuten, 60'000); }
constexpr std::int64_t seconden_ms(std::int64_t seconden) { return maal_sat(seconden, 1'000); }

// Division rounding towards negative infinity (times before 1970 are negative). b must be > 0.
constexpr std::int64_t deel_omlaag(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The non-negative remainder that goes with deel_omlaag. b must be > 0.
constexpr std::int64_t rest_omlaag(std::int64_t a, std::int64_t b) {
  std::int64_t r = a % b;
  return r < 0 ? r + b : r;
}

// Division rounding towards positive infinity. b must be > 0.
constexpr std::int64_t deel_omhoog(std::int64_t a, std::int64_t b) {
  return deel_omlaag(a, b) + (rest_omlaag(a, b) != 0 ? 1 : 0);
}

// Division rounding half away from zero (2.5 becomes 3, -2.5 becomes -3). b must be > 0.
constexpr std::int64_t deel_afgerond(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  const std::int64_t r = a % b;
  const std::int64_t rest = r < 0 ? -r : r;
  if (rest >= b - rest) return a < 0 ? q - 1 : q + 1;
  return q;
}

constexpr std::int64_t klem(std::int64_t v, std::int64_t laag, std::int64_t hoog) {
  return v < laag ? laag : (v > hoog ? hoog : v);
}

// A double to i64 without undefined behaviour: NaN becomes 0, out-of-range values saturate,
// fractions are cut towards zero.
constexpr std::int64_t naar_i64(double d) {
  if (d != d) return 0;
  if (d >= 9223372036854775807.0) return kI64Max;
  if (d <= -9223372036854775808.0) return kI64Min;
  return static_cast<std::int64_t>(d);
}

}  // namespace torvel
