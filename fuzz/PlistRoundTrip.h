#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "foundation/PropertyListSerialization.h"

namespace vfuzz {

// Reals and dates compare by value, except that NaN matches NaN and 0 keeps its sign.
inline bool sameNumber(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

inline bool sameValue(const foundation::PlistValue& a, const foundation::PlistValue& b) {
  using foundation::PlistValue;
  if (a.storage().index() != b.storage().index()) return false;
  if (auto* x = a.get<double>()) return sameNumber(*x, *b.get<double>());
  if (auto* x = a.get<foundation::Date>())
    return sameNumber(x->timeIntervalSince1970, b.get<foundation::Date>()->timeIntervalSince1970);
  if (auto* x = a.get<PlistValue::Array>()) {
    auto* y = b.get<PlistValue::Array>();
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!sameValue((*x)[i], (*y)[i])) return false;
    return true;
  }
  if (auto* x = a.get<PlistValue::Dictionary>()) {
    auto* y = b.get<PlistValue::Dictionary>();
    if (x->size() != y->size()) return false;
    for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j)
      if (i->first != j->first || !sameValue(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

// The codec's contract on arbitrary bytes: they either do not decode, or the value they decode
// to encodes, and those bytes decode to the same value. Returns what broke, if anything.
inline std::optional<std::string> roundTripFault(const foundation::Data& bytes) {
  using foundation::PropertyListSerialization;
  auto value = PropertyListSerialization::propertyListFromData(bytes);
  if (!value) return std::nullopt;
  auto encoded = PropertyListSerialization::dataFromPropertyList(*value);
  if (!encoded) return "a decoded value does not encode";
  auto back = PropertyListSerialization::propertyListFromData(*encoded);
  if (!back) return "what the encoder wrote does not decode: " + back.error().localizedDescription;
  if (!sameValue(*value, *back)) return "the value changed across encode and decode";
  return std::nullopt;
}

}  // namespace vfuzz
