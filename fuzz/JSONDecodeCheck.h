/*
 * Judges the JSON decoder on arbitrary bytes, answering nothing when its properties hold and
 * otherwise a sentence saying what broke. Control enters at decodeFault, which first has
 * streamFault compare the streamed reading with the parsed document, both flattened to text by a
 * VisitRecord. Only when those agree does it decode the bytes into a tree, which valueFault walks
 * recursively, testing strings and keys with isUtf8 until the first fault.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/JSONDocument.h"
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
    // The bytes left include the lead byte, so a sequence needs more + 1 of them; this keeps s[i +
    // k] below in bounds. E2 82 at the end has two left with more = 2 and is refused.
    if (more < 0 || s.size() - i <= static_cast<std::size_t>(more)) return false;
    // The mask drops the lead byte's length bits: for E2 82 AC it is 0x0F, and cp goes 0x2, 0x82,
    // 0x20AC.
    std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<std::uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 gives 0, below 0x80) and surrogates (ED A0 80 gives 0xD800).
    if (cp < kSmallest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// What the decoder promises the rest of the code, whatever the bytes: containers at most
// kMaxDepth deep, every string and key valid UTF-8, failures with a reason.
inline std::optional<std::string> valueFault(const foundation::JSONValue& value, int depth) {
  using foundation::JSONValue;
  // The root has depth 0 and a member one more than its container. Testing before descending also
  // bounds this recursion.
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

// What a visitor receives, as one text with every value typed and numbers exact.
class VisitRecord : public foundation::JSONVisitor {
 public:
  std::string text;

  void null() override { text += "n,"; }
  void boolean(bool value) override { text += value ? "t," : "f,"; }
  void number(foundation::JSONValue::Number value) override {
    char exact[64];
    // Hexadecimal floating point loses no bits, so doubles that differ only in the last place, or
    // 0 and -0, give different texts.
    std::snprintf(exact, sizeof exact, "%a", value.value);
    text += "#" + std::string(exact) + (value.integer ? "=" + std::to_string(*value.integer) : "") +
            ",";
  }
  void string(std::string_view value) override {
    // The length keeps boundaries unambiguous: the one string "a,s1:b" records as s6:a,s1:b, and
    // the two strings "a" and "b" as s1:a,s1:b,
    text += "s" + std::to_string(value.size()) + ":" + std::string(value) + ",";
  }
  void beginArray() override { text += "["; }
  void endArray() override { text += "],"; }
  void beginObject() override { text += "{"; }
  void key(std::string_view key) override {
    text += "k" + std::to_string(key.size()) + ":" + std::string(key) + "=";
  }
  void endObject() override { text += "},"; }
  // Values recorded before a restart are dropped, so only those handed over after it count in the
  // comparison.
  void restart() override { text.clear(); }
};

// The streamed reading agrees with the parse, whether the bytes have room past their end or not:
// both accept (handing over the same values) or both refuse with the same error.
inline std::optional<std::string> streamFault(std::string_view bytes) {
  using foundation::JSONDocument;
  const auto document = JSONDocument::parse(bytes);
  VisitRecord parsed;
  if (document) document->root().visit(parsed);
  for (const bool roomy : {false, true}) {
    foundation::Data data(bytes.begin(), bytes.end());
    if (roomy)
      data.reserve(data.size() + JSONDocument::kReadAhead);
    else
      data.shrink_to_fit();
    VisitRecord streamed;
    const auto reading = JSONDocument::read(data, streamed);
    if (bool(reading) != bool(document))
      return "the streamed reading and the parse disagree on accepting";
    if (!reading && reading.error().localizedDescription != document.error().localizedDescription)
      return "the streamed reading refuses with another error";
    // Compared only on success, since a refused reading may already have handed over some values.
    if (reading && streamed.text != parsed.text)
      return "the streamed reading hands over other values";
  }
  return std::nullopt;
}

inline std::optional<std::string> decodeFault(std::string_view bytes) {
  if (auto fault = streamFault(bytes)) return fault;
  auto value = foundation::JSONSerialization::jsonObject(bytes);
  if (!value) {
    const foundation::Error& error = value.error();
    // A refusal is a correct outcome as long as it carries the decoder's domain and a description.
    if (error.domain != foundation::JSONSerialization::kErrorDomain ||
        error.localizedDescription.empty())
      return "a failure without its error";
    return std::nullopt;
  }
  // Tests the whole input, including bytes outside strings and keys, which valueFault does not
  // see.
  if (!isUtf8(bytes)) return "input that is not UTF-8 decoded";
  return valueFault(*value, 0);
}

}  // namespace vfuzz
