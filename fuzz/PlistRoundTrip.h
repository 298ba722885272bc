#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// to encodes, and those bytes decode to the same value, as the writer's own check agrees.
// Returns what broke, if anything.
inline std::optional<std::string> roundTripFault(const foundation::Data& bytes) {
  using foundation::PropertyListSerialization;
  auto value = PropertyListSerialization::propertyListFromData(bytes);
  if (!value) return std::nullopt;
  auto encoded = PropertyListSerialization::dataFromPropertyList(*value);
  if (!encoded) return "a decoded value does not encode";
  auto back = PropertyListSerialization::propertyListFromData(*encoded);
  if (!back) return "what the encoder wrote does not decode: " + back.error().localizedDescription;
  if (!sameValue(*value, *back)) return "the value changed across encode and decode";
  if (!PropertyListSerialization::readsBackAs(*encoded, *value))
    return "the writer's check refuses what the encoder wrote";
  return std::nullopt;
}

// The straight readings of an array agree with the tree on arbitrary bytes: they give the members
// the tree has (for an array of dictionaries, the values of the keys asked for: here those of the
// first member and one that no member has), and nothing where the tree gives no such array.
inline std::optional<std::string> straightReadingFault(const foundation::Data& bytes) {
  using foundation::PlistValue;
  using foundation::PropertyListSerialization;
  const auto tree = PropertyListSerialization::propertyListFromData(bytes);
  const auto* array = tree ? tree->get<PlistValue::Array>() : nullptr;
  auto member = [&](std::size_t i) { return array && i < array->size() ? &(*array)[i] : nullptr; };

  std::size_t seen = 0;
  bool same = true;
  const bool elements =
      !!PropertyListSerialization::forEachArrayElement(bytes, [&](PlistValue& got) {
        const PlistValue* want = member(seen++);
        same = same && want && sameValue(got, *want);
        return true;
      });
  if (elements != (array != nullptr)) return "the element reading and the tree disagree";
  if (array && (!same || seen != array->size())) return "the element reading gives other members";

  std::vector<std::string> names;
  if (const auto* first = member(0) ? member(0)->get<PlistValue::Dictionary>() : nullptr)
    for (const auto& entry : *first) names.push_back(entry.first);
  names.push_back("\x01 no member has this key");
  const std::vector<std::string_view> keys(names.begin(), names.end());
  const bool dictionaries =
      array && std::all_of(array->begin(), array->end(),
                           [](const PlistValue& m) { return m.is<PlistValue::Dictionary>(); });
  seen = 0;
  same = true;
  const bool records = !!PropertyListSerialization::forEachArrayRecord(
      bytes, keys, [&](std::span<PlistValue* const> values) {
        const PlistValue* want = member(seen++);
        for (std::size_t i = 0; i < keys.size(); ++i) {
          const PlistValue* field = want ? want->find(names[i]) : nullptr;
          same = same && want && (values[i] == nullptr) == (field == nullptr) &&
                 (!field || sameValue(*values[i], *field));
        }
        return true;
      });
  if (records != dictionaries) return "the record reading and the tree disagree";
  if (dictionaries && (!same || seen != array->size()))
    return "the record reading gives other values";
  return std::nullopt;
}

}  // namespace vfuzz
