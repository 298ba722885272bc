/*
 * Gives numeric and dictionary views of a stored value, with nullopt or nullptr when its kind does
 * not fit.
 */
#include "PlistValue.h"

#include <cmath>
#include <limits>

namespace foundation {

std::optional<double> PlistValue::asDouble() const {
  if (auto* d = get<double>()) return *d;
  if (auto* i = get<std::int64_t>()) return static_cast<double>(*i);
  if (auto* b = get<bool>()) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<std::int64_t> PlistValue::asInteger() const {
  if (auto* i = get<std::int64_t>()) return *i;
  if (auto* d = get<double>()) {
    // Saturates: a real out of range (files come from outside) must not make the cast undefined.
    if (std::isnan(*d)) return 0;
    // This is 2^63, which a double holds exactly; the largest 64-bit integer, one less, it cannot.
    if (*d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Strict, because -2^63 itself still fits.
    if (*d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    // Truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    return static_cast<std::int64_t>(*d);
  }
  if (auto* b = get<bool>()) return *b ? 1 : 0;
  return std::nullopt;
}

const PlistValue* PlistValue::find(const std::string& key) const {
  auto* dict = get<Dictionary>();
  if (!dict) return nullptr;
  auto it = dict->find(key);
  return it == dict->end() ? nullptr : &it->second;
}

}  // namespace foundation
