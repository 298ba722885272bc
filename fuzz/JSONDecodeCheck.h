#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/JSONSerialization.h"

namespace vfuzz {

inline bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    int more = c < 0x80             ? 0
               : (c & 0xE0) == 0xC0 ? 1
               : (c & 0xF0) == 0xE0 ? 2
               : (c & 0xF8) == 0xF0 ? 3
                                    : -1;
    if (more < 0 || s.size() - i <= static_cast<std::size_t>(more)) return false;
    std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<std::uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// What the decoder promises the rest of the code, whatever the bytes: containers at most
// kMaxDepth deep, every string and key valid UTF-8, failures with a reason.
inline std::optional<std::string> valueFault(const foundation::JSONValue& value, int depth) {
  using foundation::JSONValue;
  if (depth > foundation::JSONSerialization::kMaxDepth) return "nested past the limit";
  if (auto* s = value.string(); s && !isUtf8(*s)) return "a string is not UTF-8";
  if (auto* array = value.get<JSONValue::Array>())
    for (const auto& item : *array)
      if (auto fault = valueFault(item, depth + 1)) return fault;
  if (auto* object = value.get<JSONValue::Object>())
    for (const auto& [key, item] : *object) {
      if (!isUtf8(key)) return "a key is not UTF-8";
      if (auto fault = valueFault(item, depth + 1)) return fault;
    }
  return std::nullopt;
}

inline std::optional<std::string> decodeFault(std::string_view bytes) {
  foundation::Error error;
  auto value = foundation::JSONSerialization::jsonObject(bytes, &error);
  if (!value) {
    if (error.domain != foundation::JSONSerialization::kErrorDomain ||
        error.localizedDescription.empty())
      return "a failure without its error";
    return std::nullopt;
  }
  if (!isUtf8(bytes)) return "input that is not UTF-8 decoded";
  return valueFault(*value, 0);
}

}  // namespace vfuzz
