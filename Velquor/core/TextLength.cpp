/*
 * Counts visible characters by decoding UTF-8 to code points and skipping those that belong to the
 * character before. It is a compact set of joining rules, not a full segmentation, and it accepts
 * malformed bytes without failing.
 */
#include "TextLength.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velquor {

namespace {

// The lead byte gives the length and the first bits, and each following byte adds six: C3 A9 gives
// 0x03 << 6 | 0x29 = 0xE9. Following bytes are not checked, and a stray one in lead position
// counts as a code point of its own.
std::vector<char32_t> codePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      value = lead & 0x1F;
    }
    if (i + length > utf8.size()) length = 1;  // a cut sequence: count its bytes alone
    for (std::size_t k = 1; k < length; ++k)
      value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // For a cut sequence `value` has already lost its length bits, so the lead byte itself is
    // stored.
    out.push_back(length == 1 ? lead : value);
    i += length;
  }
  return out;
}

bool extendsPrevious(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || c == 0x200D || c == 0x200C;
}

bool isRegionalIndicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

std::size_t userPerceivedLength(const std::string& utf8) {
  // ASCII without a carriage return is one character a byte: keys and settings, mostly.
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
    return utf8.size();
  const auto points = codePoints(utf8);
  std::size_t count = 0;
  bool afterJoiner = false;
  bool openFlag = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    // The code point after a joiner (U+200D) is swallowed whatever it is, so two emoji with a
    // joiner between them count once. At the start of the text there is nothing to extend, so a
    // mark there counts as one.
    if (count > 0 && (afterJoiner || extendsPrevious(c))) {
      afterJoiner = c == 0x200D;
      continue;
    }
    // A carriage return and its line feed count as one, which is why the ASCII shortcut refuses
    // text with a carriage return.
    if (count > 0 && c == '\n' && points[i - 1] == '\r') continue;
    // Indicators pair up from the left: four in a row are two flags, three are a flag and a single
    // one.
    if (isRegionalIndicator(c) && openFlag) {
      openFlag = false;
      continue;
    }
    openFlag = isRegionalIndicator(c);
    afterJoiner = false;
    ++count;
  }
  return count;
}

}  // namespace velquor
