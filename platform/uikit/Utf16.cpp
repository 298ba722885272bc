/*
 * Maps between UTF-8 bytes and the UTF-16 units that edit ranges count. One walk, eachCharacter,
 * cuts the text into sequences for splitting, measuring and offset lookup, so those three agree
 * even on malformed input; wellFormed does its own, stricter check.
 */
#include "uikit/Utf16.h"

#include <algorithm>
#include <cstdint>

namespace ui::utf16 {

namespace {

// The high bits of the first byte give the length: 0xE2 shifted right by 4 is 0xE, so 3 bytes.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // stray byte: count it alone rather than skip text
}

// Calls `step(bytes)` for each character from the start until it returns false.
template <typename Step>
void eachCharacter(std::string_view utf8, Step step) {
  for (std::size_t i = 0; i < utf8.size();) {
    // The minimum keeps a sequence cut off by the end of the text from reading past it.
    const std::size_t n =
        std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (!step(n)) return;
    i += n;
  }
}

std::size_t unitsOf(std::size_t bytes) {
  // Code points above U+FFFF take four bytes in UTF-8 and a surrogate pair in UTF-16.
  return bytes == 4 ? 2 : 1;
}

}  // namespace

std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  std::size_t at = 0;
  eachCharacter(utf8, [&](std::size_t n) {
    out.push_back(utf8.substr(at, n));
    at += n;
    return true;
  });
  return out;
}

std::size_t length(std::string_view utf8) {
  std::size_t units = 0;
  eachCharacter(utf8, [&](std::size_t n) {
    units += unitsOf(n);
    return true;
  });
  return units;
}

bool wellFormed(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = sequenceLength(lead);
    if (n == 1 && lead >= 0x80) return false;
    if (i + n > utf8.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::optional<std::size_t> byteOffset(std::string_view utf8, std::size_t units) {
  std::size_t seen = 0, bytes = 0;
  // The walk reports offsets after a character, so the start needs its own answer.
  if (units == 0) return 0;
  std::optional<std::size_t> found;
  eachCharacter(utf8, [&](std::size_t n) {
    seen += unitsOf(n);
    bytes += n;
    // For "a", an emoji and "b", the count goes 1, 3, 4: unit 3 gives byte 5, while unit 2 is
    // stepped over and stays nullopt.
    if (seen == units) found = bytes;
    return seen < units;
  });
  return found;
}

std::optional<std::string> replacing(const std::string& utf8, TextRange range,
                                     const std::string& replacement) {
  // Without this check the sum below could wrap round to a small offset that looks valid.
  if (range.length > SIZE_MAX - range.location) return std::nullopt;
  const auto start = byteOffset(utf8, range.location);
  const auto end = byteOffset(utf8, range.location + range.length);
  if (!start || !end) return std::nullopt;
  return utf8.substr(0, *start) + replacement + utf8.substr(*end);
}

}  // namespace ui::utf16
